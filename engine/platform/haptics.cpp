/*
 * Turns a pattern number into a rumble on the first haptic device. Play records each request
 * before it tests anything, so the counters show what was asked for, not what was felt. The device
 * is opened by the first request that is in range and not headless.
 */
#include "engine/platform/haptics.h"

#include "engine/core/log.h"
#include "engine/platform/sdl_api.h"

#include <string>

namespace engine {
namespace {

// Starts true, so no device is opened until SetHeadless(false) has been called.
bool g_headless = true;
bool g_tried = false;
SDL_Haptic* g_device = nullptr;
int g_last = -1;
int g_count = 0;

// Strength (0..1) and length (ms) of each pattern, from light selection ticks to heavy thuds.
struct Pulse {
    float strength;
    unsigned ms;
};
constexpr Pulse kPulses[9] = {
    {0.25f, 15},  // selection
    {0.5f, 40},   // success
    {0.6f, 60},   // warning
    {0.8f, 90},   // failure
    {0.35f, 20},  // light impact
    {0.55f, 30},  // medium impact
    {0.85f, 45},  // heavy impact
    {1.0f, 25},   // rigid impact
    {0.3f, 35},   // soft impact
};

void OpenDevice() {
    // Set before the attempt, so a failed open is not tried again at each pulse.
    g_tried = true;
    std::string error;
    if (!LoadSdl(&error)) {
        Log::Warning("haptics: none: {}", error);
        return;
    }
    if (g_sdl.InitSubSystem(SDL_INIT_HAPTIC) != 0) return;
    if (g_sdl.NumHaptics() <= 0) return;
    g_device = g_sdl.HapticOpen(0);
    // A device that cannot rumble is closed and nulled, so Play's null test covers this case too.
    if (g_device && g_sdl.HapticRumbleInit(g_device) != 0) {
        g_sdl.HapticClose(g_device);
        g_device = nullptr;
    }
    if (g_device) Log::Info("haptics: {}", g_sdl.HapticName(0));
}

}  // namespace

void Haptics::Play(int pattern) {
    g_last = pattern;
    ++g_count;
    if (pattern < 0 || pattern >= 9 || g_headless) return;
    if (!g_tried) OpenDevice();
    if (g_device) g_sdl.HapticRumblePlay(g_device, kPulses[pattern].strength, kPulses[pattern].ms);
}

void Haptics::SetHeadless(bool headless) {
    g_headless = headless;
}
int Haptics::LastPattern() {
    return g_last;
}
int Haptics::PlayCount() {
    return g_count;
}
void Haptics::ResetCounters() {
    g_last = -1;
    g_count = 0;
}

}  // namespace engine
