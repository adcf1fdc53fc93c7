/*
 * Answers the buttons of the about screen by opening links on the platform. The social and
 * other-game links are looked up in GameLinks by a name or a number, while the link to more games
 * comes from OutsideServices. The class holds no state besides the click sound, so the handlers
 * can run in any order.
 */
#include "game/frontend/aboutUsScript.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/core/Registry.h"
#include "game/frontend/GameLinks.h"
#include "game/services/OutsideServices.h"

namespace game {

// The string is the lookup key in GameLinks, so it has to match a key known there; the same goes
// for the three handlers below.
void aboutUsScript::facebookButtonClicked() {
    ButtonClick->play();
    tc::Platform::openLink(GameLinks::social("facebook"));
}

void aboutUsScript::twitterButtonClicked() {
    ButtonClick->play();
    tc::Platform::openLink(GameLinks::social("twitter"));
}

void aboutUsScript::gPlusButtonClicked() {
    ButtonClick->play();
    tc::Platform::openLink(GameLinks::social("gplus"));
}

void aboutUsScript::youtubeButtonClicked() {
    ButtonClick->play();
    tc::Platform::openLink(GameLinks::social("youtube"));
}

void aboutUsScript::moreButtonClicked() {
    ButtonClick->play();
    // Kept in a local so that the link written to the log is the very one that is opened.
    std::string link = OutsideServices::moreGamesLink();
    tc::Log::write(link);
    tc::Platform::openLink(link);
}

// These four differ only in the number given to GameLinks::otherGame, which counts from 1, and
// they play no click sound.
void aboutUsScript::game1Clicked() { tc::Platform::openLink(GameLinks::otherGame(1)); }
void aboutUsScript::game2Clicked() { tc::Platform::openLink(GameLinks::otherGame(2)); }
void aboutUsScript::game3Clicked() { tc::Platform::openLink(GameLinks::otherGame(3)); }
void aboutUsScript::game4Clicked() { tc::Platform::openLink(GameLinks::otherGame(4)); }
void aboutUsScript::crossButtonClicked() {}
void aboutUsScript::aboutUsButtonClicked() {}

TC_COMPONENT(aboutUsScript, {
    t.field("ButtonClick", &aboutUsScript::ButtonClick);
    t.method("facebookButtonClicked", &aboutUsScript::facebookButtonClicked);
    t.method("twitterButtonClicked", &aboutUsScript::twitterButtonClicked);
    t.method("gPlusButtonClicked", &aboutUsScript::gPlusButtonClicked);
    t.method("youtubeButtonClicked", &aboutUsScript::youtubeButtonClicked);
    t.method("moreButtonClicked", &aboutUsScript::moreButtonClicked);
    t.method("game1Clicked", &aboutUsScript::game1Clicked);
    t.method("game2Clicked", &aboutUsScript::game2Clicked);
    t.method("game3Clicked", &aboutUsScript::game3Clicked);
    t.method("game4Clicked", &aboutUsScript::game4Clicked);
    t.method("crossButtonClicked", &aboutUsScript::crossButtonClicked);
    t.method("aboutUsButtonClicked", &aboutUsScript::aboutUsButtonClicked);
})

}  // namespace game
