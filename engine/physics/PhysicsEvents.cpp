/*
 * Turns the contacts of a physics step into trigger and collision callbacks. readManifold reduces
 * Bullet's contact points to contacts between two colliders, collect sorts them and leaves one per
 * pair, and deliverStepEvents compares that list with the previous one, `current`, to find which
 * pairs ended, began or go on. Each event is then delivered to both sides. Callbacks may remove
 * colliders in the middle of this, so endContactsOf raises contactChanges, which tells deliverSide
 * to look records up by id again and recheck the pair.
 */
#include <algorithm>
#include <iterator>
#include <span>

#include "engine/physics/PhysicsWorldImpl.h"

namespace tc {

// Puts contacts in pair order (a, then b), keeping the order of equal pairs: a
// radix sort by bytes of the ids, skipping the bytes all ids share (ids are small),
// so a step's thousand contacts cost a few passes rather than a merge sort's ten.
void sortByPair(std::vector<Contact>& v, std::vector<Contact>& spare) {
    if (v.size() < 2) return;
    // `any` collects bits set in at least one key, `all` those set in every key, so their XOR
    // shows the bits that differ. Keys 0x12 and 0x15 give 0x17 and 0x10, hence 0x07: one pass on
    // the lowest byte is enough.
    uint64_t any = 0, all = ~uint64_t(0);
    auto key = [](const Contact& c) { return (uint64_t(c.a) << 32) | c.b; };
    for (const Contact& c : v) {
        any |= key(c);
        all &= key(c);
    }
    spare.resize(v.size());
    // The lowest byte goes first and each pass keeps the order of equal bytes, so the order made
    // by earlier passes survives the later ones.
    for (int shift = 0; shift < 64; shift += 8) {
        if ((((any ^ all) >> shift) & 0xFF) == 0) continue;  // the same byte in every key
        // Counts are stored one place up, so the running sum turns start[d] into the first slot
        // for byte d. Bytes 2, 0, 2 give start[0] = 0 and start[2] = 1: the 0 goes to slot 0, the
        // 2s to slots 1 and 2.
        size_t start[257] = {};
        for (const Contact& c : v) ++start[((key(c) >> shift) & 0xFF) + 1];
        for (int d = 0; d < 256; ++d) start[d + 1] += start[d];
        for (const Contact& c : v) spare[start[(key(c) >> shift) & 0xFF]++] = c;
        // After the swap the result is in v again, whether the number of passes is odd or even.
        v.swap(spare);
    }
}

ColliderRecord* PhysicsWorld::Impl::colliderAt(const btCollisionObject* o, int index) const {
    // The user index says which record type the user pointer holds, so it must be checked before
    // the cast.
    switch (RecordKind(o->getUserIndex())) {
        case RecordKind::Body: {
            auto* b = static_cast<BodyRecord*>(o->getUserPointer());
            // With a single solid the index is not consulted; with more it selects the solid, and
            // one out of range gives nullptr, which readManifold skips.
            if (b->solids.size() == 1) return b->solids[0];
            if (index >= 0 && size_t(index) < b->solids.size()) return b->solids[size_t(index)];
            return nullptr;
        }
        case RecordKind::Collider: return static_cast<ColliderRecord*>(o->getUserPointer());
    }
    return nullptr;
}

void PhysicsWorld::Impl::readManifold(const btPersistentManifold& m, std::vector<Contact>& out) const {
    const btCollisionObject* o0 = m.getBody0();
    const btCollisionObject* o1 = m.getBody1();
    // One side without contact response makes every contact of this manifold a trigger contact.
    bool trigger = !o0->hasContactResponse() || !o1->hasContactResponse();
    // A manifold's points (at most four) mostly belong to one pair: the deepest
    // of each pair is kept here, the first of equal ones as below. Only its
    // point is read whole, and a trigger's not at all (its events carry none).
    struct Best {
        Contact ct;
        const btManifoldPoint* point;
        bool flip;
    };
    Best local[4];
    int locals = 0;
    auto keep = [&](const Best& b) {
        Contact ct = b.ct;
        if (!trigger) {
            ct.point = fromBt(b.point->getPositionWorldOnB());
            Vec3 towardFirst = fromBt(b.point->m_normalWorldOnB);  // from body 1 toward body 0
            ct.normal = b.flip ? -towardFirst : towardFirst;
        }
        out.push_back(ct);
    };
    for (int k = 0; k < m.getNumContacts(); ++k) {
        const btManifoldPoint& p = m.getContactPoint(k);
        if (p.getDistance() > kKeepDistance) continue;
        ColliderRecord* c0 = colliderAt(o0, p.m_index0);
        ColliderRecord* c1 = colliderAt(o1, p.m_index1);
        if (!c0 || !c1 || c0 == c1) continue;
        Best b;
        b.ct.trigger = trigger;
        b.ct.distance = p.getDistance();
        b.point = &p;
        // The smaller id becomes `a`, so a pair has one key whichever way round Bullet lists it.
        // Ids 7 and 3 become a = 3, b = 7, and the normal is reversed with them, so it points
        // toward a's side.
        b.flip = c1->id < c0->id;
        if (b.flip) std::swap(c0, c1);
        b.ct.a = c0->id;
        b.ct.b = c1->id;
        b.ct.ra = c0;
        b.ct.rb = c1;
        int same = 0;
        while (same < locals && !local[same].ct.samePair(b.ct)) ++same;
        if (same == locals) {
            if (locals < 4)
                local[locals++] = b;
            else
                keep(b);
        } else if (b.ct.distance < local[same].ct.distance) {
            local[same] = b;
        }
    }
    for (int k = 0; k < locals; ++k) keep(local[k]);
}

void PhysicsWorld::Impl::collect(std::vector<Contact>& out) {
    out.clear();
    // Takes over the contacts gathered during the step and leaves stepContacts empty for the next
    // one.
    out.swap(stepContacts);
    const auto& ahead = world->predictiveManifolds();
    for (int i = 0; i < ahead.size(); ++i)
        if (ahead[i]->getNumContacts() > 0) readManifold(*ahead[i], out);
    sortByPair(out, sortSpare);
    // `current` is in the same order and has each pair once: one walk along both.
    size_t kept = 0, known = 0;
    for (size_t i = 0; i < out.size();) {
        Contact best = out[i];
        for (++i; i < out.size() && out[i].samePair(best); ++i)
            if (out[i].distance < best.distance) best = out[i];
        while (known < current.size() && current[known] < best) ++known;
        bool isKnown = known < current.size() && current[known].samePair(best);
        // A known pair lasts up to kKeepDistance, while a new one must come closer: to 0 for a
        // trigger, kTouchDistance for a solid. A trigger pair just above 0 is thus kept if it was
        // current but does not begin there, which stops flicker at the boundary.
        btScalar limit = isKnown ? kKeepDistance : (best.trigger ? btScalar(0) : kTouchDistance);
        // `kept` is below `i` here, so writing in place overwrites entries already read.
        if (best.distance <= limit) out[kept++] = best;
    }
    out.resize(kept);
}

bool PhysicsWorld::Impl::isCurrent(const Contact& c) const {
    // The binary search depends on `current` being in pair order; removals must keep that order.
    auto it = std::lower_bound(current.begin(), current.end(), c);
    return it != current.end() && it->samePair(c);
}

ColliderRecord* PhysicsWorld::Impl::find(uint32_t id) const {
    auto it = live.find(id);
    return it == live.end() ? nullptr : it->second;
}

Vec3 PhysicsWorld::Impl::velocityOf(const ColliderRecord* r) const {
    // This is the body's linear velocity, without any part from its spin; a collider with no body
    // in the world counts as at rest.
    if (r->owner && r->owner->inWorld) return fromBt(r->owner->body->getLinearVelocity());
    return {0, 0, 0};
}

void PhysicsWorld::Impl::deliverSide(EventKind kind, uint32_t selfId, uint32_t otherId, const Contact& ct, bool checkCurrent) {
    // The record pointers inside a contact are used while nothing has changed since the events
    // were built. After a change they may point to removed colliders, so the ids are looked up
    // instead.
    const bool fresh = contactChanges == eventsBuiltAt && ct.ra && ct.rb;
    ColliderRecord* self = fresh ? (selfId == ct.a ? ct.ra : ct.rb) : find(selfId);
    ColliderRecord* other = fresh ? (otherId == ct.a ? ct.ra : ct.rb) : find(otherId);
    if (!self || !other) return;
    // The pairs of this step's events are current until something changes them.
    if (checkCurrent && contactChanges != eventsBuiltAt && !isCurrent(ct)) return;
    uint64_t seen = contactChanges;
    SceneObject* objs[2] = {&self->collider->object(), nullptr};
    // The body's host is added when it is a different object, so an object that holds both
    // collider and body is not told twice.
    if (self->owner && self->owner->host != objs[0]) objs[1] = self->owner->host;
    Collision col;
    if (kind == EventKind::Begin || kind == EventKind::End) {
        col.collider = other->collider;
        col.rigidbody = other->owner ? other->owner->rb : nullptr;
        col.object = &other->collider->object();
        col.point = ct.point;
        // The stored normal points toward `a`; reversing it for `b` makes it point toward
        // whichever side receives the callback.
        col.normal = (selfId == ct.a) ? ct.normal : -ct.normal;
        col.relativeVelocity = velocityOf(other) - velocityOf(self);
    }
    for (SceneObject* o : objs) {
        if (!o) continue;
        // A copy: a callback may add or remove components. Most objects have one or
        // two listeners; a thousand cars' events each step need no allocation.
        const std::vector<Component*>& listeners = o->eventListeners();
        Component* few[8];
        std::vector<Component*> many;
        Component* const* comps = few;
        if (listeners.size() <= std::size(few)) {
            std::copy(listeners.begin(), listeners.end(), few);
        } else {
            many = listeners;
            comps = many.data();
        }
        // The span takes its length before the first callback, so it matches the copy even if a
        // callback changes the listener list.
        for (Component* c : std::span(comps, listeners.size())) {
            // A callback may have ended the pair or removed either side.
            if (contactChanges != seen) {
                seen = contactChanges;
                self = find(selfId);
                other = find(otherId);
                if (!self || !other) return;
                if (checkCurrent && !isCurrent(ct)) return;
            }
            // Tested just before the call, since an earlier callback may have switched this
            // component off.
            if (!c->activeAndEnabled()) continue;
            Collider& oc = *other->collider;
            switch (kind) {
                case EventKind::Enter: Scene::guarded(c, "onTriggerEnter", [&] { c->onTriggerEnter(oc); }); break;
                case EventKind::Stay: Scene::guarded(c, "onTriggerStay", [&] { c->onTriggerStay(oc); }); break;
                case EventKind::Leave: Scene::guarded(c, "onTriggerLeave", [&] { c->onTriggerLeave(oc); }); break;
                case EventKind::Begin: Scene::guarded(c, "onCollisionBegin", [&] { c->onCollisionBegin(col); }); break;
                case EventKind::End: Scene::guarded(c, "onCollisionEnd", [&] { c->onCollisionEnd(col); }); break;
            }
        }
    }
}

void PhysicsWorld::Impl::deliver(const PendingEvent& e) {
    // Leave and End are delivered without the check against `current`, because their pair is no
    // longer in it.
    bool ongoing = e.kind == EventKind::Enter || e.kind == EventKind::Stay || e.kind == EventKind::Begin;
    deliverSide(e.kind, e.contact.a, e.contact.b, e.contact, ongoing);
    deliverSide(e.kind, e.contact.b, e.contact.a, e.contact, ongoing);
}

void PhysicsWorld::Impl::deliverStepEvents() {
    collect(now);
    leaves.clear();
    enters.clear();
    stays.clear();
    size_t i = 0, j = 0;
    // Both lists are in pair order, so one walk sorts out every pair. With (1,2), (3,4) before and
    // (1,2), (5,6) now, (3,4) ends, (5,6) begins and (1,2) goes on.
    while (i < current.size() || j < now.size()) {
        if (j == now.size() || (i < current.size() && current[i] < now[j])) {
            leaves.push_back({current[i].trigger ? EventKind::Leave : EventKind::End, current[i]});
            ++i;
        } else if (i == current.size() || now[j] < current[i]) {
            enters.push_back({now[j].trigger ? EventKind::Enter : EventKind::Begin, now[j]});
            // A new trigger pair gets its first Stay in the same step as its Enter.
            if (now[j].trigger) stays.push_back({EventKind::Stay, now[j]});
            ++j;
        } else {
            // A pair that turned from trigger to solid (or back) ends and begins again.
            if (current[i].trigger != now[j].trigger) {
                leaves.push_back({current[i].trigger ? EventKind::Leave : EventKind::End, current[i]});
                enters.push_back({now[j].trigger ? EventKind::Enter : EventKind::Begin, now[j]});
            }
            if (now[j].trigger) stays.push_back({EventKind::Stay, now[j]});
            ++i;
            ++j;
        }
    }
    // Done before any callback runs, so isCurrent and endContactsOf work on this step's pairs.
    current.swap(now);
    eventsBuiltAt = ++contactChanges;
    events.clear();
    events.reserve(leaves.size() + enters.size() + stays.size());
    // Ends go out before beginnings, and stays come last, so a pair that changed kind is closed
    // before it is opened again.
    for (auto* list : {&leaves, &enters, &stays})
        for (auto& e : *list) events.push_back(e);
    for (size_t k = 0; k < events.size(); ++k) {
        if (events[k].done) continue;
        // Set before delivery, so a callback that removes one of the colliders does not make
        // endContactsOf pick this event up again.
        events[k].done = true;
        PendingEvent e = events[k];
        deliver(e);
    }
    events.clear();
}

void PhysicsWorld::Impl::endContactsOf(ColliderRecord& r) {
    std::vector<PendingEvent> ends;
    // Waiting events of this collider are cancelled. A waiting Leave or End is still owed to the
    // other side and is saved here, as its pair has already gone from `current`.
    for (auto& e : events)
        if (!e.done && (e.contact.a == r.id || e.contact.b == r.id)) {
            e.done = true;
            if (e.kind == EventKind::Leave || e.kind == EventKind::End) ends.push_back(e);
        }
    for (const Contact& c : current)
        if (c.a == r.id || c.b == r.id) ends.push_back({c.trigger ? EventKind::Leave : EventKind::End, c});
    // Raised before the callbacks below, so a delivery already under way notices the change at its
    // next listener.
    ++contactChanges;
    // Pairs are erased before anyone is told: a callback that removes the other collider as well
    // then finds no pair to end a second time.
    current.erase(std::remove_if(current.begin(), current.end(),
                                 [&](const Contact& c) { return c.a == r.id || c.b == r.id; }),
                  current.end());
    for (const PendingEvent& e : ends) {
        uint32_t other = e.contact.a == r.id ? e.contact.b : e.contact.a;
        // Just the other side is told. The counter has moved on, so deliverSide finds r by its id:
        // r must still be in `live` here, or the event is dropped.
        deliverSide(e.kind, other, r.id, e.contact, false);
    }
}

}  // namespace tc
