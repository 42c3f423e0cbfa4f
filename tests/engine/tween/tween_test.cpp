/*
 * Drives tweens through a real Engine in fixed frame lengths and compares values, callback counts
 * and handle state with results worked out by hand. Value holds the number being animated and
 * hands the tween a getter and a setter; the builder calls then shape the tween before a step
 * moves it. Steps are mostly 0.25 s, which a float holds exactly, so a boundary such as the end of
 * a loop or a delay falls exactly on a frame. Each test, and each loop case, makes its Engine
 * before its first tween, so no tween carries over from another.
 */
#include "engine/tween/tween.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/tween/tween_system.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace engine {
namespace {

// A float the tweens drive, with the getter and setter they need.
struct Value {
    float v = 0;
    // Both lambdas capture this, so the Value must stay alive and at the same address for as long
    // as the tween may call them.
    Tween To(float to, float duration) {
        return Tweens::Float([this] { return v; }, [this](float x) { v = x; }, to, duration);
    }
};

TEST(TweenTest, LinearIsHalfWayAtHalfTimeAndCompletesExactlyAtTheDuration) {
    Engine e;
    Value x;
    int completed = 0;
    Tween t = x.To(10.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
    e.Step(0.25f);
    EXPECT_FLOAT_EQ(x.v, 2.5f);
    e.Step(0.25f);
    EXPECT_FLOAT_EQ(x.v, 5.0f);
    EXPECT_FLOAT_EQ(t.Elapsed(), 0.5f);
    e.Step(0.25f);
    // At 0.75 s the tween must still be running; completion belongs to the step that brings the
    // sum to 1.0 s.
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(t.IsActive());
    e.Step(0.25f);
    EXPECT_FLOAT_EQ(x.v, 10.0f);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(t.IsActive());
    // Another second of frames shows that a finished tween neither calls back again nor moves the
    // value.
    e.Run(4, 0.25f);
    EXPECT_EQ(completed, 1);
    EXPECT_FLOAT_EQ(x.v, 10.0f);
}

// 0.1f has no exact binary form, so ten of them need not add up to exactly 1. The tween has to
// absorb that rounding: nine steps must not complete it, and the tenth must.
TEST(TweenTest, SummedFloatStepsCompleteOnTheLastStepNotBeforeOrAfter) {
    Engine e;
    Value x;
    int completed = 0;
    x.To(1.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
    e.Run(9, 0.1f);
    EXPECT_EQ(completed, 0);
    EXPECT_NEAR(x.v, 0.9f, 1e-5f);
    e.Step(0.1f);
    EXPECT_EQ(completed, 1);
    // Compared exactly, unlike the running value above: the last step has to land on the target
    // itself, not on a rounded neighbour.
    EXPECT_EQ(x.v, 1.0f);
}

TEST(TweenTest, DefaultEaseIsOutQuadAndCanBeChanged) {
    Engine e;
    Value a, b;
    a.To(1.0f, 1.0f);
    e.Run(2, 0.25f);
    // OutQuad at half time is 1 - 0.5 * 0.5 = 0.75, while InQuad is 0.5 * 0.5 = 0.25, so the two
    // eases cannot be mistaken for each other.
    EXPECT_FLOAT_EQ(a.v, 0.75f);
    Tweens::SetDefaultEase(Ease::InQuad);
    b.To(1.0f, 1.0f);
    e.Run(2, 0.25f);
    EXPECT_FLOAT_EQ(b.v, 0.25f);
}

TEST(TweenTest, SampledCurveDrivesTheValue) {
    Engine e;
    Value x;
    x.To(10.0f, 1.0f)
        .SetEase(EaseCurve({{0.0f, 0.0f}, {0.5f, 0.2f}, {1.0f, 1.0f}},
                           EaseCurve::Interpolation::Linear));
    // Half time hits the middle key, 0.2 of the way to 10. At 0.75 s the curve is midway between
    // 0.2 and 1.0, which is 0.6 and gives 6.
    e.Run(2, 0.25f);
    EXPECT_FLOAT_EQ(x.v, 2.0f);
    e.Step(0.25f);
    EXPECT_FLOAT_EQ(x.v, 6.0f);
}

// A tween made in Update advances in the same frame's tween phase.
class Starter : public Behaviour {
public:
    Value* x = nullptr;

protected:
    void Update() override {
        // The flag keeps later frames from starting a second tween on the same value.
        if (!_made) x->To(1.0f, 1.0f).SetEase(Ease::Linear);
        _made = true;
    }

private:
    bool _made = false;
};

TEST(TweenTest, TweenMadeInUpdateAdvancesThatFrame) {
    Engine e;
    Value x;
    // x is set before the first step because Update dereferences it without a check.
    e.CreateObject("s")->AddComponent<Starter>()->x = &x;
    e.Step(0.0f);  // Start
    // This is the only step with any length, so reaching 0.25 means the tween received the whole
    // of it.
    e.Step(0.25f);
    EXPECT_FLOAT_EQ(x.v, 0.25f);
}

TEST(TweenTest, DelayPostponesStartAndTheCaptureOfTheStartValue) {
    Engine e;
    Value x;
    int started = 0;
    x.To(10.0f, 1.0f).SetEase(Ease::Linear).SetDelay(0.5f).OnStart([&] { ++started; });
    e.Step(0.25f);
    EXPECT_EQ(started, 0);
    EXPECT_EQ(x.v, 0.0f);
    x.v = 4.0f;  // moved by someone else while the tween waits
    // The delay ends exactly on this step with no time left over, so the tween starts, reads 4 as
    // its start value and stays there.
    e.Step(0.25f);
    EXPECT_EQ(started, 1);
    EXPECT_FLOAT_EQ(x.v, 4.0f);
    e.Run(2, 0.25f);
    // From 4 to 10 at half time is 4 + 6 * 0.5 = 7. A start value captured when the tween was made
    // would give 5.
    EXPECT_FLOAT_EQ(x.v, 7.0f);
    e.Run(2, 0.25f);
    EXPECT_FLOAT_EQ(x.v, 10.0f);
    EXPECT_EQ(started, 1);
}

TEST(TweenTest, DelayedCallFiresOnceWhenItsTimeComes) {
    Engine e;
    int calls = 0;
    Tween d = Tweens::DelayedCall(0.5f, [&] { ++calls; });
    e.Step(0.25f);
    EXPECT_EQ(calls, 0);
    e.Step(0.25f);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(d.IsActive());
    e.Run(4, 0.25f);
    EXPECT_EQ(calls, 1);
    // Killing one before its time cancels it; completing it calls it at once.
    Tween cancelled = Tweens::DelayedCall(0.5f, [&] { calls += 10; });
    cancelled.Kill();
    Tweens::DelayedCall(5.0f, [&] { calls += 100; }).Complete();
    e.Run(4, 0.25f);
    // The calls add 1, 10 and 100, so the sum tells which of them ran: 1 + 100 here, and 111 if
    // the killed one had fired during the last second.
    EXPECT_EQ(calls, 101);
}

// One row of the loop table: a linear tween from 0 to 10 at one second per loop, looked at after a
// given time.
struct LoopCase {
    LoopType type;
    int loops;
    // A multiple of 0.25, so that a whole number of frames reaches it.
    float at;  // seconds
    float expected;
};

// Restart at 1.25 s is a quarter into loop two, so 2.5, yet at exactly 1.0 s it still shows the
// end value 10. Yoyo at 1.75 s is three quarters of the way back, so 2.5. Incremental at 1.5 s
// adds half a loop to a finished one, 10 + 5 = 15.
TEST(TweenTest, LoopTypes) {
    const LoopCase cases[] = {
        {LoopType::Restart, 3, 1.25f, 2.5f},     {LoopType::Restart, 3, 1.0f, 10.0f},
        {LoopType::Restart, 3, 3.0f, 10.0f},     {LoopType::Yoyo, 2, 0.5f, 5.0f},
        {LoopType::Yoyo, 2, 1.0f, 10.0f},        {LoopType::Yoyo, 2, 1.5f, 5.0f},
        {LoopType::Yoyo, 2, 1.75f, 2.5f},        {LoopType::Yoyo, 2, 2.0f, 0.0f},
        {LoopType::Yoyo, 3, 3.0f, 10.0f},        {LoopType::Incremental, 3, 1.5f, 15.0f},
        {LoopType::Incremental, 3, 3.0f, 30.0f},
    };
    for (const LoopCase& c : cases) {
        Engine e;
        Value x;
        int steps = 0, completes = 0;
        x.To(10.0f, 1.0f)
            .SetEase(Ease::Linear)
            .SetLoops(c.loops, c.type)
            .OnStepComplete([&] { ++steps; })
            .OnComplete([&] { ++completes; });
        // Adding 0.5 before the cast rounds to the nearest frame count: 1.75 / 0.25 + 0.5 = 7.5,
        // cut to 7.
        const int frames = static_cast<int>(c.at / 0.25f + 0.5f);
        e.Run(frames, 0.25f);
        EXPECT_FLOAT_EQ(x.v, c.expected) << "type " << static_cast<int>(c.type) << " at " << c.at;
        // Loops last one second, so the whole seconds passed equal the loops ended: 1.75 s gives
        // 1.
        EXPECT_EQ(steps, static_cast<int>(c.at)) << "at " << c.at;
        EXPECT_EQ(completes, c.at >= c.loops ? 1 : 0) << "at " << c.at;
    }
}

TEST(TweenTest, YoyoEaseIsMirroredInTime) {
    Engine e;
    Value x;
    x.To(1.0f, 1.0f).SetEase(Ease::InQuad).SetLoops(2, LoopType::Yoyo);
    // Mirrored, the backward loop retraces the forward one: 0.75 * 0.75 = 0.5625. Easing the way
    // back afresh would give 1 - 0.25 * 0.25 = 0.9375.
    e.Run(5, 0.25f);  // 0.25 into the backward loop: InQuad(0.75)
    EXPECT_FLOAT_EQ(x.v, 0.5625f);
}

TEST(TweenTest, EndlessLoopsRunUntilCompletedThenEndTheirLoop) {
    Engine e;
    Value x;
    int steps = 0, completes = 0;
    Tween t = x.To(10.0f, 1.0f)
                  .SetEase(Ease::Linear)
                  .SetLoops(-1)
                  .OnStepComplete([&] { ++steps; })
                  .OnComplete([&] { ++completes; });
    e.Run(42, 0.25f);  // 10.5 s
    EXPECT_TRUE(t.IsActive());
    EXPECT_EQ(t.CompletedLoops(), 10);
    // Duration counts the loops unless false is passed, so an endless tween is infinitely long
    // while one loop of it stays 1 s.
    EXPECT_TRUE(std::isinf(t.Duration()));
    EXPECT_FLOAT_EQ(t.Duration(false), 1.0f);
    EXPECT_FLOAT_EQ(t.Elapsed(false), 0.5f);
    EXPECT_FLOAT_EQ(x.v, 5.0f);
    // Complete cannot run to the end of endless loops, so it finishes the one in progress: the
    // value goes from 5 to 10 and the eleventh step callback fires before the tween ends.
    t.Complete();
    EXPECT_FLOAT_EQ(x.v, 10.0f);
    EXPECT_EQ(steps, 11);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(t.IsActive());
}

TEST(TweenTest, GameTimeFreezesAtTimeScaleZeroAndRealTimeDoesNot) {
    Engine e;
    Value game, real;
    game.To(1.0f, 1.0f).SetEase(Ease::Linear);
    real.To(1.0f, 1.0f).SetEase(Ease::Linear).SetUpdate(true);
    Time::SetTimeScale(0.0f);
    e.Run(2, 0.25f);
    EXPECT_EQ(game.v, 0.0f);
    EXPECT_FLOAT_EQ(real.v, 0.5f);
    Time::SetTimeScale(0.5f);
    // Game time gets 0.25 * 0.5 = 0.125 s from this frame; the real-time tween gets the full 0.25
    // s on top of its 0.5.
    e.Step(0.25f);
    EXPECT_FLOAT_EQ(game.v, 0.125f);
    EXPECT_FLOAT_EQ(real.v, 0.75f);
    Value byEnum;
    // The enum form selects the same clock as SetUpdate(true). The scale is still 0.5, so game
    // time would give 0.125 here.
    byEnum.To(1.0f, 1.0f).SetEase(Ease::Linear).SetUpdate(UpdateType::RealTime);
    e.Step(0.25f);
    EXPECT_FLOAT_EQ(byEnum.v, 0.25f);
}

TEST(TweenTest, TimeScaleTweenRunsOnRealTimeWhileTheGameIsSlowed) {
    Engine e;
    Value game;
    Time::SetTimeScale(0.1f);
    game.To(1.0f, 1.0f).SetEase(Ease::Linear);
    LogCapture log;
    // Asking for game time is reported and not obeyed: a scale tween that ran on the clock it
    // slows would crawl, and at scale 0 it would never end. The capture has to exist before this
    // call to catch the message.
    Tween ts = Tweens::TimeScale(1.0f, 0.5f).SetEase(Ease::Linear).SetUpdate(false);
    EXPECT_TRUE(log.Contains("real time"));
    e.Step(0.25f);
    EXPECT_NEAR(Time::TimeScale(), 0.55f, 1e-6f);
    EXPECT_NEAR(game.v, 0.025f, 1e-6f);  // this frame's game delta used the old scale
    e.Step(0.25f);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_FALSE(ts.IsActive());
    e.Step(0.25f);
    // Frames use the scale set by the frame before: 0.25 * 0.1, then 0.25 * 0.55 = 0.1375, then
    // 0.25 * 1.
    EXPECT_NEAR(game.v, 0.025f + 0.1375f + 0.25f, 1e-5f);
}

TEST(TweenTest, TimeScaleTweenKeepsTheScaleNonNegativeThroughAnOvershootingEase) {
    Engine e;
    LogCapture log;
    // OutBack runs past its target before settling, so on the way down to 0 it would dip below
    // zero. The value has to be held at 0 before it is set, which is why no refusal may be logged.
    Tweens::TimeScale(0.0f, 1.0f).SetEase(Ease::OutBack);
    e.Run(4, 0.25f);
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    EXPECT_FALSE(log.Contains("refused"));
}

TEST(TweenTest, RelativeFromAndSpeedBased) {
    Engine e;
    Value rel, from, speed;
    rel.v = 2.0f;
    rel.To(3.0f, 1.0f).SetEase(Ease::Linear).SetRelative();
    from.v = 2.0f;
    from.To(10.0f, 1.0f).SetEase(Ease::Linear).From();
    Tween s = speed.To(10.0f, 5.0f).SetEase(Ease::Linear).SetSpeedBased();  // 5 units/s
    // From swaps the ends, so the value runs from 10 back to 2: 10 - 8 * 0.25 = 8. With
    // SetSpeedBased the second argument is a speed, and 10 units at 5 per second take 2 s.
    e.Step(0.25f);
    EXPECT_FLOAT_EQ(from.v, 8.0f);
    EXPECT_FLOAT_EQ(s.Duration(), 2.0f);
    e.Run(3, 0.25f);
    // The relative target is 2 + 3 = 5, not 3.
    EXPECT_FLOAT_EQ(rel.v, 5.0f);
    EXPECT_FLOAT_EQ(from.v, 2.0f);
    EXPECT_FLOAT_EQ(speed.v, 5.0f);
    e.Run(4, 0.25f);
    EXPECT_FLOAT_EQ(speed.v, 10.0f);
}

TEST(TweenTest, OtherValueTypes) {
    Engine e;
    glm::vec2 v2(0.0f);
    glm::vec3 v3(1.0f);
    glm::vec4 colour(1, 1, 1, 1);
    // The glm constructor takes w first, so this is the identity rotation.
    glm::quat q(1, 0, 0, 0);
    Tweens::Vec2([&] { return v2; }, [&](glm::vec2 v) { v2 = v; }, {2, 4}, 1.0f)
        .SetEase(Ease::Linear);
    Tweens::Vec3([&] { return v3; }, [&](glm::vec3 v) { v3 = v; }, {3, 1, -1}, 1.0f)
        .SetEase(Ease::Linear);
    Tweens::Color([&] { return colour; }, [&](glm::vec4 v) { colour = v; }, {1, 0, 0, 0}, 1.0f)
        .SetEase(Ease::Linear);
    const glm::quat yaw90 = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    Tweens::Quat([&] { return q; }, [&](glm::quat v) { q = v; }, yaw90, 1.0f).SetEase(Ease::Linear);
    e.Run(2, 0.25f);
    EXPECT_EQ(v2, glm::vec2(1, 2));
    EXPECT_EQ(v3, glm::vec3(2, 1, 0));
    EXPECT_EQ(colour, glm::vec4(1, 0.5f, 0.5f, 0.5f));
    // Slerp: 45 degrees about Y at half time.
    EXPECT_NEAR(glm::degrees(glm::angle(q)), 45.0f, 1e-3f);
    EXPECT_NEAR(glm::axis(q).y, 1.0f, 1e-4f);
}

TEST(TweenTest, CallbacksFireInOrder) {
    Engine e;
    Value x;
    std::vector<std::string> seen;
    x.To(1.0f, 0.5f)
        .SetLoops(2)
        .OnStart([&] { seen.push_back("start"); })
        .OnUpdate([&] { seen.push_back("update"); })
        .OnStepComplete([&] { seen.push_back("step"); })
        .OnComplete([&] { seen.push_back("complete"); })
        .OnKill([&] { seen.push_back("kill"); });
    // Each loop lasts two frames. OnStart comes once, ahead of the first update, and a step
    // callback follows the update of the frame that ends its loop.
    e.Run(3, 0.25f);  // loop 1 ends on frame 2
    EXPECT_EQ(seen, (std::vector<std::string>{"start", "update", "update", "step", "update"}));
    seen.clear();
    // The tween ends on the first of these two frames; the second must add nothing.
    e.Run(2, 0.25f);
    EXPECT_EQ(seen, (std::vector<std::string>{"update", "step", "complete", "kill"}));
}

TEST(TweenTest, KillWithAndWithoutCompleting) {
    Engine e;
    Value a, b;
    int aComplete = 0, aKill = 0, bComplete = 0, bKill = 0;
    Tween ta = a.To(10.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++aComplete; });
    ta.OnKill([&] { ++aKill; });
    Tween tb = b.To(10.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++bComplete; }).OnKill([&] {
        ++bKill;
    });
    e.Step(0.25f);
    // A plain Kill leaves the value at 2.5 and skips OnComplete. Kill(true) first jumps to the end
    // value and completes, and OnKill fires in both cases.
    ta.Kill();
    tb.Kill(true);
    EXPECT_FLOAT_EQ(a.v, 2.5f);
    EXPECT_EQ(aComplete, 0);
    EXPECT_EQ(aKill, 1);
    EXPECT_FLOAT_EQ(b.v, 10.0f);
    EXPECT_EQ(bComplete, 1);
    EXPECT_EQ(bKill, 1);
    EXPECT_FALSE(ta.IsActive());
    EXPECT_FALSE(tb.IsActive());
    // Again on stale handles: nothing.
    ta.Kill(true);
    tb.Kill();
    e.Run(4, 0.25f);
    EXPECT_FLOAT_EQ(a.v, 2.5f);
    // One kill for a, one completion and one kill for b make 3; a stale handle that still worked
    // would raise the sum.
    EXPECT_EQ(aComplete + aKill + bComplete + bKill, 3);
}

TEST(TweenTest, CompletingBeforeTheDelayEndsCapturesTheStartAndJumpsToTheEnd) {
    Engine e;
    Value x;
    x.v = 3.0f;
    Tween t = x.To(1.0f, 1.0f).SetDelay(5.0f).SetRelative();
    e.Step(0.25f);
    // The start value has not been captured yet, so completing must read it now: 3 + 1 = 4 with
    // the relative target.
    t.Complete();
    EXPECT_FLOAT_EQ(x.v, 4.0f);
}

TEST(TweenTest, PauseAndPlay) {
    Engine e;
    Value x;
    Tween t = x.To(1.0f, 1.0f).SetEase(Ease::Linear);
    e.Step(0.25f);
    t.Pause();
    EXPECT_FALSE(t.IsPlaying());
    EXPECT_TRUE(t.IsActive());
    // The paused second is not made up later: after Play the tween continues from 0.25 and one
    // more step brings it to 0.5.
    e.Run(4, 0.25f);
    EXPECT_FLOAT_EQ(x.v, 0.25f);
    t.Play();
    EXPECT_TRUE(t.IsPlaying());
    e.Step(0.25f);
    EXPECT_FLOAT_EQ(x.v, 0.5f);
}

TEST(TweenTest, StaleHandleNeverReachesTheTweenThatReusesItsSlot) {
    Engine e;
    Value a, b;
    Tween old = a.To(1.0f, 0.25f);
    e.Step(0.25f);  // completes; the slot is free again
    EXPECT_FALSE(old.IsActive());
    Tween fresh = b.To(1.0f, 1.0f).SetEase(Ease::Linear);
    // Without this the test could pass for the wrong reason, with the two tweens in different
    // slots.
    EXPECT_EQ(e.GetSystem<TweenSystem>()->SlotCount(), 1u);  // the same slot
    LogCapture log;
    old.Kill();
    old.Pause();
    // None of this may reach the new tween: five loops would keep it active past its one second,
    // and the callback would fail the test when it completed.
    old.SetLoops(5).SetEase(Ease::InBack).OnComplete([] { FAIL(); });
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(old.Elapsed(), 0.0f);
    e.Run(4, 0.25f);
    EXPECT_FLOAT_EQ(b.v, 1.0f);
    EXPECT_FALSE(fresh.IsActive());
    // A default handle is stale too.
    Tween none;
    none.Kill(true);
    EXPECT_FALSE(none.IsActive());
}

TEST(TweenTest, KillByTarget) {
    Engine e;
    Value a1, a2, b;
    // Only the addresses of these two serve, as the keys that group tweens; their values are not
    // used.
    int ownerA = 0, ownerB = 0;
    a1.To(10.0f, 1.0f).SetTarget(&ownerA);
    a2.To(10.0f, 1.0f).SetTarget(&ownerA);
    Tween tb = b.To(10.0f, 1.0f).SetTarget(&ownerB);
    e.Step(0.25f);
    EXPECT_TRUE(Tweens::IsTweening(&ownerA));
    EXPECT_EQ(Tweens::Kill(&ownerA, true), 2);
    EXPECT_FLOAT_EQ(a1.v, 10.0f);
    EXPECT_FLOAT_EQ(a2.v, 10.0f);
    EXPECT_FALSE(Tweens::IsTweening(&ownerA));
    EXPECT_TRUE(tb.IsActive());
    EXPECT_EQ(Tweens::Kill(&ownerB), 1);
    // Killed without completing, so b stays short of its target, unlike a1 and a2 above.
    EXPECT_LT(b.v, 10.0f);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    EXPECT_EQ(Tweens::Kill(nullptr), 0);
}

TEST(TweenTest, CallbacksMayKillReplaceOrChainTweens) {
    Engine e;
    Value x, y;
    int updates = 0, completes = 0;
    // Kills itself from its own update.
    Tween self;
    // The handle is declared first and captured by reference, so the callback sees the value
    // assigned here and not the empty handle.
    self = x.To(1.0f, 1.0f).OnUpdate([&] {
        ++updates;
        self.Kill();
    });
    self.OnComplete([&] { ++completes; });
    // Chains the next move from its completion, the way the game does.
    Tween chain;
    chain = y.To(1.0f, 0.25f).SetEase(Ease::Linear).OnComplete([&] {
        chain = y.To(3.0f, 0.5f).SetEase(Ease::Linear);
    });
    e.Step(0.25f);
    EXPECT_EQ(updates, 1);
    // The chained tween was made inside this frame's tween phase and does not advance in it, so y
    // still shows the first tween's end. The next step takes it halfway from 1 to 3.
    EXPECT_FLOAT_EQ(y.v, 1.0f);
    EXPECT_TRUE(chain.IsActive());
    e.Step(0.25f);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(completes, 0);
    EXPECT_FLOAT_EQ(y.v, 2.0f);
}

TEST(TweenTest, CompletingItselfFromItsUpdateCompletesOnce) {
    Engine e;
    Value x;
    int completes = 0, kills = 0;
    Tween t;
    // Complete is called while the tween is in the middle of its own update. The frame must not
    // finish it a second time afterwards, so both counters stay at 1.
    t = x.To(10.0f, 1.0f)
            .OnUpdate([&] { t.Complete(); })
            .OnComplete([&] { ++completes; })
            .OnKill([&] { ++kills; });
    e.Run(3, 0.25f);
    EXPECT_FLOAT_EQ(x.v, 10.0f);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(kills, 1);
    EXPECT_FALSE(t.IsActive());
}

TEST(TweenTest, LinkedObjectDestroyedKillsSilently) {
    Engine e;
    Value x;
    SceneObject* owner = e.CreateObject("owner");
    int callbacks = 0;
    Tween t = x.To(1.0f, 1.0f).SetLink(owner).OnComplete([&] { ++callbacks; }).OnKill([&] {
        ++callbacks;
    });
    e.Step(0.25f);
    e.Destroy(owner);
    e.Step(0.25f);  // still alive during this frame's tween phase
    // Read only after the step that follows Destroy, because the tween still moves the value in
    // that frame.
    const float reached = x.v;
    e.Step(0.25f);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(callbacks, 0);
    // This is the fourth quarter second, when an unlinked tween would reach its end and complete.
    e.Step(0.25f);
    EXPECT_EQ(x.v, reached);
}

TEST(TweenTest, BadInputIsReported) {
    Engine e;
    LogCapture log;
    Tween none = Tweens::Float(
        {}, [](float) {}, 1.0f, 1.0f);
    EXPECT_FALSE(none.IsActive());
    EXPECT_TRUE(log.Contains("Tweens::Float: the getter or the setter is empty"));
    Value x;
    int completes = 0;
    x.To(5.0f, -1.0f).OnComplete([&] { ++completes; });
    EXPECT_TRUE(log.Contains("Tweens::Float: duration -1"));
    // The negative duration is reported but the tween is still made; even a tiny step finishes it
    // and delivers the end value.
    e.Step(0.01f);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(x.v, 5.0f);
    x.To(1.0f, 1.0f).SetDelay(-2.0f);
    EXPECT_TRUE(log.Contains("Tween::SetDelay: delay -2"));
}

TEST(TweenTest, CallbackExceptionIsLoggedAndTheTweenEnds) {
    Engine e;
    Value x;
    LogCapture log;
    Tween t = x.To(1.0f, 0.25f).OnComplete([] { throw std::runtime_error("boom"); });
    e.Step(0.25f);
    EXPECT_TRUE(log.Contains("boom"));
    EXPECT_FALSE(t.IsActive());
    Value y;
    // A second tween shows that the exception did not stop the tween phase for later frames.
    y.To(1.0f, 0.25f);
    e.Step(0.25f);
    EXPECT_EQ(y.v, 1.0f);
}

}  // namespace
}  // namespace engine
