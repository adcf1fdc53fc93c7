#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace tc {

class RoutineScheduler;

// A per-scene service (the physics world, the renderer's scene data ...) created on
// first use and destroyed with the scene. The engine calls the hooks at their places
// in the frame.
class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    // Inside one physics step, after the components' onPhysicsStep: advance by dt and
    // deliver the events buffered during the step.
    virtual void physicsStep(float) {}
    // Before the scene's objects are destroyed (scene unload).
    virtual void sceneClosing() {}
};

// Owns the scene objects of one loaded scene, their per-frame lists, their timed
// routines and the per-scene systems.
class Scene {
public:
    explicit Scene(std::string name, int buildIndex = -1);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    std::string sourceFile;  // the scene file it was loaded from, if any

    SceneObject& createObject(const std::string& name, SceneObject* parent = nullptr);
    const std::vector<SceneObject*>& roots() const { return roots_; }
    // Absolute path "/Root/Child" (or "Root/Child"); nullptr when absent.
    SceneObject* findByPath(const std::string& path) const;
    // First active object with the tag, in hierarchy order; nullptr when none.
    SceneObject* findWithTag(const std::string& tag) const;
    // Every active object with the tag, in hierarchy order, without scanning the scene.
    std::vector<SceneObject*> findAllWithTag(const std::string& tag) const;
    // Every object with the tag, inactive ones and those waiting to be destroyed
    // included, in hierarchy order. Valid until the next change of taggingVersion().
    const std::vector<SceneObject*>& taggedObjects(const std::string& tag) const;
    // Changes whenever an object takes or leaves a tag, is destroyed or moves to
    // another parent: who keeps what taggedObjects() gave can tell it is still true.
    uint64_t taggingVersion() const { return hierarchyVersion_ + tagChanges_; }
    // Every object in hierarchy order (depth first, parents first).
    std::vector<SceneObject*> allObjects() const;
    size_t objectCount() const { return objects_.size(); }

    // Deferred to the end of the frame; references turn empty then.
    void destroy(SceneObject& o);
    void destroy(Component& c);
    void flushDestroys();

    // Makes a freshly built scene live: onCreate / onActivate for every active object
    // in hierarchy order. onStart follows at the beginning of the next frame.
    void start();
    bool live() const { return live_; }
    // True once close() has begun: nothing activates any more.
    bool closing() const { return closing_; }
    // Destroys everything (onDestroy for every component); the scene is then empty.
    void close();

    // Frame parts, called by the engine in the documented order.
    void runPendingStarts();
    void runFrame();
    void runPhysicsStep(float dt);
    void runAfterFrame();
    // beforeEach runs before every onGui (the GUI layer resets its state there).
    void runGui(void (*beforeEach)() = nullptr);

    RoutineScheduler& routines() { return *routines_; }

    template <class T>
    T& system() {
        auto it = systems_.find(typeid(T));
        if (it == systems_.end()) {
            auto sys = std::make_unique<T>(*this);
            T& ref = *sys;
            systemOrder_.push_back(sys.get());
            systems_.emplace(typeid(T), std::move(sys));
            return ref;
        }
        return static_cast<T&>(*it->second);
    }
    template <class T>
    T* findSystem() const {
        auto it = systems_.find(typeid(T));
        return it == systems_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // The scene the running top loop plays (nullptr when there is none). The loop
    // (engine/runtime) names where it comes from; the layers below ask here.
    static Scene* active();
    static void setActiveSource(Scene* (*source)());

    // Runs f for component c, containing any exception: one log line naming the
    // object path, the component type and the callback, then the frame goes on.
    template <class F>
    static bool guarded(const Component* c, const char* callback, F&& f) {
        try {
            f();
            return true;
        } catch (const std::exception& e) {
            reportFailure(c, callback, e.what());
        } catch (...) {
            reportFailure(c, callback, "unknown exception");
        }
        return false;
    }
    static void reportFailure(const Component* c, const char* callback, const std::string& what);

    // Bookkeeping used by SceneObject / Component.
    void componentActivated(Component& c);
    void componentDeactivated(Component& c);
    void tagChanged(SceneObject& o, const std::string& oldTag);
    void rootAdded(SceneObject& o);
    void rootRemoved(SceneObject& o);
    // An object moved to another parent: tagged objects may be in a new order.
    void hierarchyChanged() { ++hierarchyVersion_; }
    // Changes with every change of a parent (or of the roots), so that who keeps
    // something per object can tell when it has to look at the parents again.
    uint64_t hierarchyVersion() const { return hierarchyVersion_; }

private:
    void destroyNow(SceneObject& o);
    void collect(SceneObject& o, std::vector<SceneObject*>& out) const;
    std::vector<size_t> hierarchyPosition(const SceneObject& o) const;
    // The tag's objects, put in hierarchy order again only after the hierarchy or
    // the tag's membership changed, so steady lookups cost the tagged objects only.
    const std::vector<SceneObject*>* taggedInOrder(const std::string& tag) const;
    void listFor(Component& c, bool add);

    std::string name_;
    int buildIndex_;
    bool live_ = false;
    bool closing_ = false;
    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<SceneObject*> roots_;
    mutable std::unordered_map<std::string, std::vector<SceneObject*>> tagIndex_;
    mutable std::unordered_map<std::string, uint64_t> tagSortedAt_;
    uint64_t hierarchyVersion_ = 1;
    uint64_t tagChanges_ = 0;
    std::vector<Component*> pendingStart_;
    // Plain pointers: a component leaves these (its entry emptied) when it stops
    // being active and enabled, which it always does before it is freed; the walks
    // touch only the list and the components.
    std::vector<Component*> frameList_, physicsList_, afterFrameList_, guiList_;
    std::vector<Ref<SceneObject>> destroyObjects_;
    std::vector<Ref<Component>> destroyComponents_;
    std::unique_ptr<RoutineScheduler> routines_;
    std::map<std::type_index, std::unique_ptr<SceneSystem>> systems_;
    std::vector<SceneSystem*> systemOrder_;
};

}  // namespace tc
