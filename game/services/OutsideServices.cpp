/*
 * Keeps lists of event handlers and forwards the game's ad, analytics and link requests to
 * AdsService. ServiceEvent stores plain handlers and component-bound ones in one list, in order of
 * subscription, and raise walks a copy of it while changes go to the live list. The rewarded-video
 * callbacks end in two such static events, through which the rest of the game can listen.
 */
#include "game/services/OutsideServices.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "packages/ads/AdsService.h"

namespace game {

// ---- ServiceEvent -------------------------------------------------------------------------

int ServiceEvent::subscribe(Handler h) {
    int id = ++lastId_;
    // A plain handler has no owner to watch, so it stays until its id is unsubscribed or the list
    // is cleared.
    add(Entry{id, std::move(h), nullptr, {}, false, {}});
    return id;
}

void ServiceEvent::unsubscribe(int id) {
    removeIf([id](const Entry& e) { return e.id == id; });
}

void ServiceEvent::add(Entry e) { entries_.push_back(std::move(e)); }

void ServiceEvent::removeIf(const std::function<bool(const Entry&)>& pred) { std::erase_if(entries_, pred); }

void ServiceEvent::raise() {
    // Handlers may subscribe and unsubscribe while we call them.
    std::vector<Entry> snapshot = entries_;
    for (auto& e : snapshot) {
        // Ids only count up, so finding the id in the live list proves the entry was not removed
        // by an earlier handler: if handler 1 unsubscribes 2, only 1 and 3 run.
        bool still = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& x) { return x.id == e.id; });
        if (!still) continue;
        if (e.bound && e.alive.expired()) {
            // This erases from entries_, not from the snapshot being walked, so the loop stays
            // valid.
            unsubscribe(e.id);
            continue;
        }
        tc::Scene::guarded(e.bound ? e.owner : nullptr, "outside-service event", [&] { e.fn(); });
    }
}

size_t ServiceEvent::subscribers() const {
    // Bound entries whose component is gone can linger until the next raise, so they are left out
    // of the count.
    return size_t(std::count_if(entries_.begin(), entries_.end(),
                                [](const Entry& e) { return !e.bound || !e.alive.expired(); }));
}

void ServiceEvent::clear() { entries_.clear(); }

// ---- OutsideServices ----------------------------------------------------------------------

void OutsideServices::requestInterstitial(int placement) { tc::AdsService::requestInterstitial(placement); }

void OutsideServices::requestBanner() { tc::AdsService::requestBanner(); }

void OutsideServices::requestNativeAd(tc::SceneObject& anchor, int placement) {
    tc::AdsService::requestNativeAd(anchor.path(), placement);
}

void OutsideServices::dismissNativeAd(int placement) { tc::AdsService::dismissNativeAd(placement); }

bool OutsideServices::isRewardedVideoReady(int placement) { return tc::AdsService::isRewardedVideoReady(placement); }

void OutsideServices::requestRewardedVideo() {
    tc::AdsService::requestRewardedVideo(
        kRewardedPlacement, [] { rewardedVideoShown.raise(); }, [] { rewardedVideoCompleted.raise(); });
}

void OutsideServices::requestExitAd() { tc::AdsService::requestExitAd(); }

std::string OutsideServices::designEventName(std::string name) {
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

void OutsideServices::recordDesignEvent(std::string name) { tc::AdsService::recordEvent(designEventName(std::move(name))); }

std::string OutsideServices::rateUsLink() { return tc::AdsService::rateUsLink(); }

std::string OutsideServices::moreGamesLink() { return tc::AdsService::moreGamesLink(); }

}  // namespace game
