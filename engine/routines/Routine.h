#pragma once
// Timed routines: C++20 coroutines owned by a component.
//
//   Routine LevelsArchitecture::simplestart() {
//       co_await wait(2);      // scaled seconds
//       ...
//       co_await nextFrame();  // a later frame
//   }
//
// A member routine of a component registers itself with its owner's scene when
// called and runs eagerly up to its first wait. Frames resume in step 6 of the frame
// once their scaled wait has elapsed (time is sampled once per frame), and end when the
// owner is destroyed or stops being active. An exception inside a routine is logged and
// ends that routine only.
//
// Rules: no reference parameters and no capturing lambdas as routines (they dangle
// after the first wait). A free routine takes its owner as the first parameter.
#include <concepts>
#if __has_include(<coroutine>)
#include <coroutine>
#else
// The web toolchain's C++ library still keeps the coroutine types under their
// pre-standard names; the compiler finds them through these.
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace tc {

class RoutineScheduler;

class Routine {
public:
    struct promise_type {
        Component* owner = nullptr;
        double wakeTime = 0;
        uint64_t wakeFrame = 0;
        bool running = true;
        bool cancelled = false;
        bool done = false;
        bool registered = false;

        template <class Self, class... A>
            requires std::derived_from<std::remove_cvref_t<Self>, Component>
        explicit promise_type(Self& self, A&&...) : owner(&self) {}
        template <class Self, class... A>
            requires std::derived_from<std::remove_cvref_t<Self>, Component>
        explicit promise_type(Self* self, A&&...) : owner(self) {}
        promise_type() = default;

        bool startNow = true;  // false: the owner cannot run routines; never resumed

        Routine get_return_object();
        struct InitialAwaiter {
            bool ready;
            bool await_ready() const noexcept { return ready; }
            void await_suspend(std::coroutine_handle<promise_type>) const noexcept {}
            void await_resume() const noexcept {}
        };
        InitialAwaiter initial_suspend() noexcept { return {startNow}; }
        struct FinalAwaiter {
            promise_type* p;
            bool await_ready() noexcept { return false; }
            void await_suspend(std::coroutine_handle<promise_type>) noexcept {
                p->done = true;
                p->running = false;
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {this}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h, bool owning) : handle_(h), owning_(owning) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_), owning_(o.owning_) {
        o.handle_ = {};
        o.owning_ = false;
    }
    Routine& operator=(Routine&& o) noexcept;
    ~Routine();

    // Hands an unowned routine (a free function without an owner) to a component.
    Handle release() {
        owning_ = false;
        return handle_;
    }
    bool owning() const { return owning_; }

private:
    Handle handle_{};
    bool owning_ = false;
};

// The decimal value a float was written as (0.4f -> 0.4): waits written in floats
// then end in the frame their time is reached, not one frame late.
double secondsFromFloat(float seconds);

// Awaitable: resume after this many scaled seconds, never in the same frame.
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
inline WaitSeconds wait(double seconds) { return WaitSeconds{seconds}; }
inline WaitSeconds wait(float seconds) { return WaitSeconds{secondsFromFloat(seconds)}; }
inline WaitSeconds wait(int seconds) { return WaitSeconds{double(seconds)}; }  // wait(0) beats ::wait(int*)
inline WaitSeconds nextFrame() { return WaitSeconds{0}; }

// The frames of one scene's routines and delayed calls.
class RoutineScheduler {
public:
    ~RoutineScheduler();
    void add(Routine::Handle h);
    void adopt(Component& owner, Routine&& r);
    void callLater(Component& owner, std::string method, double delay);
    // Step 6 of the frame: resume what is due.
    void tick();
    void stopOwner(const Component& owner);
    void clear();
    size_t countFor(const Component& owner) const;
    size_t size() const;

private:
    struct Entry {
        Routine::Handle h;
        Component* owner;
        AliveWeak alive;
    };
    struct Delayed {
        Component* owner;
        AliveWeak alive;
        std::string method;
        double due;
        uint64_t frame;
        bool cancelled = false;
    };
    void destroyEntry(Entry& e);
    std::vector<Entry> entries_;
    std::vector<Delayed> delayed_;
    bool ticking_ = false;
};

}  // namespace tc
