#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace tc {
class AudioSource;
}

namespace game {

// The about screen's links: the maker's pages, its games, four other games.
class aboutUsScript : public tc::Behaviour {
public:
    tc::Ref<tc::AudioSource> ButtonClick;

    void facebookButtonClicked();
    void twitterButtonClicked();
    void gPlusButtonClicked();
    void youtubeButtonClicked();
    void moreButtonClicked();
    void game1Clicked();
    void game2Clicked();
    void game3Clicked();
    void game4Clicked();
    void crossButtonClicked();
    void aboutUsButtonClicked();
};

}  // namespace game
