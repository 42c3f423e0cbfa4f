/*
 * Drives an Engine frame by frame with chosen deltas and checks what the static Time and Input
 * calls report afterwards, then checks the random generator and the handling of systems. Time
 * advances by the deltas passed in, not by a wall clock, so step counts can be worked out by hand.
 * Queued input reaches Input at the next Step.
 */
#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

class FixedCounter : public Behaviour {
public:
    int fixed = 0;
    float seenDelta = 0;

protected:
    void FixedUpdate() override {
        ++fixed;
        // Inside a fixed step DeltaTime is the fixed 0.02 s, not the frame's own delta, so the
        // 0.05 s frame still records 0.02.
        seenDelta = Time::DeltaTime();
    }
};

TEST(TimeTest, FixedStepsFollowGameTimeWithCatchUpCap) {
    Engine engine;
    auto* c = engine.CreateObject("c")->AddComponent<FixedCounter>();
    engine.Step(0.0f);  // start
    engine.Step(0.05f);  // 2.5 steps
    EXPECT_EQ(c->fixed, 2);
    EXPECT_FLOAT_EQ(c->seenDelta, 0.02f);
    engine.Step(0.01f);  // 0.5 + 0.5 = 1 more
    EXPECT_EQ(c->fixed, 3);
    Time::SetTimeScale(0.0f);
    // At scale 1 these frames would give ten fixed steps; at scale 0 game time stands still and
    // none run.
    engine.Run(10, 0.02f);
    EXPECT_EQ(c->fixed, 3);
    Time::SetTimeScale(1.0f);
    // A long frame is clamped to 0.25 s and then to the catch-up cap of 8 steps.
    engine.Step(5.0f);
    // 0.25 s holds 12.5 steps of 0.02 s, which is over the cap, so 8 run on top of the earlier 3.
    EXPECT_EQ(c->fixed, 3 + 8);
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.25f);
}

TEST(TimeTest, GameAndRealTimeAndScale) {
    Engine engine;
    Time::SetTimeScale(0.5f);
    engine.Run(10, 0.1f);
    // Ten frames of 0.1 s make 1.0 s of real time; scale 0.5 gives game time half of that, 0.05 s
    // a frame.
    EXPECT_NEAR(Time::RealTime(), 1.0, 1e-6);
    EXPECT_NEAR(Time::GameTime(), 0.5, 1e-6);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.05f);
    EXPECT_EQ(Time::FrameCount(), 10u);
    LogCapture log;
    Time::SetTimeScale(-1.0f);
    // A negative scale is refused with a log line and the old value stays.
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0.5f);
    EXPECT_TRUE(log.Contains("time scale"));
}

TEST(InputTest, InjectedPointerIsSeenByTheNextFrame) {
    Engine engine;
    engine.QueuePointer({PointerAction::Down, {10, 20}});
    EXPECT_FALSE(Input::PointerHeld());
    engine.Step(0.01f);
    EXPECT_TRUE(Input::PointerHeld());
    EXPECT_TRUE(Input::PointerPressed());
    engine.QueuePointer({PointerAction::Move, {30, 40}});
    engine.Step(0.01f);
    EXPECT_FALSE(Input::PointerPressed());
    EXPECT_EQ(Input::PointerPosition(), glm::vec2(30, 40));
    // A tap within one frame: pressed and released both seen.
    engine.QueuePointer({PointerAction::Up, {30, 40}});
    // The Up queued before this ends the earlier hold, so this Down starts a new press.
    engine.QueuePointer({PointerAction::Down, {50, 60}});
    engine.QueuePointer({PointerAction::Up, {50, 60}});
    engine.Step(0.01f);
    EXPECT_TRUE(Input::PointerReleased());
    EXPECT_TRUE(Input::PointerPressed());
    EXPECT_FALSE(Input::PointerHeld());
    engine.QueueKey({Key::Escape, true});
    engine.Step(0.01f);
    EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
    engine.Step(0.01f);
    // GetKeyDown lasts one frame, while GetKey stays true because no release was queued.
    EXPECT_FALSE(Input::GetKeyDown(Key::Escape));
    EXPECT_TRUE(Input::GetKey(Key::Escape));
}

TEST(RandomTest, SameSeedSameSequenceAndRangesHold) {
    RandomGenerator a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const uint32_t x = a.NextU32();
        EXPECT_EQ(x, b.NextU32());
        differs |= x != c.NextU32();
    }
    EXPECT_TRUE(differs);
    int seen[5] = {};
    for (int i = 0; i < 10000; ++i) {
        const int v = a.Range(0, 5);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 5);
        ++seen[v];
        const float f = a.Range(-2.0f, 3.0f);
        ASSERT_GE(f, -2.0f);
        ASSERT_LE(f, 3.0f);
    }
    for (int n : seen) EXPECT_GT(n, 1700);  // about 2000 each
    // An empty or reversed range returns its first argument.
    EXPECT_EQ(a.Range(3, 3), 3);
    EXPECT_EQ(a.Range(3, 1), 3);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A system made during a frame (the first collider made from a callback) joins safely.
struct Spawner : EngineSystem {
    int runs = 0;
    // Defined after Late, because the body needs that type complete.
    void PostRoutines() override;
};
struct Late : EngineSystem {
    int runs = 0;
    void PostRoutines() override { ++runs; }
};
void Spawner::PostRoutines() {
    if (++runs == 1)
        for (int i = 0; i < 64; ++i) Engine::Current().GetOrAddSystem<Late>();
}

TEST(SystemsTest, SystemAddedDuringTheFrameRunsFromThatPointOn) {
    Engine e;
    e.AddSystem<Spawner>();
    e.Step(0.01f);
    ASSERT_NE(e.GetSystem<Late>(), nullptr);
    e.Step(0.01f);
    EXPECT_EQ(e.GetSystem<Spawner>()->runs, 2);
    // Late is added during the PostRoutines pass and still gets its turn in that frame, so two
    // steps give it two runs.
    EXPECT_EQ(e.GetSystem<Late>()->runs, 2);
}

}  // namespace
}  // namespace engine
