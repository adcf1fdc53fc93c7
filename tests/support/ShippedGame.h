#pragma once
// The game on the shipped content, started as the program starts it: a fresh process's
// state, an empty store that `prefs` may fill first, the ad service attached and the
// scene `first` loaded. For tests that check what a player meets in the real scenes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/Controls.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/MeshFactory.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/SceneLoader.h"
#include "game/gameplay/GameConstants.h"
#include "packages/ads/AdsService.h"

namespace tctest {

// The first object called `name` at or below `o`, depth first; nullptr when none is.
inline tc::SceneObject* findNamed(tc::SceneObject& o, const std::string& name) {
    if (o.name() == name) return &o;
    for (tc::SceneObject* ch : o.children())
        if (tc::SceneObject* f = findNamed(*ch, name)) return f;
    return nullptr;
}

// The same over the scene's roots in order.
inline tc::SceneObject* findNamed(const tc::Scene& scene, const std::string& name) {
    for (tc::SceneObject* root : scene.roots())
        if (tc::SceneObject* f = findNamed(*root, name)) return f;
    return nullptr;
}

inline std::unique_ptr<tc::Engine> startShippedGame(const std::string& first, const std::function<void()>& prefs = {}) {
    const std::string content = TC_SOURCE_DIR "/content";
    tc::Log::clear();
    tc::Platform::reset();
    tc::Prefs::useMemory();
    if (prefs) prefs();
    tc::Platform::setControls(&tc::Controls::bindings());
    tc::Controls::load();
    game::GameConstants::resetForNewProcess();
    tc::MeshFactory::installMaker(content);
    auto engine = std::make_unique<tc::Engine>();
    tc::AdsService::reset();
    tc::AdsService::attach(*engine);
    engine->scenes().setBuildList({"Splash", "Main_Menu", "Level1"});
    tc::SceneLoader(content).install(engine->scenes());
    EXPECT_TRUE(engine->scenes().loadNow(first)) << first;
    return engine;
}

}  // namespace tctest
