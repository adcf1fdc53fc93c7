#pragma once
#include <fstream>
#include <string>

#include "engine/core/Registry.h"
#include "engine/ui/UiLayout.h"

namespace tc {

class Engine;

// The state of a run as one JSON object (the format is in docs/scripting.md): time,
// the active scene, the screen and the banner's strip, every preference, every object
// with its components' registered fields (and, for user-interface elements, where the
// layout puts them on screen), where the GUI pass drew, log lines and the calls that
// reached the platform and outside services.
// Appended as JSON Lines, one record per dump.
class StateDump {
public:
    // logFrom: the Log::count() from which log lines are included.
    static json record(Engine& engine, const std::string& label, size_t logFrom = 0);
    static json object(const SceneObject& o);
    // With "screenRect": [x, y, w, h] in pixels from the top left after layout, null
    // while the element is not on screen (for objects with a UIRect).
    static json object(const SceneObject& o, const UiLayout& layout);
    static json screen(const UiScreen& screen);
    // What the last GUI pass drew (the radar, the mini-map), one box [x, y, w, h] in
    // screen pixels for each texture name: the union of everything drawn with it that
    // its clip lets show.
    static json guiBoxes();
    // What the overlays drew over the canvas in the last frame (the banner, the ad
    // cards, the leave-the-game question): for each item's name its box [x, y, w, h] in
    // screen pixels as "rect", and for a text its "text".
    static json overlayBoxes();

    // Truncates the file; false when it cannot be written. The first record carries
    // every log line kept since the start.
    bool open(const std::string& file);
    bool isOpen() const { return out_.is_open(); }
    // Appends one record with the log lines written since the previous one.
    bool write(Engine& engine, const std::string& label);

private:
    std::ofstream out_;
    size_t logCount_ = 0;
};

}  // namespace tc
