// The hands' states and bobbing: the run alternation, ResetRun after a run, the idle bob and
// the jump bob that holds it off, the zipline grip's weights.

#include "game/player/hands.h"

#include "engine/animation/two_bone_ik.h"
#include "engine/core/engine.h"
#include "engine/core/transform.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace fletch {
namespace {

// Runs the hands on their own, without a character or level, and reads their state, height and
// grip weights after set times. SetState may enter another state than the one asked for, when a
// run is being left. The run's alternation and the idle bob then carry on by themselves as frames
// pass. A jump is a pair of calls, StartJump and EndJump, and the idle bob is held off from the
// first until the landing is done.
constexpr float kDt = 1.0f / 60;
using H = HandsAnimationType;

class HandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::SceneObject* object = e.CreateObject("Hands");
        // Placed before Init, so that the heights checked below are measured from a rest of 1.
        object->GetTransform().SetLocalPosition({0, 1, 0});
        hands = object->AddComponent<Hands>();
        hands->Init();
        e.Step(kDt);
    }
    void Run(float seconds) {
        // The small margin keeps rounding in the summed steps from adding a frame: 0.5 s is 30
        // frames.
        for (float t = 0; t < seconds - 1e-4f; t += kDt) e.Step(kDt);
    }
    float Height() const { return hands->BobTransform().LocalPosition().y; }

    engine::Engine e;
    Hands* hands = nullptr;
};

struct StateChange {
    std::string name;
    H from;
    H to;
    H expected;  // the state after the change
};

void PrintTo(const StateChange& c, std::ostream* os) {
    *os << c.name;
}

class ResetRunTest : public HandsTest, public ::testing::WithParamInterface<StateChange> {};

TEST_P(ResetRunTest, LeavingARunUnwindsIt) {
    const StateChange& c = GetParam();
    hands->SetState(c.from, 0.1f);
    // The change under test. Going from either run to a state that is no run lands in ResetRun
    // instead; from one run to the other, the request is followed as it stands.
    hands->SetState(c.to, 0.3f);
    EXPECT_EQ(hands->CurrentState(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ResetRunTest,
    ::testing::Values(StateChange{"Run1ToIdle", H::Run1, H::Idle, H::ResetRun},
                      StateChange{"Run2ToShoot", H::Run2, H::Shoot, H::ResetRun},
                      StateChange{"Run1ToRun2KeepsRunning", H::Run1, H::Run2, H::Run2},
                      StateChange{"Run2ToResetRunOnce", H::Run2, H::ResetRun, H::ResetRun},
                      StateChange{"IdleToPrepareShootIsPlain", H::Idle, H::PrepareShoot,
                                  H::PrepareShoot}),
    [](const auto& info) { return info.param.name; });

TEST_F(HandsTest, RunAlternatesEveryFourTenths) {
    hands->RunAnimation();
    EXPECT_EQ(hands->CurrentState(), H::Run1);
    // 0.45 s lies just past the first switch at 0.4 s, and the next check, at 0.85 s, just past
    // the second at 0.8 s.
    Run(0.45f);
    EXPECT_EQ(hands->CurrentState(), H::Run2);
    Run(0.4f);
    EXPECT_EQ(hands->CurrentState(), H::Run1);
    // Another state ends the alternation (through ResetRun).
    hands->SetState(H::Idle, 0.3f);
    Run(1.0f);
    // A second would hold two more switches, so a timer still running would have brought a run
    // back. Nor do the hands go on to Idle by themselves.
    EXPECT_EQ(hands->CurrentState(), H::ResetRun);
}

TEST_F(HandsTest, IdleBobsBetweenRestAndItsDepth) {
    hands->SetState(H::Idle, 0.3f);
    EXPECT_TRUE(hands->IsIdleShaking());
    // 0.25 s back to rest, then 0.5 s down to the bottom.
    Run(0.75f);
    EXPECT_NEAR(Height(), 1.0f - hands->_idleShakingStrange, 0.01f);
    // Half a second up again, as long as the way down.
    Run(0.5f);
    EXPECT_NEAR(Height(), 1.0f, 0.01f);
    // Another state stops the bob and goes back to rest.
    hands->SetState(H::PrepareShoot, 0.2f);
    Run(0.5f);
    EXPECT_FALSE(hands->IsIdleShaking());
    EXPECT_NEAR(Height(), 1.0f, 1e-3f);
}

TEST_F(HandsTest, NoIdleBobDuringAJump) {
    hands->StartJump();
    Run(0.2f);
    hands->SetState(H::Idle, 0.3f);
    EXPECT_FALSE(hands->IsIdleShaking());
    Run(0.5f);
    // The lift is held until EndJump, however long the jump lasts, and the Idle set in the air has
    // not disturbed it.
    EXPECT_NEAR(Height(), 1.0f + Hands::kJumpLift, 1e-3f);
    EXPECT_TRUE(hands->IsJumping());
    hands->SetState(H::Idle, 0.3f);
    EXPECT_FALSE(hands->IsIdleShaking());

    bool landed = false;
    hands->EndJump([&] { landed = true; });
    // The landing first dips below rest, and 0.45 s after the call it is back up and has reported
    // its end.
    Run(0.2f);
    EXPECT_NEAR(Height(), 1.0f - Hands::kLandingDip, 1e-3f);
    Run(0.25f);
    EXPECT_TRUE(landed);
    EXPECT_FALSE(hands->IsJumping());
    EXPECT_NEAR(Height(), 1.0f, 1e-3f);
    hands->SetState(H::Idle, 0.3f);
    EXPECT_TRUE(hands->IsIdleShaking());
}

TEST_F(HandsTest, ZiplineGripWeightsFollowTogether) {
    auto* ik = hands->GetSceneObject().AddComponent<engine::TwoBoneIK>();
    hands->SetZiplineConstraint(ik);
    hands->SetZipline(false, true);
    EXPECT_FLOAT_EQ(ik->PositionWeight(), 0.0f);
    EXPECT_FLOAT_EQ(ik->RotationWeight(), 0.0f);
    hands->SetZipline(true, false);
    // Partway through the change, which is over by 0.55 s; both weights must rise in step.
    Run(0.25f);
    EXPECT_GT(ik->PositionWeight(), 0.2f);
    EXPECT_LT(ik->PositionWeight(), 0.99f);
    EXPECT_FLOAT_EQ(ik->RotationWeight(), ik->PositionWeight());
    Run(0.3f);
    EXPECT_FLOAT_EQ(ik->PositionWeight(), 1.0f);
    EXPECT_FLOAT_EQ(ik->RotationWeight(), 1.0f);
    // Letting go at once cancels the running change.
    hands->SetZipline(true, false);
    hands->SetZipline(false, true);
    // Long enough for the cancelled grasp to have reached 1, had it kept running.
    Run(0.6f);
    EXPECT_FLOAT_EQ(ik->PositionWeight(), 0.0f);
}

}  // namespace
}  // namespace fletch
