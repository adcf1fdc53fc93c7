/*
 * Runs the coroutines and delayed calls of a scene's components. A new routine passes through
 * get_return_object, which hands its frame to the scheduler of the owner's scene or leaves it with
 * the returned Routine. A wait stores a wake time and a wake frame in the promise, and tick
 * resumes the frame once both are reached. The promise's running, done and cancelled flags are
 * shared by coroutine and scheduler: tick resumes a frame only when none is set and frees it only
 * when it is not running.
 */
#include "engine/routines/Routine.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/Chars.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Registry.h"

namespace tc {
namespace {
// Time is sampled once per frame; this absorbs the rounding of summed frame lengths.
constexpr double kTimeEpsilon = 1e-9;
}

// Goes through text: 0.4f widened directly is about 0.400000006, but written as "0.4" and read
// back it is the double nearest 0.4. Infinities and NaN skip the text.
double secondsFromFloat(float seconds) {
    if (!std::isfinite(seconds)) return double(seconds);
    char buf[32];
    auto res = tc::toChars(buf, buf + sizeof buf, seconds);
    double d = double(seconds);
    tc::fromChars(buf, res.ptr, d);
    return d;
}

Routine Routine::promise_type::get_return_object() {
    Handle h = Handle::from_promise(*this);
    if (owner && !owner->canRunRoutines()) {
        // Suspended before its first statement and freed by the scheduler (or by the
        // returned handle when there is no scene to hand it to).
        startNow = false;
        // running starts out true for the eager first part. This body never starts, so the flag
        // must be cleared or tick would never free the frame.
        running = false;
        cancelled = true;
        Log::write(owner->describe() + ": routine not started: the component is inactive");
        if (!owner->attached()) return Routine(h, true);
    }
    if (owner) {
        owner->scene().routines().add(h);
        registered = true;
        return Routine(h, false);
    }
    return Routine(h, true);
}

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrows the exception in flight to learn its type. The coroutine then goes on to its
        // final suspend, which marks it done.
        throw;
    } catch (const std::exception& e) {
        Scene::reportFailure(owner, "routine", e.what());
    } catch (...) {
        Scene::reportFailure(owner, "routine", "unknown exception");
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (owning_ && handle_) handle_.destroy();
        handle_ = o.handle_;
        owning_ = o.owning_;
        o.handle_ = {};
        o.owning_ = false;
    }
    return *this;
}

Routine::~Routine() {
    if (owning_ && handle_) handle_.destroy();
}

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    // At time 10 in frame 100, a wait of 2 gives wake time 12 and wake frame 101. A negative wait
    // counts as zero.
    p.wakeTime = Time::time() + (seconds > 0 ? seconds : 0);
    p.wakeFrame = Time::frameCount() + 1;
    p.running = false;
}

RoutineScheduler::~RoutineScheduler() { clear(); }

void RoutineScheduler::add(Routine::Handle h) {
    Component* owner = h.promise().owner;
    entries_.push_back({h, owner, owner ? AliveWeak(owner->aliveToken()) : AliveWeak()});
}

void RoutineScheduler::adopt(Component& owner, Routine&& r) {
    // A routine that does not own its frame is already held by a scheduler; a second entry would
    // destroy the frame twice.
    if (!r.owning()) return;
    Routine::Handle h = r.release();
    if (!h) return;
    h.promise().owner = &owner;
    h.promise().registered = true;
    entries_.push_back({h, &owner, AliveWeak(owner.aliveToken())});
}

void RoutineScheduler::callLater(Component& owner, std::string method, double delay) {
    delayed_.push_back({&owner, AliveWeak(owner.aliveToken()), std::move(method),
                        Time::time() + (delay > 0 ? delay : 0), Time::frameCount() + 1});
}

void RoutineScheduler::destroyEntry(Entry& e) {
    if (e.h) e.h.destroy();
    e.h = {};
}

void RoutineScheduler::tick() {
    ticking_ = true;
    double now = Time::time();
    uint64_t frame = Time::frameCount();
    // Routines started during this loop are appended and have already run to their first wait, so
    // they are left for the next tick. Indices are used because appending may move the entries.
    size_t n = entries_.size();
    for (size_t i = 0; i < n && i < entries_.size(); ++i) {
        Routine::Handle h = entries_[i].h;
        if (!h) continue;
        auto& p = h.promise();
        if (p.done || p.cancelled || p.running) continue;
        if (entries_[i].owner && entries_[i].alive.expired()) {
            p.cancelled = true;
            continue;
        }
        if (frame < p.wakeFrame || now + kTimeEpsilon < p.wakeTime) continue;
        p.running = true;
        h.resume();  // exceptions are caught by the promise
    }
    // Delayed calls due now, by registered method name.
    size_t m = delayed_.size();
    for (size_t i = 0; i < m && i < delayed_.size(); ++i) {
        // A copy, because the called method may schedule another call and move the vector while
        // the name is still in use.
        Delayed d = delayed_[i];
        if (d.cancelled || d.alive.expired()) {
            delayed_[i].cancelled = true;
            continue;
        }
        if (frame < d.frame || now + kTimeEpsilon < d.due) continue;
        // Set before the call so it happens once. An owner that is inactive now loses the call; it
        // is not postponed.
        delayed_[i].cancelled = true;
        Component* owner = d.owner;
        if (!owner->activeAndEnabled()) continue;
        Scene::guarded(owner, d.method.c_str(), [&] {
            if (!Registry::invoke(*owner, d.method, nullptr))
                Log::write(owner->describe() + ": unknown method for a delayed call: " + d.method);
        });
    }
    delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(), [](const Delayed& d) { return d.cancelled; }),
                   delayed_.end());
    ticking_ = false;
    // Free finished and cancelled frames that are not on the stack.
    for (auto& e : entries_)
        if (e.h && !e.h.promise().running && (e.h.promise().done || e.h.promise().cancelled)) destroyEntry(e);
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.h; }),
                   entries_.end());
}

// During a tick frames are only marked, since the loop may be using them; the sweep at its end
// frees them. Otherwise suspended frames are destroyed at once and their empty entries go with the
// next tick.
void RoutineScheduler::stopOwner(const Component& owner) {
    for (auto& e : entries_) {
        if (e.owner != &owner || !e.h) continue;
        auto& p = e.h.promise();
        p.cancelled = true;
        // A frame that is running now (it stopped its own owner) is freed after it
        // suspends, by the next tick.
        if (!p.running && !ticking_) destroyEntry(e);
    }
    for (auto& d : delayed_)
        if (d.owner == &owner) d.cancelled = true;
}

void RoutineScheduler::clear() {
    // Destroying a frame may run destructors that start nothing; loop until empty.
    auto entries = std::move(entries_);
    entries_.clear();
    for (auto& e : entries)
        if (e.h) e.h.destroy();
    delayed_.clear();
}

size_t RoutineScheduler::countFor(const Component& owner) const {
    size_t n = 0;
    for (auto& e : entries_)
        if (e.owner == &owner && e.h && !e.h.promise().done && !e.h.promise().cancelled) ++n;
    for (auto& d : delayed_)
        if (d.owner == &owner && !d.cancelled) ++n;
    return n;
}

size_t RoutineScheduler::size() const { return entries_.size() + delayed_.size(); }

}  // namespace tc
