#pragma once
// Frame time. Game time runs at the shared time scale; real (unscaled) time does not.
// Read through the static facade, which reads the current engine.

#include <cstdint>

namespace engine {

struct TimeState {
    double gameTime = 0;        // game seconds since the engine started
    double realTime = 0;        // unscaled seconds since the engine started
    float deltaTime = 0;        // game seconds of this frame
    float unscaledDeltaTime = 0;
    float timeScale = 1;        // >= 0; 0 stops game time, physics and game-time waits
    float fixedDeltaTime = 0.02f;     // game seconds per physics step (50 Hz)
    int maxFixedStepsPerFrame = 8;    // catch-up cap; time beyond it is dropped
    float maximumDeltaTime = 0.25f;   // longest real frame step counted, in seconds
    double fixedAccumulator = 0;
    uint64_t frameCount = 0;    // frames begun so far; 1 during the first frame
    bool inFixedStep = false;
};

class Time {
public:
    // Game seconds of this frame; the fixed step inside FixedUpdate and physics callbacks.
    static float DeltaTime();
    static float UnscaledDeltaTime();
    static float FixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);
    static double GameTime();
    static double RealTime();
    static float TimeScale();
    static void SetTimeScale(float scale);
    static uint64_t FrameCount();
    static bool InFixedStep();
};

}  // namespace engine
