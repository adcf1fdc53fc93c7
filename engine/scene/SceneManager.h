#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Scene.h"

namespace tc {

// The build list and the loaded scene. Loads happen at fixed places in the frame:
// "at once" replaces the scene at the end of the frame (step 8); "in the background"
// replaces it at the beginning of the first frame (step 2) after the load is ready.
class SceneManager {
public:
    // Builds a scene by name; returns nullptr (after logging why) when it cannot.
    using Loader = std::function<std::unique_ptr<Scene>(const std::string& name, int buildIndex)>;

    void setBuildList(std::vector<std::string> names);
    const std::vector<std::string>& buildList() const { return buildList_; }
    int indexOf(const std::string& name) const;  // -1 when not listed
    std::string nameAt(int index) const;           // "" when out of range
    void setLoader(Loader loader) { loader_ = std::move(loader); }
    const Loader& loader() const { return loader_; }

    void loadAtOnce(const std::string& name);
    void loadAtOnce(int buildIndex);
    void loadInBackground(const std::string& name);
    void loadInBackground(int buildIndex);
    // How long a background load takes on the engine's real clock (headless runs
    // choose it; 0 means ready at the next frame).
    void setBackgroundLoadSeconds(double s) { backgroundSeconds_ = s; }
    bool backgroundLoadPending() const { return background_.has_value(); }

    Scene* active() const { return active_.get(); }
    std::string activeName() const { return active_ ? active_->name() : std::string(); }

    // Replaces the scene now: the old one closes (its routines die), the new one starts.
    void replace(std::unique_ptr<Scene> scene);
    // Loads by name at once, outside the frame (start-up, tests). False on failure.
    bool loadNow(const std::string& name);

    // Frame steps 2 and 8.
    void applyFinishedBackground(double realNow);
    void applyAtOnce();

    std::vector<std::function<void(Scene&)>> sceneStarted;  // after a new scene starts

    // When the active scene was asked for (loadAtOnce or loadInBackground): the steady
    // clock and the asking thread's CPU clock (seconds); empty for a scene put in place
    // directly (replace, loadNow).
    struct Request {
        std::chrono::steady_clock::time_point at;
        double threadCpu = 0;
        bool operator==(const Request& o) const { return at == o.at; }
    };
    std::optional<Request> activeRequest() const { return activeRequest_; }
    static Request requestNow();

private:
    std::unique_ptr<Scene> build(const std::string& name);
    std::vector<std::string> buildList_{"Splash", "Main_Menu", "Level1"};
    Loader loader_;
    std::unique_ptr<Scene> active_;
    std::optional<std::string> atOnce_;
    Request atOnceRequest_{};
    std::optional<Request> arrivingRequest_, activeRequest_;
    struct Background {
        std::string name;
        double requested;
        Request request;
    };
    std::optional<Background> background_;
    double backgroundSeconds_ = 0;
    double lastRealNow_ = 0;
};

}  // namespace tc
