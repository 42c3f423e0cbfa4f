#pragma once
// Routines across frames: C++20 coroutines owned by a behaviour.
//
//   Routine Blink(Renderer* r) {
//       for (;;) {
//           r->SetVisible(!r->Visible());
//           co_await WaitForSeconds{0.5f};
//       }
//   }
//   StartRoutine(Blink(renderer));
//
// A routine runs at once up to its first wait. Waits resume in the routines phase of a
// frame (after the updates), except WaitForEndOfFrame, which resumes after the late
// updates. Awaiting another Routine runs it to completion first.

#include <coroutine>
#include <cstdint>
#include <functional>

namespace engine {

class Behaviour;

struct WaitForFrame {};          // the next frame
struct WaitForEndOfFrame {};     // the end of this frame
struct WaitForSeconds {          // game seconds (stops while the time scale is 0)
    float seconds;
};
struct WaitForRealSeconds {      // unscaled seconds
    float seconds;
};
struct WaitUntil {               // checked once per frame, in the routines phase
    std::function<bool()> condition;
};
struct WaitWhile {
    std::function<bool()> condition;
};

enum class WaitKind : uint8_t { None, Frame, EndOfFrame, GameTime, RealTime, Until, While, Child };

class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double until = 0;  // end time for the timed waits
        std::function<bool()> condition;
        std::coroutine_handle<promise_type> child;   // routine awaited by this one
        std::coroutine_handle<promise_type> parent;  // routine that awaits this one
        bool done = false;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept {
            done = true;
            return {};
        }
        void return_void() {}
        void unhandled_exception();

        std::suspend_always await_transform(WaitForFrame);
        std::suspend_always await_transform(WaitForEndOfFrame);
        std::suspend_always await_transform(WaitForSeconds w);
        std::suspend_always await_transform(WaitForRealSeconds w);
        std::suspend_always await_transform(WaitUntil w);
        std::suspend_always await_transform(WaitWhile w);
        std::suspend_always await_transform(Routine&& child);
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : _h(h) {}
    Routine(Routine&& o) noexcept : _h(o._h) { o._h = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    // Hands the coroutine over to the scheduler.
    Handle Release() {
        Handle h = _h;
        _h = {};
        return h;
    }

private:
    Handle _h;
};

// Names one running routine; stays safe to use after it ended.
struct RoutineHandle {
    uint32_t id = 0;
    bool IsValid() const { return id != 0; }
};

}  // namespace engine
