#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Texture.h"
#include "engine/ui/Gui.h"

namespace tc {

// A top-down map in a screen corner that follows a target object and shows the
// markers of the scene. Drawn in the GUI pass: a background with a world-fixed grid,
// the areas of the world (objects with `waterTag`, then `landTag`, then `yardTag`,
// then the roads with `roadTag`; each object's x / z scale is its footprint, turned
// by its heading), the markers as icons (those beyond the map pinned to its rim) and
// the target in the centre.
// Canvas units are pixels on a 960-pixel-wide screen.
class MiniMap : public Component {
public:
    float worldSize = 300;       // world units across the map
    float screenSize = 180;      // canvas units
    bool rotateWithTarget = true;
    Vec2 anchor{1, 0};           // (0, 0) top left of the safe rectangle .. (1, 1) bottom right
    float margin = 12;           // canvas units from its edges (the screen's, less a banner or notch)
    float gridSpacing = 50;      // world units between grid lines; 0 draws none
    std::string roadTag = "Road";
    std::string waterTag = "MapWater";   // the sea
    std::string landTag = "MapLand";     // land drawn over the water (islands, piers)
    std::string yardTag = "MapYard";     // paved yards and squares
    Color backgroundColor{0.08f, 0.12f, 0.1f, 0.85f};
    Color gridColor{0.3f, 0.45f, 0.35f, 0.6f};
    Color roadColor{0.55f, 0.55f, 0.5f, 1};
    Color waterColor{0.12f, 0.32f, 0.55f, 1};
    Color landColor{0.2f, 0.3f, 0.18f, 1};
    Color yardColor{0.32f, 0.33f, 0.3f, 1};
    Color targetColor{1, 0.85f, 0.25f, 1};
    float targetIconSize = 22;   // canvas units
    // Optional textures; built-in ones are used when unset.
    std::shared_ptr<Texture> markerIcon, targetIcon, frame;

    void setFollowTarget(SceneObject* target);
    SceneObject* followTarget() const;

    // Where the map is drawn on the current screen.
    Rect screenRect() const;
    // Screen point of a world position, north up (before any turn with the target).
    Vec2 toMap(const Vec3& world) const;

    void onGui() override;

    // Names of the built-in textures, as recorded in the GUI commands.
    static constexpr const char* kWhite = "minimap_white";
    static constexpr const char* kMarker = "minimap_marker";
    static constexpr const char* kTarget = "minimap_target";
    static constexpr const char* kFrame = "minimap_frame";

private:
    // Where the map is this frame: its rectangle and centre on the screen, the world point
    // at that centre and the pixels per world unit. Worked out once per drawing: the
    // rectangle asks the screen (safe rectangle, banner strip) each time.
    struct View {
        Rect rect;
        Vec2 centre;
        Vec3 world;
        float scale = 0;
        Vec2 toMap(const Vec3& p) const { return {centre.x + (p.x - world.x) * scale, centre.y - (p.z - world.z) * scale}; }
    };
    View view() const;
    // Draws every active object with the tag as its footprint, in the map's turned frame.
    void drawAreas(int layer, const std::string& tag, const Color& color, const View& v, float reach, float turn);
    // What the map draws of one area, kept while its transform and its parents' stay
    // as they were: the areas are scenery that seldom moves, and a frame has hundreds.
    struct Area {
        SceneObject* object = nullptr;
        uint64_t changes = ~uint64_t(0);  // sum of the change counts up the parent chain
        Vec3 position{0};
        float half = 0, width = 0, depth = 0, yaw = 0;
    };
    // The areas of one tag, in hierarchy order; rebuilt when the scene's tagging changes.
    struct Layer {
        std::string tag;
        uint64_t taggingVersion = 0;
        std::vector<Area> areas;
    };
    Layer layers_[4];
    Vec3 centreWorld() const;
    Ref<SceneObject> target_;
};

// An item on the mini-map: its object's position drawn as an icon.
class MapMarker : public Component {
public:
    Color color{1, 0.8f, 0.1f, 1};
    float iconSize = 10;
    static constexpr float kFadeSeconds = 0.5f;

    // Removes the marker from every map; immediate removal takes it off at once,
    // otherwise it fades out.
    void remove(bool immediate = true);
    bool removed() const { return removed_; }
    // 1 while shown, falling to 0 while fading out.
    float opacity() const { return opacity_; }
    bool shown() const;

    void onActivate() override;
    void onDeactivate() override;
    void onFrame() override;

private:
    bool removed_ = false;
    bool fading_ = false;
    float opacity_ = 1;
};

}  // namespace tc
