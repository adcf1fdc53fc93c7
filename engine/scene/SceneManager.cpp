/*
 * Takes requests to change scene, keeps the latest of each kind, and carries them out when the
 * frame calls applyFinishedBackground or applyAtOnce. Both build the new scene first and hand it
 * to replace only on success, so a failed build leaves the current scene in place. The request's
 * time stamp travels with it, through arrivingRequest_ to activeRequest_.
 */
#include "engine/scene/SceneManager.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <ctime>
#include <utility>

namespace tc {

SceneManager::Request SceneManager::requestNow() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return {std::chrono::steady_clock::now(), double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9};
}

void SceneManager::setBuildList(std::vector<std::string> names) { buildList_ = std::move(names); }

int SceneManager::indexOf(const std::string& name) const {
    for (size_t i = 0; i < buildList_.size(); ++i)
        if (buildList_[i] == name) return int(i);
    return -1;
}

std::string SceneManager::nameAt(int index) const {
    return (index >= 0 && size_t(index) < buildList_.size()) ? buildList_[size_t(index)] : std::string();
}

void SceneManager::loadAtOnce(const std::string& name) {
    atOnce_ = name;
    atOnceRequest_ = requestNow();
}

void SceneManager::loadAtOnce(int buildIndex) {
    std::string n = nameAt(buildIndex);
    if (n.empty()) {
        Log::write("no scene at build index " + std::to_string(buildIndex));
        return;
    }
    loadAtOnce(n);
}

void SceneManager::loadInBackground(const std::string& name) {
    background_ = Background{name, Time::realTime(), requestNow()};
}

void SceneManager::loadInBackground(int buildIndex) {
    std::string n = nameAt(buildIndex);
    if (n.empty()) {
        Log::write("no scene at build index " + std::to_string(buildIndex));
        return;
    }
    loadInBackground(n);
}

std::unique_ptr<Scene> SceneManager::build(const std::string& name) {
    if (!loader_) {
        Log::write("no scene loader installed; cannot load " + name);
        return nullptr;
    }
    try {
        return loader_(name, indexOf(name));
    } catch (const std::exception& e) {
        Log::write("loading scene " + name + " failed: " + e.what());
        return nullptr;
    }
}

void SceneManager::replace(std::unique_ptr<Scene> scene) {
    if (active_) active_->close();
    active_ = std::move(scene);
    // Taking the stamp out empties arrivingRequest_, so a later direct replace or loadNow does not
    // inherit it.
    activeRequest_ = std::exchange(arrivingRequest_, std::nullopt);
    if (!active_) return;
    active_->start();
    for (auto& f : sceneStarted) f(*active_);
}

bool SceneManager::loadNow(const std::string& name) {
    auto s = build(name);
    if (!s) return false;
    replace(std::move(s));
    return true;
}

void SceneManager::applyFinishedBackground(double realNow) {
    lastRealNow_ = realNow;
    if (!background_) return;
    // The 1e-9 absorbs rounding: asked at 2.0 with 0.5 seconds to wait, the load is due at 2.5
    // even if the subtraction comes out a hair short.
    if (realNow - background_->requested + 1e-9 < backgroundSeconds_) return;
    std::string name = background_->name;
    const Request request = background_->request;
    // Cleared before build and start, so a background load requested while the new scene starts is
    // kept for a later frame. The reset destroys name and request, hence the copies.
    background_.reset();
    if (auto s = build(name)) {
        arrivingRequest_ = request;
        replace(std::move(s));
    }
}

void SceneManager::applyAtOnce() {
    if (!atOnce_) return;
    std::string name = *atOnce_;
    atOnce_.reset();
    // A load at once supersedes a background load still pending.
    background_.reset();
    // On failure the current scene stays, but the background load dropped above is gone too.
    if (auto s = build(name)) {
        arrivingRequest_ = atOnceRequest_;
        replace(std::move(s));
    }
}

}  // namespace tc
