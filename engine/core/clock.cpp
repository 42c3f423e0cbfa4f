/*
 * Keeps one process-wide offset: SetNow derives it, Now adds it to the system clock and Reset puts
 * it back to zero.
 */
#include "engine/core/clock.h"

namespace engine {
namespace {

std::chrono::system_clock::duration g_offset{0};

}  // namespace

Clock::TimePoint Clock::Now() {
    return std::chrono::system_clock::now() + g_offset;
}

void Clock::SetNow(TimePoint moment) {
    g_offset = moment - std::chrono::system_clock::now();
}

void Clock::Reset() {
    g_offset = std::chrono::system_clock::duration{0};
}

}  // namespace engine
