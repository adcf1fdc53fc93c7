/*
 * Switches a component on and off and names it for logs. Enabling runs onCreate once, then marks
 * the component running and tells the scene before onActivate; disabling mirrors this with
 * onDeactivate.
 */
#include "engine/core/Component.h"

#include "engine/core/Scene.h"
#include "engine/core/Registry.h"

namespace tc {

Component::Component() : alive_(makeAliveToken()) {}
Component::~Component() = default;

Transform& Component::transform() const { return object_->transform(); }
Scene& Component::scene() const { return object_->scene(); }
const std::string& Component::name() const { return object_->name(); }

bool Component::inLiveScene() const { return object_ && object_->scene().live(); }

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // Outside a live scene, or on an inactive or destroyed component, just the flag changes and no
    // callback runs.
    if (!object_ || !object_->scene().live() || !object_->activeInScene() || destroyed_) return;
    if (on && !running_) {
        if (!created_) {
            created_ = true;
            Scene::guarded(this, "onCreate", [&] { onCreate(); });
        }
        running_ = true;
        scene().componentActivated(*this);
        Scene::guarded(this, "onActivate", [&] { onActivate(); });
    } else if (!on && running_) {
        running_ = false;
        scene().componentDeactivated(*this);
        Scene::guarded(this, "onDeactivate", [&] { onDeactivate(); });
    }
}

const std::string& Component::typeName() const {
    static const std::string unregistered = "Component";
    // The type is looked up on first use and kept; a failed lookup leaves null and is tried again
    // next time.
    if (!type_) type_ = Registry::findByInstance(*this);
    return type_ ? type_->name : unregistered;
}

std::string Component::describe() const {
    return (object_ ? object_->path() : std::string("?")) + " " + typeName();
}

}  // namespace tc
