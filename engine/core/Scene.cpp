/*
 * Runs the life of one scene: it owns the objects, queues destroys, starts components and walks
 * the per-callback lists. SceneObject decides when a component becomes active and reports it
 * through componentActivated; the component then waits in pendingStart_ until runPendingStarts
 * moves it into the frame, physics, after-frame and GUI lists. Callbacks can change these
 * structures while they are being walked, so the code uses indices, snapshots and emptied entries
 * instead of erasing in place. Component callbacks go through guarded, so one exception does not
 * stop the rest. Tag lookups use an index that is sorted only when a query finds it out of date.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/routines/Routine.h"
#include "engine/core/Registry.h"

namespace tc {

Scene::Scene(std::string name, int buildIndex)
    : name_(std::move(name)), buildIndex_(buildIndex), routines_(std::make_unique<RoutineScheduler>()) {}

// Does nothing further when the scene was already closed, because close() runs once.
Scene::~Scene() { close(); }

SceneObject& Scene::createObject(const std::string& name, SceneObject* parent) {
    // Objects are held by unique_ptr, so references to them survive growth of this vector.
    objects_.push_back(std::make_unique<SceneObject>(*this, name));
    SceneObject& o = *objects_.back();
    if (parent) {
        o.parent_ = parent;
        parent->children_.push_back(&o);
    } else {
        roots_.push_back(&o);
    }
    // The object has no components yet, so this only marks it active; components attached later
    // are then created and activated at once by attach. Before start() nothing is activated here.
    if (live_ && (!parent || parent->activeInScene())) o.activateTree();
    return o;
}

// For "/Car/Wheel" start is 1 and slash is 4, so the root name is "Car" and "Wheel" goes to
// SceneObject::find. Several roots may share a name: when one lacks the rest of the path, the next
// is tried. Inactive objects are found too.
SceneObject* Scene::findByPath(const std::string& path) const {
    size_t start = (!path.empty() && path[0] == '/') ? 1 : 0;
    size_t slash = path.find('/', start);
    std::string rootName = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    for (SceneObject* r : roots_) {
        if (r->name() != rootName || r->destroyed()) continue;
        if (slash == std::string::npos) return r;
        if (SceneObject* found = r->find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

// The tag index keeps objects in the order they got the tag; answers come in
// hierarchy order, which only needs the few tagged objects' positions.
std::vector<size_t> Scene::hierarchyPosition(const SceneObject& o) const {
    std::vector<size_t> pos;
    for (const SceneObject* cur = &o; cur; cur = cur->parent_) {
        const auto& sib = cur->parent_ ? cur->parent_->children_ : roots_;
        pos.push_back(size_t(std::find(sib.begin(), sib.end(), cur) - sib.begin()));
    }
    std::reverse(pos.begin(), pos.end());
    return pos;
}

const std::vector<SceneObject*>* Scene::taggedInOrder(const std::string& tag) const {
    auto it = tagIndex_.find(tag);
    if (it == tagIndex_.end()) return nullptr;
    // A tag without an entry gets 0 here, and hierarchyVersion_ starts at 1, so a new or erased
    // entry forces a sort.
    uint64_t& sortedAt = tagSortedAt_[tag];
    if (sortedAt != hierarchyVersion_) {
        std::vector<std::pair<std::vector<size_t>, SceneObject*>> keyed;
        keyed.reserve(it->second.size());
        // Positions are computed once per object, since each costs a search through the siblings
        // at every level; the sort then compares only the keys.
        for (SceneObject* o : it->second) keyed.emplace_back(hierarchyPosition(*o), o);
        std::sort(keyed.begin(), keyed.end(), [](auto& a, auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < keyed.size(); ++i) it->second[i] = keyed[i].second;
        sortedAt = hierarchyVersion_;
    }
    return &it->second;
}

SceneObject* Scene::findWithTag(const std::string& tag) const {
    if (const auto* tagged = taggedInOrder(tag))
        for (SceneObject* o : *tagged)
            if (o->activeInScene() && !o->destroyed()) return o;
    return nullptr;
}

const std::vector<SceneObject*>& Scene::taggedObjects(const std::string& tag) const {
    // Static, because the caller receives a reference that must outlive this call.
    static const std::vector<SceneObject*> none;
    const auto* tagged = taggedInOrder(tag);
    return tagged ? *tagged : none;
}

std::vector<SceneObject*> Scene::findAllWithTag(const std::string& tag) const {
    std::vector<SceneObject*> out;
    if (const auto* tagged = taggedInOrder(tag)) {
        // One allocation for the list (a HUD asks for its tags every frame).
        out.reserve(tagged->size());
        for (SceneObject* o : *tagged)
            if (o->activeInScene() && !o->destroyed()) out.push_back(o);
    }
    return out;
}

void Scene::collect(SceneObject& o, std::vector<SceneObject*>& out) const {
    out.push_back(&o);
    for (SceneObject* ch : o.children_) collect(*ch, out);
}

std::vector<SceneObject*> Scene::allObjects() const {
    std::vector<SceneObject*> out;
    out.reserve(objects_.size());
    for (SceneObject* r : roots_) collect(*r, out);
    return out;
}

void Scene::destroy(SceneObject& o) { destroyObjects_.emplace_back(&o); }

void Scene::destroy(Component& c) { destroyComponents_.emplace_back(&c); }

// Components go before objects in each round. At most 64 rounds run, so callbacks that keep
// queueing destroys cannot hang the frame; what is left stays queued for the next call.
void Scene::flushDestroys() {
    // Destroy callbacks may queue more destroys; run until the queues are empty.
    for (int guard = 0; guard < 64 && (!destroyObjects_.empty() || !destroyComponents_.empty()); ++guard) {
        // The batch is taken out first, because callbacks below may append to the member queue
        // while this loop runs.
        auto comps = std::move(destroyComponents_);
        destroyComponents_.clear();
        for (auto& ref : comps) {
            Component* c = ref.get();
            // An entry queued twice, or whose component went with its object, is skipped here.
            if (!c || c->destroyed_) continue;
            SceneObject& owner = c->object();
            if (c->running_) {
                // Cleared before the callback, so code reached from onDeactivate no longer sees
                // the component as running.
                c->running_ = false;
                componentDeactivated(*c);
                guarded(c, "onDeactivate", [&] { c->onDeactivate(); });
            }
            c->destroyed_ = true;
            // componentDeactivated already stopped the routines of a running component; this also
            // catches those begun in onDeactivate.
            routines_->stopOwner(*c);
            if (c->created_) guarded(c, "onDestroy", [&] { c->onDestroy(); });
            // The listener list holds plain pointers, so the entry must leave before the component
            // is freed below, and the combined bits are then rebuilt.
            auto& heard = owner.listeners_;
            heard.erase(std::remove(heard.begin(), heard.end(), c), heard.end());
            owner.listenersChanged();
            auto& list = owner.components_;
            list.erase(std::remove_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; }), list.end());
        }
        auto objs = std::move(destroyObjects_);
        destroyObjects_.clear();
        for (auto& ref : objs)
            if (SceneObject* o = ref.get(); o && !o->destroyed_) destroyNow(*o);
    }
}

void Scene::destroyNow(SceneObject& o) {
    // Deactivate first so leave events and onDeactivate run while everything exists.
    if (o.activeInScene_) o.deactivateTree();
    std::vector<SceneObject*> subtree;
    collect(o, subtree);
    // The whole subtree is marked before the first onDestroy, so callbacks see every part of it as
    // destroyed, whichever runs first.
    for (SceneObject* s : subtree) {
        s->destroyed_ = true;
        for (auto& c : s->components_) {
            c->destroyed_ = true;
            routines_->stopOwner(*c);
        }
    }
    // onDestroy may add components or children: walk a snapshot, then take in what
    // was added so nothing is left pointing at a freed parent.
    std::vector<Component*> created;
    for (SceneObject* s : subtree)
        for (auto& c : s->components_)
            if (c->created_) created.push_back(c.get());
    for (Component* c : created) guarded(c, "onDestroy", [&] { c->onDestroy(); });
    subtree.clear();
    collect(o, subtree);
    for (SceneObject* s : subtree) {
        s->destroyed_ = true;
        for (auto& c : s->components_) {
            c->destroyed_ = true;
            routines_->stopOwner(*c);
        }
    }
    if (o.parent_) {
        auto& sib = o.parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &o), sib.end());
        o.parent_ = nullptr;
        o.transform_.parentChanged();
    } else {
        rootRemoved(o);
    }
    // Raises taggingVersion() so that holders of a taggedObjects() result know to drop it before
    // the objects are freed. The hierarchy version can stay, as removal keeps the order of the
    // remaining objects.
    ++tagChanges_;
    for (SceneObject* s : subtree) {
        if (s->tag_ == "Untagged") continue;
        auto& tagged = tagIndex_[s->tag_];
        tagged.erase(std::remove(tagged.begin(), tagged.end(), s), tagged.end());
    }
    // Free in reverse so children go before parents.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        SceneObject* s = *it;
        auto pos = std::find_if(objects_.begin(), objects_.end(), [&](auto& p) { return p.get() == s; });
        if (pos != objects_.end()) objects_.erase(pos);
    }
}

void Scene::start() {
    if (live_) return;
    // Set before the walk, so that objects and components added by onCreate are activated as they
    // are added. The copy of the roots is needed because such callbacks may change roots_.
    live_ = true;
    std::vector<SceneObject*> rs = roots_;
    for (SceneObject* r : rs) r->activateTree();
}

void Scene::close() {
    if (closing_) return;
    // Never reset: from here on activateTree refuses to run and componentDeactivated leaves the
    // lists alone.
    closing_ = true;
    for (SceneSystem* s : systemOrder_) s->sceneClosing();
    // Stop routines first: their frames hold pointers to their owners.
    routines_->clear();
    std::vector<SceneObject*> rs = roots_;
    for (SceneObject* r : rs)
        if (r->activeInScene_) r->deactivateTree();
    // One walk marks everything destroyed and lists what was created (a walk over a
    // thousand cars' objects reads memory the cache no longer holds), before any onDestroy.
    std::vector<Component*> created;
    for (auto& o : objects_) {
        o->destroyed_ = true;
        for (auto& c : o->components_) {
            c->destroyed_ = true;
            if (c->created_) created.push_back(c.get());
        }
    }
    // Runs only for components that had onCreate, and objects_ still owns everything, so a
    // callback can reach other objects.
    for (Component* c : created) guarded(c, "onDestroy", [&] { c->onDestroy(); });
    // Callbacks since the first clear may have started routines; these must go before their owners
    // are freed.
    routines_->clear();
    pendingStart_.clear();
    frameList_.clear();
    physicsList_.clear();
    afterFrameList_.clear();
    guiList_.clear();
    roots_.clear();
    tagIndex_.clear();
    tagSortedAt_.clear();
    objects_.clear();
    // Holds plain pointers into systems_, so it is emptied before the systems are freed.
    systemOrder_.clear();
    systems_.clear();
    live_ = false;
}

void Scene::reportFailure(const Component* c, const char* callback, const std::string& what) {
    Log::write((c ? c->describe() : std::string("?")) + "." + callback + ": " + what);
}

// Adds the component to, or empties its entry in, each list whose callback bit is set. Removal
// writes null instead of erasing because runList may be walking the same list by index.
void Scene::listFor(Component& c, bool add) {
    unsigned bits = c.callbacks_;
    auto update = [&](std::vector<Component*>& list, unsigned bit) {
        if (!(bits & bit)) return;
        if (add) {
            list.push_back(&c);
        } else {
            for (auto& r : list)
                if (r == &c) r = nullptr;
        }
    };
    update(frameList_, kOnFrame);
    update(physicsList_, kOnPhysicsStep);
    update(afterFrameList_, kOnAfterFrame);
    update(guiList_, kOnGui);
}

void Scene::componentActivated(Component& c) {
    if (const TypeInfo* t = c.typeInfo() ? c.typeInfo() : Registry::findByInstance(c)) {
        c.type_ = t;
        c.callbacks_ = t->callbacks;
    }
    // A component that has already started goes straight back into its lists; a new one waits for
    // onStart first. Thus no per-frame callback comes before onStart.
    if (!c.started_)
        pendingStart_.push_back(&c);
    else
        listFor(c, true);
}

void Scene::componentDeactivated(Component& c) {
    routines_->stopOwner(c);
    // A closing scene drops its lists whole at the end: emptying each component's
    // entries one by one would walk the lists once per component.
    if (closing_) return;
    if (!c.started_) {
        // Emptied, not erased: runPendingStarts may be walking the list by index.
        std::replace(pendingStart_.begin(), pendingStart_.end(), &c, static_cast<Component*>(nullptr));
        return;
    }
    listFor(c, false);
}

void Scene::runPendingStarts() {
    // Starts may activate more components; those start in this pass too.
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i];
        if (!c || c->destroyed_ || !c->running_ || c->started_) continue;
        // Set before onStart, so a component that turns itself off inside it is removed from the
        // frame lists, not from pendingStart_.
        c->started_ = true;
        // Listed before onStart, so that an onStart which turns it off and on again
        // leaves it listed once.
        listFor(*c, true);
        guarded(c, "onStart", [&] { c->onStart(); });
    }
    pendingStart_.clear();
}

namespace {
template <class F>
void runList(std::vector<Component*>& list, const char* name, F&& call) {
    // The length is fixed up front: components added during the walk wait for the next one. An
    // entry emptied after its turn stays as null until a later walk meets it and compacts the
    // list.
    size_t n = list.size();
    bool holes = false;
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!c || !c->activeAndEnabled()) {
            holes = true;
            continue;
        }
        Scene::guarded(c, name, [&] { call(*c); });
    }
    if (holes)
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const Component* r) { return !r || !r->activeAndEnabled(); }),
                   list.end());
}
}  // namespace

void Scene::runFrame() {
    runList(frameList_, "onFrame", [](Component& c) { c.onFrame(); });
}

void Scene::runPhysicsStep(float dt) {
    runList(physicsList_, "onPhysicsStep", [](Component& c) { c.onPhysicsStep(); });
    // Walked by index because a step may create another system through system<T>(), which appends
    // here; that system is then stepped in this same pass.
    for (size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->physicsStep(dt);
}

void Scene::runAfterFrame() {
    runList(afterFrameList_, "onAfterFrame", [](Component& c) { c.onAfterFrame(); });
}

void Scene::runGui(void (*beforeEach)()) {
    runList(guiList_, "onGui", [beforeEach](Component& c) {
        // Runs inside the guard, so an exception from it is logged against this component and
        // skips its onGui.
        if (beforeEach) beforeEach();
        c.onGui();
    });
}

namespace {
Scene* (*g_activeSource)() = nullptr;
}

Scene* Scene::active() { return g_activeSource ? g_activeSource() : nullptr; }

void Scene::setActiveSource(Scene* (*source)()) { g_activeSource = source; }

// The default tag is not indexed: nearly every object has it and nothing looks it up.
static const char* const kUntagged = "Untagged";

// Expects the new tag to be set on the object already. Only the new tag's list needs sorting
// again, because the object is appended there; erasing from the old list keeps its order.
void Scene::tagChanged(SceneObject& o, const std::string& oldTag) {
    ++tagChanges_;
    if (oldTag != kUntagged) {
        auto& old = tagIndex_[oldTag];
        old.erase(std::remove(old.begin(), old.end(), &o), old.end());
    }
    if (o.tag() != kUntagged) {
        tagIndex_[o.tag()].push_back(&o);
        tagSortedAt_.erase(o.tag());
    }
}

void Scene::rootAdded(SceneObject& o) { roots_.push_back(&o); }

void Scene::rootRemoved(SceneObject& o) { roots_.erase(std::remove(roots_.begin(), roots_.end(), &o), roots_.end()); }

}  // namespace tc
