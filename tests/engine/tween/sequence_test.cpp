/*
 * Checks that a Sequence plays its tweens, intervals and callbacks at the right times when an
 * Engine steps. Each test builds a timeline over plain floats, steps the Engine by hand and
 * compares the floats with the place the timeline should have reached. Most steps are 0.25 s,
 * which a float holds exactly, so steps add up to the boundaries without rounding. A tween put
 * into a sequence gives up its own control and clock to it, and the later tests cover that, along
 * with loops, killing and refused additions.
 */
#include "engine/tween/tween.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

// A float to animate. The tween's getter and setter keep a pointer to this object, so it must not
// move or go away while the tween can still run.
struct Value {
    float v = 0;
    // Linear easing makes the expected value plain arithmetic: start + (to - start) * elapsed /
    // duration.
    Tween To(float to, float duration) {
        return Tweens::Float([this] { return v; }, [this](float x) { v = x; }, to, duration)
            .SetEase(Ease::Linear);
    }
};

TEST(SequenceTest, AppendJoinAndInsertPlaceTweensInTime) {
    Engine e;
    Value a, b, c, d;
    Sequence s = Tweens::Sequence()
                     .Append(a.To(1.0f, 1.0f))         // 0 .. 1
                     .Join(b.To(1.0f, 0.5f))           // 0 .. 0.5, with a
                     .Append(c.To(1.0f, 1.0f))         // 1 .. 2
                     .Insert(0.5f, d.To(1.0f, 0.5f));  // 0.5 .. 1
    EXPECT_FLOAT_EQ(s.Duration(), 2.0f);
    e.Step(0.25f);
    EXPECT_FLOAT_EQ(a.v, 0.25f);
    EXPECT_FLOAT_EQ(b.v, 0.5f);
    EXPECT_EQ(d.v, 0.0f);
    e.Step(0.25f);
    EXPECT_FLOAT_EQ(b.v, 1.0f);
    // At 0.5 s d has just been reached with no time played, so it is still exactly 0. The same
    // goes for c at 1 s.
    EXPECT_EQ(d.v, 0.0f);
    e.Step(0.25f);
    EXPECT_FLOAT_EQ(d.v, 0.5f);
    EXPECT_EQ(c.v, 0.0f);
    e.Step(0.25f);
    EXPECT_FLOAT_EQ(a.v, 1.0f);
    EXPECT_FLOAT_EQ(d.v, 1.0f);
    EXPECT_EQ(c.v, 0.0f);
    e.Run(2, 0.25f);
    EXPECT_FLOAT_EQ(c.v, 0.5f);
    EXPECT_TRUE(s.IsActive());
    e.Run(2, 0.25f);
    EXPECT_FLOAT_EQ(c.v, 1.0f);
    EXPECT_FALSE(s.IsActive());
}

TEST(SequenceTest, JoinAfterInsertJoinsTheInsertedTween) {
    Engine e;
    Value a, b;
    // Join takes the start of the tween placed last, here 0.25, so both are halfway at 0.5 s.
    // Joined to the interval's start at 0, b would already be at 1.
    Tweens::Sequence().AppendInterval(1.0f).Insert(0.25f, a.To(1.0f, 0.5f)).Join(b.To(1.0f, 0.5f));
    e.Run(2, 0.25f);
    EXPECT_FLOAT_EQ(a.v, 0.5f);
    EXPECT_FLOAT_EQ(b.v, 0.5f);
}

TEST(SequenceTest, NestedTweensCaptureTheirStartWhenReached) {
    Engine e;
    Value x;
    // The second, relative tween starts from where the first ended (10), not from 0.
    Tween second = x.To(5.0f, 1.0f).SetRelative();
    Tweens::Sequence().Append(x.To(10.0f, 1.0f)).Append(second);
    // 1.5 s in: 10 + 5 * 0.5 = 12.5. A start taken when the tween was made would give 2.5.
    e.Run(6, 0.25f);
    EXPECT_FLOAT_EQ(x.v, 12.5f);
    e.Run(2, 0.25f);
    EXPECT_FLOAT_EQ(x.v, 15.0f);
}

TEST(SequenceTest, ALongFrameStillPlaysEveryTweenThroughInOrder) {
    Engine e;
    Value x;
    Tweens::Sequence().Append(x.To(10.0f, 0.1f)).Append(x.To(2.0f, 0.1f).SetRelative());
    // One step longer than the whole 0.2 s. The first tween still has to land on 10 before the
    // second reads its start, giving 12; skipping it would give 2.
    e.Step(0.25f);
    EXPECT_FLOAT_EQ(x.v, 12.0f);
}

