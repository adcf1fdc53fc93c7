// One GUI pass of a radar with five tags, over a growing number of tagged objects,
// and the same with 20,000 untagged objects added: finding objects by tag goes
// through the tag index, so the untagged crowd must not change the cost.
// The third argument puts the untagged objects first in the scene, ahead of the
// tagged ones, which is where a lookup that walks siblings would pay for them.
// BM_ScanForTags shows what walking the whole scene would cost instead.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/runtime/Engine.h"
#include "engine/core/Assets.h"
#include "engine/ui/Gui.h"
#include "game/hud/RadarSystem.h"

namespace {

const std::vector<std::string> kTags{"Enemy", "Checkpoint", "Cargo", "Police", "Fuel"};

struct RadarScene {
    tc::Engine engine;
    tc::Scene* scene = nullptr;

    RadarScene(int tagged, int untagged, bool untaggedFirst = false) {
        tc::Log::clear();
        tc::Platform::reset();
        tc::Platform::setScreenSize(960, 640);
        tc::Prefs::useMemory();
        auto s = std::make_unique<tc::Scene>("Bench");
        scene = s.get();
        auto& player = scene->createObject("Truck");
        auto& radar = player.addComponent<game::RadarSystem>();
        radar.Size = 200;
        radar.Distance = 150;
        radar.MapRotation = true;
        radar.EnemyTag = kTags;
        for (const char* blip : {"blip_red", "blip_green", "blip_yellow", "blip_blue", "blip_orange"})
            radar.Navtexture.push_back(tc::Assets::find<tc::Texture>(blip));
        radar.NavBG = tc::Assets::find<tc::Texture>("radar_bg");
        radar.NavCompass = tc::Assets::find<tc::Texture>("radar_compass");
        radar.radarRotate = tc::Assets::find<tc::Texture>("radar_beam");
        tc::Random::seed(7);
        // Spread over twice the range: some blips drawn, some out of range.
        auto place = [](tc::SceneObject& o) {
            o.transform().setPosition({tc::Random::range(-300.0f, 300.0f), 0, tc::Random::range(-300.0f, 300.0f)});
        };
        auto scenery = [&] {
            for (int i = 0; i < untagged; ++i) place(scene->createObject("Scenery" + std::to_string(i)));
        };
        if (untaggedFirst) scenery();
        for (int i = 0; i < tagged; ++i) {
            auto& o = scene->createObject("Tagged" + std::to_string(i));
            o.setTag(kTags[size_t(i) % kTags.size()]);
            place(o);
        }
        if (!untaggedFirst) scenery();
        engine.scenes().replace(std::move(s));
        engine.runFrames(2);
    }

    void guiPass() {
        tc::Gui::beginPass();
        scene->runGui(&tc::Gui::resetState);
        tc::Gui::endPass();
    }
};

void BM_RadarGuiPass(benchmark::State& state) {
    RadarScene s(int(state.range(0)), int(state.range(1)), state.range(2) != 0);
    size_t drawn = 0;
    for (auto _ : state) {
        s.guiPass();
        drawn = tc::Gui::commands().size();
        benchmark::DoNotOptimize(drawn);
    }
    state.counters["tagged"] = double(state.range(0));
    state.counters["untagged"] = double(state.range(1));
    state.counters["untaggedFirst"] = double(state.range(2));
    state.counters["commands"] = double(drawn);
}
BENCHMARK(BM_RadarGuiPass)
    ->Args({10, 0, 0})
    ->Args({100, 0, 0})
    ->Args({1000, 0, 0})
    ->Args({2000, 0, 0})
    ->Args({10, 20000, 0})
    ->Args({2000, 20000, 0})
    ->Args({10, 20000, 1})
    ->Args({2000, 20000, 1});

// The contrast: the same five lookups done by walking every object of the scene.
void BM_ScanForTags(benchmark::State& state) {
    RadarScene s(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        size_t found = 0;
        for (const std::string& tag : kTags)
            for (tc::SceneObject* o : s.scene->allObjects())
                if (o->activeInScene() && o->compareTag(tag)) ++found;
        benchmark::DoNotOptimize(found);
    }
    state.counters["tagged"] = double(state.range(0));
    state.counters["untagged"] = double(state.range(1));
}
BENCHMARK(BM_ScanForTags)->Args({2000, 0})->Args({2000, 20000});

// Only the tag lookups of one pass, without drawing.
void BM_FindAllWithTag(benchmark::State& state) {
    RadarScene s(int(state.range(0)), int(state.range(1)), state.range(2) != 0);
    for (auto _ : state) {
        size_t found = 0;
        for (const std::string& tag : kTags) found += s.scene->findAllWithTag(tag).size();
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindAllWithTag)->Args({2000, 0, 0})->Args({2000, 20000, 0})->Args({2000, 20000, 1});

}  // namespace

BENCHMARK_MAIN();
