#pragma once
// Immediate-mode drawing for GUI passes (onGui). Coordinates are screen pixels with
// the origin at the top left, y down. Rotations about a pivot compose within a pass
// and are reset when the next pass begins and before each component's onGui. Every
// command is recorded with its final corner points (after the rotation), which is
// what the drawing backend draws and what tests read.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace tc {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
};

struct GuiCommand {
    enum Kind { Texture, BeginGroup, EndGroup } kind = Texture;
    std::shared_ptr<tc::Texture> texture;
    std::string textureName;
    Rect rect;             // as given, before the rotation
    Vec2 corners[4];       // top left, top right, bottom right, bottom left, after rotation
    Color tint{1, 1, 1, 1};
    Rect clip;             // the group's clip region for texture commands (whole screen if none)
};

class Gui {
public:
    static float screenWidth();
    static float screenHeight();

    static void drawTexture(const Rect& r, const std::shared_ptr<tc::Texture>& texture);
    static void setColor(const Color& tint);
    static Color color();
    // Turns everything drawn afterwards in this pass by degrees (clockwise on screen)
    // about the pivot; composes with earlier rotations of the pass.
    static void rotateAroundPivot(float degrees, const Vec2& pivot);
    // A clip region (screen coordinates; nothing is moved): what is drawn until the
    // matching endGroup shows only inside it, and inside every enclosing group.
    static void beginGroup(const Rect& r);
    static void endGroup();

    // The engine's frame calls these around each pass, and resetState before each
    // component's onGui: a rotation, tint or open group of one component does not
    // carry over into the next one's drawing.
    static void resetState();
    static void beginPass();
    static void endPass();
    static const std::vector<GuiCommand>& commands();  // of the last pass
    static int passCount();                            // passes since the last reset
    static void reset();
};

}  // namespace tc