TEST(SequenceTest, IntervalsAndCallbacksFireAtTheirTimes) {
    Engine e;
    std::vector<std::pair<std::string, int>> fired;  // name, frame
    int frame = 0;
    // Makes a callback that reads frame by reference when it fires, so it records the step in
    // which it ran and not the one in which it was made.
    auto mark = [&](const char* n) { return [&, n] { fired.push_back({n, frame}); }; };
    Sequence s = Tweens::Sequence()
                     .AppendCallback(mark("first"))  // 0 -> 0.5 after the prepend
                     .AppendInterval(0.5f)
                     .AppendCallback(mark("last"))        // 0.5 -> 1.0
                     .InsertCallback(0.25f, mark("mid"))  // 0.25 -> 0.75
                     .PrependInterval(0.5f);
    EXPECT_FLOAT_EQ(s.Duration(), 1.0f);
    // Uses the outer frame, which the callbacks read. Frame 2 ends at 0.5 s, frame 3 at 0.75 s and
    // frame 4 at 1 s; frame 5 shows that nothing fires again.
    for (frame = 1; frame <= 5; ++frame) e.Step(0.25f);
    const std::vector<std::pair<std::string, int>> expected = {
        {"first", 2}, {"mid", 3}, {"last", 4}};
    EXPECT_EQ(fired, expected);
}

TEST(SequenceTest, PrependPutsTheTweenFirst) {
    Engine e;
    Value a, b;
    // Prepend pushes what is already there back by 0.5 s, so a runs from 0.5 to 1 s and is halfway
    // after three steps.
    Tweens::Sequence().Append(a.To(1.0f, 0.5f)).Prepend(b.To(1.0f, 0.5f));
    e.Step(0.25f);
    EXPECT_FLOAT_EQ(b.v, 0.5f);
    EXPECT_EQ(a.v, 0.0f);
    e.Run(2, 0.25f);
    EXPECT_FLOAT_EQ(a.v, 0.5f);
}

TEST(SequenceTest, NestedTweenIsControlledOnlyThroughItsSequence) {
    Engine e;
    Value x;
    int completes = 0;
    Tween inner = x.To(1.0f, 1.0f).OnComplete([&] { ++completes; });
    Sequence s = Tweens::Sequence().Append(inner);
    LogCapture log;
    // All four calls are refused with a report and change nothing: the tween stays active, runs
    // once and completes once.
    inner.Kill();
    inner.Pause();
    inner.Complete();
    inner.SetLoops(3);
    EXPECT_EQ(log.Count("belongs to a sequence"), 4u);
    EXPECT_TRUE(inner.IsActive());
    e.Step(0.25f);
    EXPECT_FLOAT_EQ(x.v, 0.25f);
    EXPECT_TRUE(inner.IsPlaying());
    s.Pause();
    // A nested tween reports the state of its sequence, though Pause was never called on it.
    EXPECT_FALSE(inner.IsPlaying());
    e.Step(0.25f);
    EXPECT_FLOAT_EQ(x.v, 0.25f);
    s.Play();
    e.Run(3, 0.25f);
    EXPECT_FLOAT_EQ(x.v, 1.0f);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(inner.IsActive());
    EXPECT_FALSE(s.IsActive());
}

TEST(SequenceTest, RestartLoopsRewindAndYoyoLoopsPlayBack) {
    {
        Engine e;
        Value x;
        int steps = 0;
        Tweens::Sequence().Append(x.To(10.0f, 1.0f)).SetLoops(2).OnStepComplete([&] { ++steps; });
        // 1.25 s is 0.25 s into the second loop, which starts from 0 again: 10 * 0.25 = 2.5.
        e.Run(5, 0.25f);
        EXPECT_FLOAT_EQ(x.v, 2.5f);
        EXPECT_EQ(steps, 1);
        e.Run(3, 0.25f);
        EXPECT_FLOAT_EQ(x.v, 10.0f);
        EXPECT_EQ(steps, 2);
    }
    {
        Engine e;
        Value a, b;
        Sequence s = Tweens::Sequence()
                         .Append(a.To(1.0f, 0.5f))
                         .Append(b.To(1.0f, 0.5f))
                         .SetLoops(2, LoopType::Yoyo);
        e.Run(5, 0.25f);  // 0.25 into the backward loop: b going back
        EXPECT_FLOAT_EQ(a.v, 1.0f);
        EXPECT_FLOAT_EQ(b.v, 0.5f);
        // 0.75 s into the backward loop is the same place as 0.25 s going forwards: b not begun, a
        // halfway.
        e.Run(2, 0.25f);
        EXPECT_EQ(b.v, 0.0f);
        EXPECT_FLOAT_EQ(a.v, 0.5f);
        e.Step(0.25f);
        EXPECT_EQ(a.v, 0.0f);
        EXPECT_FALSE(s.IsActive());
    }
}

TEST(SequenceTest, CallbacksAndNestedCompletionsRepeatEveryRestartLoop) {
    Engine e;
    Value x;
    int mid = 0, innerCompletes = 0;
    Tweens::Sequence()
        .Append(x.To(1.0f, 0.5f).OnComplete([&] { ++innerCompletes; }))
        .InsertCallback(0.25f, [&] { ++mid; })
        .SetLoops(3);
    // Three loops of 0.5 s take 1.5 s, six steps, with the callback and the inner completion once
    // in each loop.
    e.Run(6, 0.25f);
    EXPECT_EQ(mid, 3);
    EXPECT_EQ(innerCompletes, 3);
}

