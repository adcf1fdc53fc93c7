#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace tc {

class Scene;

// A node of the scene: name, tag, own active flag, parent and ordered children, a
// transform and components. Active in the scene when it and every parent are active.
class SceneObject {
public:
    SceneObject(Scene& scene, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(const std::string& t);
    bool compareTag(const std::string& t) const { return tag_ == t; }

    // Own flag. Activating calls onCreate / onActivate of the newly active subtree at
    // once, parents first; deactivating calls onDeactivate and stops their routines.
    bool activeSelf() const { return activeSelf_; }
    bool activeInScene() const { return activeInScene_; }
    void setActive(bool on);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene& scene() const { return *scene_; }

    SceneObject* parent() const { return parent_; }
    // Moves this object under newParent (nullptr: a root), keeping its world pose
    // when keepWorld is set.
    void setParent(SceneObject* newParent, bool keepWorld = false);
    size_t childCount() const { return children_.size(); }
    SceneObject* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    const std::vector<SceneObject*>& children() const { return children_; }
    // Child by relative path "a/b/c" (names); nullptr when absent.
    SceneObject* find(const std::string& relativePath) const;
    SceneObject* root();
    // "/Level1/Mission5/Zone0": the names from the root down.
    std::string path() const;
    bool isDescendantOf(const SceneObject* other) const;

    template <class T, class... A>
    T& addComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    Component& addComponent(std::unique_ptr<Component> c) { return attach(std::move(c)); }

    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
        return nullptr;
    }
    // The component a behaviour cannot do without: a missing one throws
    // MissingReference(what), which the engine logs like any empty reference (one line
    // naming the object, the component and the callback) and the frame goes on. `what`
    // names it for that line: "ParkingBar (UIImage)".
    template <class T>
    T& requireComponent(const std::string& what) const {
        if (T* t = getComponent<T>()) return *t;
        throw MissingReference(what);
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
        return out;
    }
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || activeInScene_)
            if (T* t = getComponent<T>()) return t;
        for (SceneObject* ch : children_)
            if (T* t = ch->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    T* getComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parent_)
            if (T* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    Component* getComponentByType(const std::string& typeName) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // The components whose class has trigger or collision callbacks (or is not
    // registered, so might), in the order they were added: the physics events go to
    // these only.
    const std::vector<Component*>& eventListeners() const { return listeners_; }
    // The callback bits of those listeners together (kAllCallbacks for a class that is
    // not registered).
    unsigned listenerCallbacks() const { return listenerBits_; }

    bool destroyed() const { return destroyed_; }
    const AliveToken& aliveToken() const { return alive_; }

private:
    friend class Scene;
    friend class Component;
    Component& attach(std::unique_ptr<Component> c);
    void activateTree();
    void deactivateTree();

    // What the per-frame walks read comes first; the names after the transform.
    Scene* scene_;
    bool activeSelf_ = true;
    bool activeInScene_ = false;
    bool destroyed_ = false;
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<Component*> listeners_;
    unsigned listenerBits_ = 0;
    void listenersChanged();
    Transform transform_;
    AliveToken alive_;
    std::string name_;
    std::string tag_ = "Untagged";
};

// requireComponent on an object that may itself be missing (nullptr): the same throw.
template <class T>
T& requireComponent(const SceneObject* o, const std::string& what) {
    if (!o) throw MissingReference(what);
    return o->requireComponent<T>(what);
}

}  // namespace tc
