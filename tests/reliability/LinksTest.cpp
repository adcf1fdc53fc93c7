// Links: only the game's own https addresses reach the platform; anything else is
// refused with a log line; nothing in the game's code hands text to a shell.
#include <gtest/gtest.h>

#include <cctype>

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "game/frontend/GameLinks.h"
#include "game/services/OutsideServices.h"
#include "tests/reliability/Proc.h"

namespace {

class RecordingBackend : public tc::PlatformBackend {
public:
    explicit RecordingBackend(std::vector<std::string>& opened) : opened_(opened) {}
    bool openLink(const std::string& url) override {
        opened_.push_back(url);
        return true;
    }

private:
    std::vector<std::string>& opened_;
};

TEST(Links, OnlyTheGamesOwnHttpsAddressesAreOpened) {
    tc::Platform::reset();
    tc::Log::clear();
    std::vector<std::string> opened;
    tc::Platform::setBackend(std::make_unique<RecordingBackend>(opened));
    game::GameLinks::allowAll();

    const std::vector<std::string> own = {game::GameLinks::privacyPolicy(), game::GameLinks::social("youtube"),
                                          game::GameLinks::otherGame(4), game::OutsideServices::rateUsLink(),
                                          game::OutsideServices::moreGamesLink()};
    const std::string privacy = game::GameLinks::privacyPolicy();
    std::string http = privacy;
    http.replace(0, 5, "http");
    const std::vector<std::string> refused = {
        http,                                   // not https
        privacy + "; rm -rf ~",                 // shell text after an own address
        privacy + "\nhttps://evil.example/",    // a second line
        privacy + "/../../etc/passwd",          // a longer path under an own address
        privacy + "?next=https://evil.example", // a query added
        " " + privacy,                          // leading space
        "HTTPS" + privacy.substr(5),            // another spelling of the scheme
        "https://evil.example/",                // another host
        "file:///etc/passwd",
        "javascript:alert(1)",
        "$(touch /tmp/tc-link-pwned)",
        "",
        game::GameLinks::otherGame(5),  // beyond the list
        game::GameLinks::social("myspace"),
    };
    for (auto& url : own) EXPECT_TRUE(tc::Platform::openLink(url)) << url;
    for (auto& url : refused) EXPECT_FALSE(tc::Platform::openLink(url)) << url;

    EXPECT_EQ(opened, own);
    size_t refusals = 0;
    for (auto& l : tc::Log::lines()) refusals += l.find("refused to open a link") != std::string::npos;
    EXPECT_EQ(refusals, refused.size());
    // Every own address is https.
    for (auto& url : own) EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
    tc::Platform::reset();
}

// A call of one of the C library's command runners with an argument; a member that
// is only named like one ("T& system()", a scene's system lookup) has none.
bool callsAShell(const std::string& code) {
    for (const char* name : {"system", "popen", "execl", "execlp", "execle", "execv", "execvp", "execvpe", "posix_spawn",
                             "posix_spawnp"}) {
        const std::string n = name;
        for (size_t at = code.find(n); at != std::string::npos; at = code.find(n, at + 1)) {
            bool wordStart = at == 0 || !(std::isalnum(static_cast<unsigned char>(code[at - 1])) || code[at - 1] == '_');
            size_t i = at + n.size();
            while (i < code.size() && code[i] == ' ') ++i;
            if (!wordStart || i >= code.size() || code[i] != '(') continue;
            ++i;
            while (i < code.size() && code[i] == ' ') ++i;
            if (i < code.size() && code[i] != ')') return true;
        }
    }
    return false;
}

// Nothing in the game's code runs a command line: links go to the platform layer's
// URL opener, which starts no shell.
TEST(Links, NoSourceFileRunsAShell) {
    std::vector<std::string> offenders;
    for (const char* folder : {"engine", "packages", "game", "app"}) {
        for (auto& e : reltest::fs::recursive_directory_iterator(reltest::kSource + "/" + folder)) {
            auto ext = e.path().extension();
            if (ext != ".cpp" && ext != ".h") continue;
            std::ifstream in(e.path());
            std::string line;
            for (int n = 1; std::getline(in, line); ++n) {
                std::string code = line.substr(0, line.find("//"));
                if (callsAShell(code)) offenders.push_back(e.path().string() + ":" + std::to_string(n));
            }
        }
    }
    EXPECT_TRUE(offenders.empty()) << offenders.front();
    const std::string desktop = reltest::slurp(reltest::kSource + "/engine/platform/DesktopPlatform.cpp");
    EXPECT_NE(desktop.find("SDL_OpenURL("), std::string::npos);
}

}  // namespace
