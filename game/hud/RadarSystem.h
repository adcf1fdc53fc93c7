#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/Texture.h"
#include "game/hud/AlignmentOfRadar.h"

namespace game {

// A square radar over the game view: blips for the objects of the listed tags around
// the reference object, with background, compass and a sweeping beam.
class RadarSystem : public tc::Behaviour {
public:
    tc::Vec2 inposition{0, 0};
    float Size = 400;
    float Distance = 100;
    std::vector<std::shared_ptr<tc::Texture>> Navtexture;
    std::vector<std::string> EnemyTag;
    std::shared_ptr<tc::Texture> NavCompass;
    std::shared_ptr<tc::Texture> radarRotate;
    std::shared_ptr<tc::Texture> NavBG;
    tc::Vec2 PositionOffset{0, 0};
    AlignmentOfRadar PositionAlignment = AlignmentOfRadar::None;
    float Scale = 1;
    float ScaleIndicator = 1;
    bool MapRotation = false;
    tc::Ref<tc::SceneObject> Player;
    bool Show = true;
    tc::Color ColorMult{1, 1, 1, 1};
    // Shared by every radar: all sweeping beams advance the one angle.
    static inline int rotationAngle = 0;

    void onStart() override;
    void onFrame() override;
    void onGui() override;

    tc::Vec2 ConvertToNavPosition(const tc::Vec3& pos) const;
    void DrawNav(const std::vector<tc::SceneObject*>& objects, const std::shared_ptr<tc::Texture>& texture) const;

    // The game's radar textures by name ("radar_bg", "radar_compass", "radar_beam",
    // "blip_red" ...); nullptr for other names. Installed as a texture maker.
    static std::shared_ptr<tc::Texture> makeTexture(const std::string& name);

private:
    tc::Vec2 centre() const { return inposition + tc::Vec2(Size / 2, Size / 2); }
    bool reportedMissingTexture_ = false;
};

}  // namespace game
