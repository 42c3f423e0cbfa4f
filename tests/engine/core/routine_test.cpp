/*
 * Exercises coroutines owned by a behaviour: when they resume, which clock their waits follow and
 * what ends them. StartRoutine runs the body at once up to its first wait; after that, Step or Run
 * resumes it at the point in the frame that its wait names. The routines report through pointers
 * to the test's locals, so counters and logs show how far a body got. Stopping a routine by its
 * handle, or destroying or deactivating its owner, ends it early.
 */
#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

class Host : public Behaviour {};

struct RoutineTest : ::testing::Test {
    Engine engine;
    // Members are initialised in declaration order, so engine must stay above host.
    Host* host = engine.CreateObject("host")->AddComponent<Host>();
};

// With frames = 3 the counter is 1 after the start, then 2 and 3 after two frames. The third frame
// leaves the loop and adds 100, giving 103.
Routine CountFrames(int* counter, int frames) {
    for (int i = 0; i < frames; ++i) {
        ++*counter;
        co_await WaitForFrame{};
    }
    *counter += 100;
}

TEST_F(RoutineTest, RunsAtOnceUpToFirstWaitThenOncePerFrame) {
    int n = 0;
    RoutineHandle h = host->StartRoutine(CountFrames(&n, 3));
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(engine.IsRoutineRunning(h));
    engine.Step(0.01f);
    EXPECT_EQ(n, 2);
    engine.Step(0.01f);
    EXPECT_EQ(n, 3);
    engine.Step(0.01f);
    EXPECT_EQ(n, 103);
    EXPECT_FALSE(engine.IsRoutineRunning(h));
}

// Waits on scaled game time only; the unscaled wait is in WaitReal.
Routine WaitGameAndReal(std::vector<std::string>* log) {
    co_await WaitForSeconds{1.0f};
    log->push_back("game");
}
Routine WaitReal(std::vector<std::string>* log) {
    co_await WaitForRealSeconds{1.0f};
    log->push_back("real");
}

TEST_F(RoutineTest, TimeScaleZeroStopsGameWaitsButNotRealWaits) {
    std::vector<std::string> log;
    host->StartRoutine(WaitGameAndReal(&log));
    host->StartRoutine(WaitReal(&log));
    Time::SetTimeScale(0.0f);
    engine.Run(60, 1.0f / 50);  // 1.2 real seconds
    EXPECT_EQ(log, std::vector<std::string>{"real"});
    Time::SetTimeScale(1.0f);
    // The frames at scale zero added nothing to the game wait, so it needs a full second from
    // here; 51 frames give 1.02.
    engine.Run(51, 1.0f / 50);
    EXPECT_EQ(log, (std::vector<std::string>{"real", "game"}));
}

TEST_F(RoutineTest, HalfTimeScaleDoublesGameWait) {
    std::vector<std::string> log;
    Time::SetTimeScale(0.5f);
    host->StartRoutine(WaitGameAndReal(&log));
    engine.Run(99, 0.02f);  // 1.98 real s = 0.99 game s
    EXPECT_TRUE(log.empty());
    // The hundredth frame completes 1.0 game second.
    engine.Run(1, 0.02f);
    EXPECT_EQ(log.size(), 1u);
}

Routine Inner(std::vector<int>* seq) {
    seq->push_back(2);
    co_await WaitForFrame{};
    seq->push_back(3);
}
Routine Outer(std::vector<int>* seq) {
    seq->push_back(1);
    co_await Inner(seq);
    seq->push_back(4);
    co_await WaitForEndOfFrame{};
    seq->push_back(5);
}

TEST_F(RoutineTest, AwaitingAnotherRoutineRunsItToTheEnd) {
    std::vector<int> seq;
    host->StartRoutine(Outer(&seq));
    EXPECT_EQ(seq, (std::vector<int>{1, 2}));
    engine.Step(0.01f);
    // One frame covers the rest: Inner resumes and ends, Outer goes on at once with 4, and the end
    // of that same frame yields 5.
    EXPECT_EQ(seq, (std::vector<int>{1, 2, 3, 4, 5}));
}

class EndOfFrameProbe : public Behaviour {
public:
    // Must be set before the first LateUpdate, which dereferences it.
    std::vector<std::string>* log;

protected:
    void LateUpdate() override { log->push_back("late"); }
};

