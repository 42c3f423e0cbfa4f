#pragma once
// Timed progress for the blend-tree controller: a progress value that runs from 0 to 1 over
// a number of seconds of game time or real time, reporting every frame, and completes once.
// A timer without an update callback is a delayed call. Ticked by an engine system in the
// frame's PostRoutines phase (where tweens run), so values set here reach the animator in
// the same frame.
//
//   ParamTweenHandle h = ParamTweens::Start(0.4f, unscaled, [](float p) { ... }, onDone);
//   h.Kill();   // stops it without completing

#include <functional>
#include <memory>

namespace fletch {

namespace detail {
struct ParamTween;
}

class ParamTweenHandle {
public:
    ParamTweenHandle() = default;
    explicit ParamTweenHandle(std::weak_ptr<detail::ParamTween> t) : _tween(std::move(t)) {}
    // Stops the tween without its completion; nothing when it already ended.
    void Kill();
    bool IsActive() const;

private:
    std::weak_ptr<detail::ParamTween> _tween;
};

class ParamTweens {
public:
    // `seconds` <= 0 completes on the next tick. `onUpdate` gets the linear progress 0..1.
    // Without a current engine nothing runs and the handle is inactive.
    static ParamTweenHandle Start(float seconds, bool unscaledTime,
                                  std::function<void(float)> onUpdate,
                                  std::function<void()> onComplete);
    // Timers running in the current engine.
    static size_t ActiveCount();
};

// In-out sine easing of a 0..1 progress.
float EaseInOutSine(float t);
// Out-quad easing, the tweening facility's default ease.
float EaseOutQuad(float t);

}  // namespace fletch
