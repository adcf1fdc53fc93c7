#pragma once
// Folders of a test's own under the temporary folder, for stores and files the test
// writes: made fresh, and removed whatever permissions a case left on them.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace tctest {

inline std::string tempDir(const std::string& label) {
    std::string tmpl = (std::filesystem::temp_directory_path() / ("tc-" + label + "-XXXXXX")).string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    char* d = ::mkdtemp(buf.data());
    if (!d) throw std::runtime_error("mkdtemp failed");
    ::chmod(d, 0755);  // an ordinary user (the read-only cases) must reach inside
    return d;
}

inline void removeTree(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto& e : fs::recursive_directory_iterator(dir, ec))
        fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
}

}  // namespace tctest
