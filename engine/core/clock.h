#pragma once
// The wall clock the game reads "now" from. It runs with the system clock, shifted by an
// offset that tests and `--now` set, so a run can start at any moment and dates (the daily
// reward, the rate-us window) behave as they would on that day.

#include <chrono>

namespace engine {

class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    static TimePoint Now();
    // From now on Now() reads `moment`, and runs on from there with real time.
    static void SetNow(TimePoint moment);
    // Back to the system clock.
    static void Reset();
};

}  // namespace engine
