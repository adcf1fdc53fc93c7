/*
 * Builds the front end's addresses from one base and puts them on the platform's allowed links.
 */
#include "game/frontend/GameLinks.h"

#include "engine/platform/Platform.h"
#include "game/services/OutsideServices.h"

namespace game {

namespace {
const std::string kBase = "https://transport-cadet.example/";
}

std::string GameLinks::privacyPolicy() { return kBase + "privacy"; }

std::string GameLinks::social(const std::string& network) { return kBase + "social/" + network; }

std::string GameLinks::otherGame(int n) { return kBase + "store/game" + std::to_string(n); }

// Uses the same builders as the code that opens a link, so both get the same text. A further
// network or game number must be added to these loops.
void GameLinks::allowAll() {
    tc::Platform::allowLink(privacyPolicy());
    for (const char* n : {"facebook", "twitter", "gplus", "youtube"}) tc::Platform::allowLink(social(n));
    for (int i = 1; i <= 4; ++i) tc::Platform::allowLink(otherGame(i));
    tc::Platform::allowLink(OutsideServices::rateUsLink());
    tc::Platform::allowLink(OutsideServices::moreGamesLink());
}

}  // namespace game
