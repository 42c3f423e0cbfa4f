/*
 * Steps an engine by fixed times and checks when a Timer calls back, how much time it has left and
 * whether it is subscribed to the MonoUpdator. The fixture creates the dispatcher and steps once
 * before the test body, so a timer started there finds it running. The last test makes its own
 * engine without a dispatcher and expects the timer to refuse to start.
 */
#include "core/update/timer.h"

#include "core/update/mono_updator.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <vector>

namespace fletch {
namespace {

struct TimerTest : ::testing::Test {
    engine::Engine e;
    // Must stay below e: members are initialised in declaration order, and this one is created
    // through the engine.
    MonoUpdator* updator = e.CreateObject("MonoUpdator")->AddComponent<MonoUpdator>();
    void SetUp() override { e.Step(0.0f); }  // the dispatcher starts
};

TEST_F(TimerTest, CompletesOnTheStepThatReachesZeroAfterSeeingTheLastValue) {
    std::vector<std::string> events;
    Timer t;
    // Records only the sign of the time left, so the expected strings do not depend on float
    // rounding.
    t.OnUpdate([&](float left) { events.push_back("update " + std::to_string(left < 0 ? -1 : left > 0 ? 1 : 0)); })
        .OnComplete([&] { events.push_back("complete"); });
    t.PlayTimer(0.25f);
    e.Step(0.1f);
    e.Step(0.1f);
    EXPECT_EQ(events, (std::vector<std::string>{"update 1", "update 1"}));
    e.Step(0.1f);  // 0.25 - 0.3 < 0
    EXPECT_EQ(events, (std::vector<std::string>{"update 1", "update 1", "update -1", "complete"}));
    EXPECT_FALSE(t.IsPlayed());
    EXPECT_LT(t.Time, 0.0f);
    e.Step(0.1f);
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(TimerTest, PlayZeroCompletesNextFrameNotAtOnce) {
    int done = 0;
    Timer t;
    t.OnComplete([&] { ++done; });
    t.PlayTimer(0.0f);
    EXPECT_EQ(done, 0);
    e.Step(0.016f);
    EXPECT_EQ(done, 1);
}

TEST_F(TimerTest, ReplayWhilePlayingRestartsWithoutSecondSubscription) {
    int updates = 0;
    Timer t;
    t.OnUpdate([&](float) { ++updates; });
    t.PlayTimer(1.0f);
    e.Step(0.5f);
    t.PlayTimer(1.0f);
    // A second subscription would tick the timer twice in the next step, giving three updates and
    // 0.8 s left.
    EXPECT_EQ(updator->UpdateSubscriberCount(), 1u);
    e.Step(0.1f);
    EXPECT_EQ(updates, 2);
    EXPECT_NEAR(t.Time, 0.9f, 1e-5);
}

TEST_F(TimerTest, StopKeepsTimeLeftAndSecondStopDoesNothing) {
    // Given a duration, the constructor starts the timer at once: 2 - 0.25 leaves 1.75.
    Timer t(2.0f);
    e.Step(0.25f);
    t.StopTimer();
    t.StopTimer();
    e.Step(0.25f);
    EXPECT_NEAR(t.Time, 1.75f, 1e-5);
    EXPECT_FALSE(t.IsPlayed());
    EXPECT_EQ(updator->UpdateSubscriberCount(), 0u);
}

TEST_F(TimerTest, HalfTimeScaleDoublesRealDuration) {
    int done = 0;
    Timer t;
    t.OnComplete([&] { ++done; });
    engine::Time::SetTimeScale(0.5f);
    t.PlayTimer(1.0f);
    // At half scale 19 steps count 0.95 s and 21 count 1.05 s, so neither check sits on the
    // rounding edge at 1 s.
    e.Run(19, 0.1f);  // 1.9 real s
    EXPECT_EQ(done, 0);
    e.Run(2, 0.1f);
    EXPECT_EQ(done, 1);
}

TEST_F(TimerTest, DestroyedTimerUnsubscribes) {
    {
        Timer t(5.0f);
        EXPECT_EQ(updator->UpdateSubscriberCount(), 1u);
    }
    EXPECT_EQ(updator->UpdateSubscriberCount(), 0u);
    e.Step(0.1f);  // must not call into the dead timer
}

TEST_F(TimerTest, SecondDispatcherDestroysItself) {
    engine::SceneObject* second = e.CreateObject("MonoUpdator2");
    second->AddComponent<MonoUpdator>();
    // The raw pointer must not be used after the step; the Ref turns false once the object is
    // gone.
    engine::Ref<engine::SceneObject> ref(second);
    e.Step(0.01f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(MonoUpdator::Instance(), updator);
}

TEST(TimerNoDispatcherTest, PlayWithoutDispatcherLogsAndStaysStopped) {
    engine::Engine e;
    engine::LogCapture log;
    Timer t;
    t.PlayTimer(1.0f);
    EXPECT_FALSE(t.IsPlayed());
    EXPECT_TRUE(log.Contains("no MonoUpdator"));
}

}  // namespace
}  // namespace fletch
