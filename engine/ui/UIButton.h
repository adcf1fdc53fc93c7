#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/scene/Binding.h"

namespace tc {

// A pressable control. Press and release run their bindings; a release after a press
// on the same button is a click. A button that is not interactable ignores all three.
class UIButton : public Component {
public:
    bool interactable = true;
    std::vector<Binding> onPress, onRelease, onClick;

    void press();
    void release();  // clicks when it was pressed
    void tap();      // press and release
    bool pressed() const { return pressed_; }

private:
    bool pressed_ = false;
};

}  // namespace tc
