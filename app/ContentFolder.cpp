/*
 * Picks the folder the game reads its scenes from. A given path is returned unchecked; otherwise
 * the first candidate with a scenes subfolder wins.
 */
#include "app/ContentFolder.h"

#include <filesystem>

namespace tc {
namespace fs = std::filesystem;

std::vector<std::string> contentCandidates(const std::string& exe) {
    std::vector<std::string> out;
    if (!exe.empty()) {
        fs::path dir = fs::path(exe).parent_path();
        out.push_back((dir / ".." / "share" / "games" / "transport-cadet").lexically_normal().string());
    }
#ifdef TC_SOURCE_CONTENT_DIR
    out.push_back(TC_SOURCE_CONTENT_DIR);
#endif
#ifdef TC_INSTALL_CONTENT_DIR
    out.push_back(TC_INSTALL_CONTENT_DIR);
#endif
    return out;
}

std::string findContentFolder(const std::string& given, const char* argv0) {
    if (!given.empty()) return given;
    std::error_code ec;
    std::string exe = fs::read_symlink("/proc/self/exe", ec).string();
    // When the link cannot be read, the path comes from argv0. A null argv0 leaves exe empty,
    // which drops the candidate beside the executable.
    if (ec || exe.empty()) exe = argv0 ? fs::absolute(argv0, ec).string() : std::string();
    for (const std::string& c : contentCandidates(exe))
        if (fs::is_directory(fs::path(c) / "scenes", ec)) return c;
    return "content";
}

}  // namespace tc
