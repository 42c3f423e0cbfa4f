#pragma once
// Haptic pulses through SDL when the machine has a haptic device; otherwise nothing is felt.
// Patterns are numbered like the game's haptic types (0 selection ... 8 soft impact, 9 none).

namespace engine {

class Haptics {
public:
    // Plays one pattern; numbers outside 0..8 play nothing.
    static void Play(int pattern);
    // Headless (tests, --headless): never touches a device, only counts.
    static void SetHeadless(bool headless);
    // The last pattern asked for and how many were asked for (tests, the debug menu).
    static int LastPattern();
    static int PlayCount();
    static void ResetCounters();
};

}  // namespace engine