Routine EndOfFrameTwice(std::vector<std::string>* log) {
    co_await WaitForEndOfFrame{};
    log->push_back("eof1");
    co_await WaitForEndOfFrame{};  // the next frame's end, not this one again
    log->push_back("eof2");
}

TEST_F(RoutineTest, EndOfFrameResumesAfterLateUpdateOncePerFrame) {
    std::vector<std::string> log;
    host->GetSceneObject().AddComponent<EndOfFrameProbe>()->log = &log;
    host->StartRoutine(EndOfFrameTwice(&log));
    engine.Step(0.01f);
    EXPECT_EQ(log, (std::vector<std::string>{"late", "eof1"}));
    engine.Step(0.01f);
    EXPECT_EQ(log, (std::vector<std::string>{"late", "eof1", "late", "eof2"}));
}

Routine Forever(int* n) {
    for (;;) {
        ++*n;
        co_await WaitForFrame{};
    }
}

TEST_F(RoutineTest, StopByHandleAndStaleHandleIsHarmless) {
    int n = 0;
    RoutineHandle h = host->StartRoutine(Forever(&n));
    RoutineHandle copy = h;
    engine.Step(0.01f);
    host->StopRoutine(h);
    // StopRoutine clears the handle it is given, so only the copy taken earlier still holds the
    // old value.
    EXPECT_FALSE(h.IsValid());
    engine.Run(3, 0.01f);
    EXPECT_EQ(n, 2);
    // The stale copy must not stop a routine that took over its slot.
    int m = 0;
    RoutineHandle other = host->StartRoutine(Forever(&m));
    host->StopRoutine(copy);
    EXPECT_TRUE(engine.IsRoutineRunning(other));
}

TEST_F(RoutineTest, OwnerDestroyedOrDeactivatedStopsRoutines) {
    int a = 0, b = 0;
    Host* other = engine.CreateObject("other")->AddComponent<Host>();
    host->StartRoutine(Forever(&a));
    other->StartRoutine(Forever(&b));
    engine.Destroy(&host->GetSceneObject());
    other->GetSceneObject().SetActive(false);
    engine.Run(3, 0.01f);
    EXPECT_EQ(a, 2);  // the host lives until the end of the frame of Destroy
    EXPECT_EQ(b, 1);  // deactivation stops at once
    EXPECT_EQ(engine.RunningRoutineCount(), 0u);
}

// Takes a pointer to the handle because the first part runs inside StartRoutine, before the caller
// has a handle to assign. Reading it makes sense only after the first wait.
Routine StopsItself(Host* host, RoutineHandle* self, int* n) {
    ++*n;
    co_await WaitForFrame{};
    host->StopRoutine(*self);
    ++*n;  // still runs to its next wait
    co_await WaitForFrame{};
    ++*n;
}

TEST_F(RoutineTest, RoutineMayStopItself) {
    int n = 0;
    RoutineHandle h;
    h = host->StartRoutine(StopsItself(host, &h, &n));
    engine.Run(4, 0.01f);
    // One count at the start and one after the stop; the third increment is never reached.
    EXPECT_EQ(n, 2);
    EXPECT_EQ(engine.RunningRoutineCount(), 0u);
}

Routine WaitFor(bool* flag, int* n) {
    // The lambda copies the pointer, not the flag, so a check reads the flag's current value.
    co_await WaitUntil{[flag] { return *flag; }};
    ++*n;
}

TEST_F(RoutineTest, WaitUntilChecksOncePerFrame) {
    bool flag = true;  // true already, but the check starts next frame
    int n = 0;
    host->StartRoutine(WaitFor(&flag, &n));
    EXPECT_EQ(n, 0);
    engine.Step(0.01f);
    EXPECT_EQ(n, 1);
}

TEST_F(RoutineTest, InactiveOwnerCannotStartRoutine) {
    LogCapture log;
    host->GetSceneObject().SetActive(false);
    int n = 0;
    RoutineHandle h = host->StartRoutine(Forever(&n));
    EXPECT_FALSE(h.IsValid());
    // A refused routine does not even run up to its first wait.
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(log.Contains("inactive"));
}

}  // namespace
}  // namespace engine
