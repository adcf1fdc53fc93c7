/*
 * Keeps an object's place in the tree and carries active state down it. An object is active in the
 * scene only when its own flag is on and its parent is active; setActive, setParent and Scene call
 * activateTree or deactivateTree when that changes. Those walks set the state before calling back,
 * handle an object's components before its children, and stop when a callback reverses the change.
 * Scene is told of component, tag and root changes so that its lists stay in step.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/core/Registry.h"

namespace tc {

SceneObject::SceneObject(Scene& scene, std::string name)
    : scene_(&scene), transform_(*this), alive_(makeAliveToken()), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

void SceneObject::setTag(const std::string& t) {
    if (t == tag_) return;
    std::string old = tag_;
    tag_ = t;
    scene_->tagChanged(*this, old);
}

// The flag is stored even when the scene is not live or the parent is inactive; it then takes
// effect when activateTree reaches this object from above.
void SceneObject::setActive(bool on) {
    if (activeSelf_ == on || destroyed_) return;
    activeSelf_ = on;
    bool parentActive = parent_ ? parent_->activeInScene_ : true;
    if (!scene_->live() || !parentActive) return;
    if (on)
        activateTree();
    else
        deactivateTree();
}

// May be called on any object: it returns at once when the object is destroyed, switched off,
// already active, under an inactive parent or in a closing scene.
void SceneObject::activateTree() {
    if (destroyed_ || !activeSelf_ || activeInScene_ || scene_->closing()) return;
    if (parent_ && !parent_->activeInScene_) return;
    activeInScene_ = true;
    // Callbacks may change the component list or the hierarchy: walk snapshots and
    // re-check each entry before calling it.
    std::vector<Component*> comps;
    // Plain pointers suffice for callbacks that destroy something, because Scene::destroy only
    // queues it.
    for (auto& c : components_) comps.push_back(c.get());
    for (Component* c : comps) {
        if (!activeInScene_) return;
        if (c->destroyed_ || c->running_) continue;
        if (!c->created_) {
            // Set before the call, so a nested activation does not run onCreate twice. A component
            // whose onCreate throws still counts as created and gets onDestroy later.
            c->created_ = true;
            Scene::guarded(c, "onCreate", [&] { c->onCreate(); });
        }
        // Checked again, as onCreate may have disabled the component, switched the object off or
        // already led to its activation.
        if (c->enabled_ && activeInScene_ && !c->destroyed_ && !c->running_) {
            c->running_ = true;
            scene_->componentActivated(*c);
            Scene::guarded(c, "onActivate", [&] { c->onActivate(); });
        }
    }
    std::vector<SceneObject*> kids = children_;
    for (SceneObject* ch : kids) {
        if (!activeInScene_) return;
        // A callback may have moved this child elsewhere; setParent has then settled its state
        // under the new parent.
        if (ch->parent_ == this) ch->activateTree();
    }
}

void SceneObject::deactivateTree() {
    if (!activeInScene_) return;
    // Cleared first, so that a setActive(true) from a callback starts a real activation, which the
    // checks below notice.
    activeInScene_ = false;
    std::vector<Component*> comps;
    for (auto& c : components_) comps.push_back(c.get());
    for (Component* c : comps) {
        // An onDeactivate may have turned the object on again: that activation wins.
        if (activeInScene_) return;
        if (!c->running_) continue;
        c->running_ = false;
        scene_->componentDeactivated(*c);
        Scene::guarded(c, "onDeactivate", [&] { c->onDeactivate(); });
    }
    std::vector<SceneObject*> kids = children_;
    for (SceneObject* ch : kids) {
        if (activeInScene_) return;
        if (ch->parent_ == this) ch->deactivateTree();
    }
}

void SceneObject::setParent(SceneObject* newParent, bool keepWorld) {
    if (newParent == parent_ || newParent == this) return;
    // Parenting under a descendant would form a cycle, and the walks up the parents would never
    // end.
    if (newParent && newParent->isDescendantOf(this)) return;
    // Read before the links change, because afterwards the same local values would give a
    // different world pose. Only position and rotation are restored, not scale.
    Vec3 wp = transform_.position();
    Quat wr = transform_.rotation();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    } else {
        scene_->rootRemoved(*this);
    }
    parent_ = newParent;
    transform_.parentChanged();
    if (parent_)
        parent_->children_.push_back(this);
    else
        scene_->rootAdded(*this);
    // Makes Scene sort its tagged lists again at the next lookup.
    scene_->hierarchyChanged();
    if (keepWorld) {
        transform_.setPosition(wp);
        transform_.setRotation(wr);
    }
    if (!scene_->live()) return;
    // Moving under an inactive parent switches the object off without touching activeSelf_, so
    // moving it back out switches it on again.
    bool shouldBeActive = activeSelf_ && (!parent_ || parent_->activeInScene_);
    if (shouldBeActive && !activeInScene_)
        activateTree();
    else if (!shouldBeActive && activeInScene_)
        deactivateTree();
}

// Empty parts and "." stay in place, so "" returns this object and "Body//Wheel" equals
// "Body/Wheel". ".." climbs one level and fails at a root. The first child with a matching name is
// taken, with no return to a later one of the same name.
SceneObject* SceneObject::find(const std::string& relativePath) const {
    const SceneObject* cur = this;
    size_t start = 0;
    while (start <= relativePath.size()) {
        size_t slash = relativePath.find('/', start);
        std::string part = relativePath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty() && part != ".") {
            const SceneObject* next = nullptr;
            if (part == "..")
                next = cur->parent_;
            else
                for (SceneObject* ch : cur->children_)
                    if (ch->name_ == part && !ch->destroyed_) {
                        next = ch;
                        break;
                    }
            if (!next) return nullptr;
            cur = next;
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<SceneObject*>(cur);
}

SceneObject* SceneObject::root() {
    SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

std::string SceneObject::path() const {
    std::string p;
    for (const SceneObject* o = this; o; o = o->parent_) p = "/" + o->name_ + p;
    return p;
}

// An object is not its own descendant, which is why setParent tests for itself separately.
bool SceneObject::isDescendantOf(const SceneObject* other) const {
    for (const SceneObject* o = parent_; o; o = o->parent_)
        if (o == other) return true;
    return false;
}

Component* SceneObject::getComponentByType(const std::string& typeName) const {
    for (auto& c : components_)
        if (!c->destroyed_ && c->typeName() == typeName) return c.get();
    return nullptr;
}

// Joins the callback bits of all listeners, so one test tells whether any may want an event. A
// component of unknown type counts as wanting every callback.
void SceneObject::listenersChanged() {
    listenerBits_ = 0;
    for (const Component* c : listeners_) listenerBits_ |= c->type_ ? c->type_->callbacks : kAllCallbacks;
}

// Takes ownership; the returned reference points at the component now held in components_. On an
// object that is not yet active, onCreate waits for activateTree.
Component& SceneObject::attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->object_ = this;
    // Looked up once here; activation takes the frame callbacks from it.
    const TypeInfo* type = raw->type_ ? raw->type_ : Registry::findByInstance(*raw);
    raw->type_ = type;
    // Without type information nothing shows which events it handles, so it is listed as a
    // listener to be sure.
    if (!type || (type->callbacks & kOnPhysicsEvents)) {
        listeners_.push_back(raw);
        listenersChanged();
    }
    // Stored before the callbacks, so onCreate can already find the component on its object.
    components_.push_back(std::move(c));
    if (scene_->live() && activeInScene_) {
        raw->created_ = true;
        Scene::guarded(raw, "onCreate", [&] { raw->onCreate(); });
        if (raw->enabled_ && activeInScene_ && !raw->destroyed_) {
            raw->running_ = true;
            scene_->componentActivated(*raw);
            Scene::guarded(raw, "onActivate", [&] { raw->onActivate(); });
        }
    }
    return *raw;
}

}  // namespace tc
