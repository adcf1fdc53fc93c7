#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace tc {

enum class FillMethod { Horizontal = 0, Vertical = 1, Radial = 2 };

// An image with a colour and an optional texture. The fill amount is kept in 0..1.
// A filled image draws only that part: from the left (horizontal), from the bottom
// (vertical), or clockwise from the top about the centre (radial).
// A raycast target catches pointers, so a panel keeps them from what lies beneath.
class UIImage : public Component {
public:
    Color color{1, 1, 1, 1};
    std::shared_ptr<Texture> texture;
    FillMethod fillMethod = FillMethod::Horizontal;
    bool filled = false;  // draw only the fill amount
    bool raycastTarget = true;

    float fillAmount() const { return fill_; }
    void setFillAmount(float f);

private:
    float fill_ = 1.0f;
};

}  // namespace tc
