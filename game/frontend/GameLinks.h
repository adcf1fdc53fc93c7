#pragma once
#include <string>

namespace game {

// The web and store addresses the front end opens. They are the game's own list:
// every one is allowed for link opening at start and nothing else is.
class GameLinks {
public:
    static std::string privacyPolicy();
    static std::string social(const std::string& network);  // "facebook", "twitter", "gplus", "youtube"
    static std::string otherGame(int n);                     // 1 to 4
    // Puts every address of the list on the platform's allowed links.
    static void allowAll();
};

}  // namespace game