TEST(SequenceTest, KillAndCompleteASequence) {
    Engine e;
    Value a, b;
    int kills = 0, late = 0;
    Sequence s = Tweens::Sequence()
                     .Append(a.To(1.0f, 1.0f).OnKill([&] { ++kills; }))
                     .Append(b.To(1.0f, 1.0f))
                     .InsertCallback(1.5f, [&] { ++late; })
                     .OnKill([&] { ++kills; });
    e.Step(0.25f);
    // Passing true plays the rest at once, so b reaches its end and the callback at 1.5 s still
    // fires although only 0.25 s has passed.
    s.Kill(true);
    EXPECT_FLOAT_EQ(a.v, 1.0f);
    EXPECT_FLOAT_EQ(b.v, 1.0f);
    EXPECT_EQ(late, 1);
    EXPECT_EQ(kills, 2);  // the sequence and its tween
    Value c;
    Sequence other = Tweens::Sequence().Append(c.To(1.0f, 1.0f));
    e.Step(0.25f);
    // Without true the values stay where they are, so c keeps its 0.25 however long the engine
    // runs on.
    other.Kill();
    e.Run(4, 0.25f);
    EXPECT_FLOAT_EQ(c.v, 0.25f);
}

TEST(SequenceTest, NestedSequencesAndDelays) {
    Engine e;
    Value a, b;
    Sequence inner = Tweens::Sequence().Append(a.To(1.0f, 0.5f));
    // b waits 0.25 s of its own delay after the inner sequence.
    Sequence outer = Tweens::Sequence().AppendInterval(0.25f).Append(inner).Append(
        b.To(1.0f, 0.5f).SetDelay(0.25f));
    // Interval 0.25 + inner 0.5 + delay 0.25 + b 0.5 = 1.5. The delay counts towards the length,
    // so b moves from 1 s on.
    EXPECT_FLOAT_EQ(outer.Duration(), 1.5f);
    e.Run(2, 0.25f);
    EXPECT_FLOAT_EQ(a.v, 0.5f);
    e.Run(2, 0.25f);
    EXPECT_FLOAT_EQ(a.v, 1.0f);
    EXPECT_EQ(b.v, 0.0f);
    e.Step(0.25f);
    EXPECT_FLOAT_EQ(b.v, 0.5f);
    e.Step(0.25f);
    EXPECT_FLOAT_EQ(b.v, 1.0f);
    EXPECT_FALSE(outer.IsActive());
}

TEST(SequenceTest, TheSequencesClockDrivesItsTweens) {
    Engine e;
    Value game, real;
    Tweens::Sequence().Append(game.To(1.0f, 1.0f).SetUpdate(true));  // the tween's own is ignored
    Tweens::Sequence().Append(real.To(1.0f, 1.0f)).SetUpdate(true);
    // With game time stopped, a sequence moves only if it runs on real time.
    Time::SetTimeScale(0.0f);
    // A time-scale tween inside makes its sequence run on real time.
    Tweens::Sequence().AppendInterval(0.25f).Append(
        Tweens::TimeScale(1.0f, 0.25f).SetEase(Ease::Linear));
    // The last sequence waits 0.25 s and then lifts the scale from 0 to 1 in the second step. Had
    // it run on game time, it would have waited for ever.
    e.Run(2, 0.25f);
    EXPECT_EQ(game.v, 0.0f);
    EXPECT_FLOAT_EQ(real.v, 0.5f);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1.0f);
}

TEST(SequenceTest, RefusesAdditionsThatWouldBreakIt) {
    Engine e;
    Value a, b, c;
    LogCapture log;
    Tween started = a.To(1.0f, 1.0f);
    e.Step(0.25f);
    // A tween that already runs on its own is refused, so s is still empty here.
    Sequence s = Tweens::Sequence().Append(started);
    EXPECT_TRUE(log.Contains("has already started"));
    Tween endless = b.To(1.0f, 0.5f).SetLoops(-1);
    s.Append(endless);
    EXPECT_TRUE(log.Contains("endless loops"));
    // The endless tween is taken in but counts as a single pass of 0.5 s, since nothing could
    // follow one without an end.
    EXPECT_FLOAT_EQ(s.Duration(), 0.5f);
    Sequence other = Tweens::Sequence();
    other.Append(endless);
    EXPECT_TRUE(log.Contains("already belongs to a sequence"));
    e.Step(0.25f);
    // The step above started s, and from then on its timeline is fixed: the length stays 0.5.
    s.Append(c.To(1.0f, 1.0f));
    EXPECT_TRUE(log.Contains("Sequence::Append: the sequence has started"));
    EXPECT_FLOAT_EQ(s.Duration(), 0.5f);
}

}  // namespace
}  // namespace engine
