/*
 * Records GUI drawing as a list of commands and draws nothing itself. The calls share one
 * GuiState: the rotation, tint and group stack in force are copied into each texture command as it
 * is made, so later changes do not affect it. beginPass empties the list, which then stays
 * readable through commands until the next pass begins or reset is called.
 */
#include "engine/ui/Gui.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/Platform.h"

namespace tc {
namespace {
struct GuiState {
    std::vector<GuiCommand> commands;
    std::vector<Rect> groups;
    glm::mat3 matrix{1.0f};
    Color tint{1, 1, 1, 1};
    int passes = 0;
};
// Built on first use and shared by all Gui calls, with no locking.
GuiState& st() {
    static GuiState s;
    return s;
}
Vec2 apply(const glm::mat3& m, Vec2 p) {
    glm::vec3 r = m * glm::vec3(p, 1.0f);
    return {r.x, r.y};
}
}  // namespace

float Gui::screenWidth() { return float(Platform::screenWidth()); }
float Gui::screenHeight() { return float(Platform::screenHeight()); }

void Gui::drawTexture(const Rect& r, const std::shared_ptr<tc::Texture>& texture) {
    auto& s = st();
    GuiCommand c;
    c.kind = GuiCommand::Texture;
    c.texture = texture;
    c.textureName = texture ? texture->name : "";
    c.rect = r;
    c.corners[0] = apply(s.matrix, {r.x, r.y});
    c.corners[1] = apply(s.matrix, {r.x + r.width, r.y});
    c.corners[2] = apply(s.matrix, {r.x + r.width, r.y + r.height});
    c.corners[3] = apply(s.matrix, {r.x, r.y + r.height});
    c.tint = s.tint;
    // The innermost entry is enough, because beginGroup has already cut it down to its enclosing
    // groups.
    c.clip = s.groups.empty() ? Rect{0, 0, screenWidth(), screenHeight()} : s.groups.back();
    s.commands.push_back(std::move(c));
}

void Gui::setColor(const Color& tint) { st().tint = tint; }
Color Gui::color() { return st().tint; }

void Gui::rotateAroundPivot(float degrees, const Vec2& pivot) {
    // Screen y points down, so a positive angle turns clockwise as seen.
    float a = glm::radians(degrees);
    float c = std::cos(a), s = std::sin(a);
    glm::mat3 toOrigin(1.0f), rot(1.0f), back(1.0f);
    toOrigin[2] = glm::vec3(-pivot.x, -pivot.y, 1);
    back[2] = glm::vec3(pivot.x, pivot.y, 1);
    rot[0] = glm::vec3(c, s, 0);
    rot[1] = glm::vec3(-s, c, 0);
    // The new turn multiplies from the left, so it acts on points already turned by earlier calls,
    // and the pivot is read in final screen coordinates. For 90 degrees about (0, 0), the point
    // (1, 0) goes to (0, 1), from right to down.
    st().matrix = back * rot * toOrigin * st().matrix;
}

void Gui::beginGroup(const Rect& r) {
    auto& s = st();
    // A group inside a group clips to both.
    Rect clip = r;
    if (!s.groups.empty()) {
        const Rect& o = s.groups.back();
        const float x0 = std::max(r.x, o.x), y0 = std::max(r.y, o.y);
        const float x1 = std::min(r.x + r.width, o.x + o.width), y1 = std::min(r.y + r.height, o.y + o.height);
        // Groups that do not overlap would give a negative size; zero makes the clip empty
        // instead.
        clip = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    s.groups.push_back(clip);
    GuiCommand c;
    c.kind = GuiCommand::BeginGroup;
    c.rect = r;
    c.clip = clip;
    s.commands.push_back(c);
}

void Gui::endGroup() {
    auto& s = st();
    // A surplus endGroup leaves the stack alone, though its command is still recorded.
    if (!s.groups.empty()) s.groups.pop_back();
    GuiCommand c;
    c.kind = GuiCommand::EndGroup;
    s.commands.push_back(c);
}

// Unlike beginPass, keeps the recorded commands and the pass count, so it can run in the middle of
// a pass.
void Gui::resetState() {
    auto& s = st();
    s.groups.clear();
    s.matrix = glm::mat3(1.0f);
    s.tint = {1, 1, 1, 1};
}

void Gui::beginPass() {
    auto& s = st();
    s.commands.clear();
    s.groups.clear();
    s.matrix = glm::mat3(1.0f);
    s.tint = {1, 1, 1, 1};
    ++s.passes;
}

void Gui::endPass() {}

const std::vector<GuiCommand>& Gui::commands() { return st().commands; }
int Gui::passCount() { return st().passes; }
void Gui::reset() { st() = GuiState{}; }

}  // namespace tc
