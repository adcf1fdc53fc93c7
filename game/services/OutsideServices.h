#pragma once
#include <any>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace tc {
class SceneObject;
}

namespace game {

// An event of the outside services. Handlers take no arguments. A component handler
// is held by a reference to its component: one whose component is gone is dropped
// instead of called. Unsubscribe in onDeactivate.
class ServiceEvent {
public:
    using Handler = std::function<void()>;

    int subscribe(Handler h);
    void unsubscribe(int id);

    template <class C>
    void subscribe(C& owner, void (C::*fn)()) {
        C* target = &owner;
        tc::AliveWeak alive = owner.aliveToken();
        add(Entry{++lastId_, [target, fn]() { (target->*fn)(); }, target, alive, true, std::any(fn)});
    }
    template <class C>
    void unsubscribe(C& owner, void (C::*fn)()) {
        removeIf([&](const Entry& e) {
            if (e.owner != static_cast<const tc::Component*>(&owner)) return false;
            auto* f = std::any_cast<void (C::*)()>(&e.method);
            return f && *f == fn;
        });
    }

    // Calls every live subscriber in order of subscription; one that unsubscribes
    // during the raise is not called any more, one that subscribes then waits for the
    // next raise. A handler that throws is logged and the others still run.
    void raise();
    size_t subscribers() const;
    void clear();

private:
    struct Entry {
        int id;
        Handler fn;
        const tc::Component* owner = nullptr;
        tc::AliveWeak alive;
        bool bound = false;
        std::any method;
    };
    void add(Entry e);
    void removeIf(const std::function<bool(const Entry&)>& pred);
    std::vector<Entry> entries_;
    int lastId_ = 0;
};

// The game's one interface to ads, analytics and store links.
class OutsideServices {
public:
    // Placement indices.
    static constexpr int kExitPlacement = 0;
    static constexpr int kNativePlacement = 0;
    static constexpr int kHomePlacement = 1;
    static constexpr int kResultPlacement = 2;
    static constexpr int kPausePlacement = 3;
    static constexpr int kRewardedPlacement = 4;
    static constexpr int kLevelStartPlacement = 5;

    // The service and its mediation layer are always there in this game.
    static bool isPresent() { return true; }
    static bool mediationPresent() { return true; }

    static void requestInterstitial(int placement);
    static void requestBanner();
    static void requestNativeAd(tc::SceneObject& anchor, int placement);
    static void dismissNativeAd(int placement);
    static bool isRewardedVideoReady(int placement);
    static void requestRewardedVideo();
    static inline ServiceEvent rewardedVideoShown;
    static inline ServiceEvent rewardedVideoCompleted;
    static void requestExitAd();
    // Blanks become "_": "Level Complete 4" is recorded as "Level_Complete_4".
    static void recordDesignEvent(std::string name);
    static std::string designEventName(std::string name);
    static std::string rateUsLink();
    static std::string moreGamesLink();
};

}  // namespace game
