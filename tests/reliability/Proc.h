#pragma once
// Running the real programs (transport-cadet, scenecheck) from the reliability tests:
// environment changes, a file-size limit, an ordinary user instead of root, and the
// child's peak memory. Output (stdout and stderr together) goes through a file of the
// test's own, as CTest runs tests side by side.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TempFolder.h"

extern char** environ;

namespace reltest {

namespace fs = std::filesystem;

inline const std::string kBin = TC_BINARY_DIR;
inline const std::string kSource = TC_SOURCE_DIR;
inline const std::string kGame = kBin + "/transport-cadet";

inline std::string slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void spit(const std::string& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A fresh folder of this test's own, and its removal (tests/support/TempFolder.h).
inline std::string tempDir(const std::string& label) { return tctest::tempDir("rel-" + label); }
using tctest::removeTree;

struct RunArgs {
    std::vector<std::string> args;                                    // without the program
    std::vector<std::pair<std::string, std::optional<std::string>>> env;  // set, or unset when nullopt
    std::optional<rlim_t> fileSizeLimit;                              // bytes a written file may reach
    bool asNobody = false;                                            // drop root to uid/gid 65534
    std::string cwd;
};

struct Outcome {
    int status = -1;        // exit status; -1 when it did not exit
    int signal = 0;         // the signal that ended it
    std::string out;        // stdout and stderr together
    long maxRssKb = 0;      // peak resident memory
    bool exited() const { return status >= 0; }
};

inline Outcome runProgram(const std::string& program, const RunArgs& r, const std::string& outFile) {
    std::vector<std::string> argvS{program};
    argvS.insert(argvS.end(), r.args.begin(), r.args.end());
    std::vector<std::string> envS;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        std::string k = kv.substr(0, kv.find('='));
        bool replaced = false;
        for (auto& [name, value] : r.env) replaced |= name == k;
        if (!replaced) envS.push_back(kv);
    }
    for (auto& [name, value] : r.env)
        if (value) envS.push_back(name + "=" + *value);
    std::vector<char*> argv, envp;
    for (auto& s : argvS) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& s : envS) envp.push_back(s.data());
    envp.push_back(nullptr);

    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int fd = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) ::_exit(126);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::close(fd);
        int devnull = ::open("/dev/null", O_RDONLY);
        if (devnull >= 0) ::dup2(devnull, 0);
        if (!r.cwd.empty() && ::chdir(r.cwd.c_str()) != 0) ::_exit(126);
        if (r.fileSizeLimit) {
            // A write past the limit fails with EFBIG instead of ending the process.
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit lim{*r.fileSizeLimit, *r.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &lim);
        }
        if (r.asNobody && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(125);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    int raw = 0;
    rusage use{};
    while (::wait4(pid, &raw, 0, &use) < 0 && errno == EINTR) {
    }
    Outcome o;
    if (WIFEXITED(raw)) o.status = WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) o.signal = WTERMSIG(raw);
    o.maxRssKb = use.ru_maxrss;
    o.out = slurp(outFile);
    return o;
}

// Output file named after the running test, in the test's own folder.
inline Outcome runIn(const std::string& dir, const std::string& program, const RunArgs& r) {
    return runProgram(program, r, dir + "/output.txt");
}

// Lines of the output that contain fragment.
inline std::vector<std::string> linesWith(const std::string& text, const std::string& fragment) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.find(fragment) != std::string::npos) out.push_back(line);
    return out;
}

inline bool fileExists(const std::string& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

}  // namespace reltest
