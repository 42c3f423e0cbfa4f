#pragma once
// A countdown in game seconds (slowed by the time scale), driven by the MonoUpdator.
// It reports the seconds left every frame and completes once when they reach zero.
//
//     _timer = std::make_unique<Timer>();
//     _timer->OnComplete([this] { Charged(); }).OnUpdate([this](float left) { Fill(left); });
//     _timer->PlayTimer(5.0f);

#include <cstdint>
#include <functional>
#include <vector>

namespace fletch {

class Timer {
public:
    Timer() = default;
    explicit Timer(float time) { PlayTimer(time); }
    ~Timer() { StopTimer(); }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Sets the seconds left; subscribes once if not already playing.
    void PlayTimer(float time);
    // Unsubscribes; the seconds left are kept.
    void StopTimer();
    bool IsPlayed() const { return _isPlayed; }

    // Subscribers stay for the timer's life and fire again on every later play.
    Timer& OnComplete(std::function<void()> fn) {
        _onComplete.push_back(std::move(fn));
        return *this;
    }
    Timer& OnUpdate(std::function<void(float)> fn) {
        _onUpdate.push_back(std::move(fn));
        return *this;
    }

    float Time = 0;  // seconds left

private:
    void Step();
    std::vector<std::function<void()>> _onComplete;
    std::vector<std::function<void(float)>> _onUpdate;
    bool _isPlayed = false;
    uint32_t _subscription = 0;
};

}  // namespace fletch
