/*
 * Drives BlendTree2DController through state changes by stepping the engine and reading the
 * animator's parameters between steps. SetState takes the entries whose Key is the new state,
 * eases their parameters from the present values to the entries' values over the given seconds,
 * and runs the completion when that time has passed. The tests fill the entry list after the
 * controller is built, which works only because the controller reads the fixture's own list. A new
 * SetState replaces the transition and the completion still under way.
 */
#include "core/animation/blend_tree_controller.h"

#include "tests/core/animation/animation_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace fletch {
namespace {

enum class HandsState : int32_t { Idle = 0, Shoot = 1, Run1 = 2, Empty = 3 };

}  // namespace

// The unnamed namespace is closed around this because a template can only be specialised from a
// namespace that encloses it.
template <>
struct EnumNames<HandsState> {
    static constexpr std::string_view TypeName = "HandsState";
    static constexpr std::array<EnumEntry<HandsState>, 4> Values{{
        {HandsState::Idle, "Idle"},
        {HandsState::Shoot, "Shoot"},
        {HandsState::Run1, "Run1"},
        {HandsState::Empty, "Empty"},
    }};
};

namespace {

constexpr float kTol = 1e-3f;

// With reset on, the parameter is put to 0 when the state starts, before any easing.
BlendTreeData<HandsState> Entry1D(HandsState key, float value, bool reset = false) {
    BlendTreeData<HandsState> d;
    d.Key = key;
    d.BlendTreeType = BlendTreeType::_1D;
    d.KeyAnimator = "Blend";
    d.Value = value;
    d.IsResetOnStart1D = reset;
    return d;
}

BlendTreeData<HandsState> Entry2D(HandsState key, glm::vec2 value) {
    BlendTreeData<HandsState> d;
    d.Key = key;
    d.BlendTreeType = BlendTreeType::_2D;
    d.FirstKeyAnimator2D = "X";
    d.SecondKeyAnimator2D = "Y";
    d.Value2D = value;
    return d;
}

class BlendTreeControllerTest : public AnimationFixture {
protected:
    // Declared before the controller, whose initialiser takes it; the other order would hand over
    // a list not yet constructed.
    std::vector<BlendTreeData<HandsState>> datas;
    BlendTree2DController<HandsState> controller{animator, datas};
};

TEST_F(BlendTreeControllerTest, OneDimensionalTransitionEasesInAndOut) {
    animator->SetFloat("Blend", 0.2f);
    datas = {Entry1D(HandsState::Shoot, 1.0f)};
    controller.SetState(HandsState::Shoot, 0.4f);
    engine.Step(0.1f);
    // In-out sine is slow at the start: a quarter of the time gives 14.6 % of the way.
    EXPECT_NEAR(animator->GetFloat("Blend"), 0.2f + 0.8f * 0.14645f, kTol);
    engine.Step(0.1f);
    EXPECT_NEAR(animator->GetFloat("Blend"), 0.6f, kTol);  // half-way in time and value
    // This brings the time to 0.5 s, past the 0.4 s asked for, so it also shows that the value
    // stops at its target.
    engine.Run(3, 0.1f);
    EXPECT_NEAR(animator->GetFloat("Blend"), 1.0f, kTol);
}

TEST_F(BlendTreeControllerTest, TwoDimensionalTransitionMovesBothParametersTogether) {
    datas = {Entry2D(HandsState::Run1, {1.0f, -1.0f})};
    controller.SetState(HandsState::Run1, 0.2f);
    engine.Step(0.1f);
    const float x = animator->GetFloat("X"), y = animator->GetFloat("Y");
    EXPECT_GT(x, 0.0f);
    EXPECT_LT(x, 1.0f);
    // Both parameters start at 0 and head for 1 and -1, so they mirror each other at any moment
    // only if they share one eased fraction.
    EXPECT_NEAR(y, -x, kTol);
    engine.Run(2, 0.1f);
    EXPECT_NEAR(animator->GetFloat("X"), 1.0f, kTol);
    EXPECT_NEAR(animator->GetFloat("Y"), -1.0f, kTol);
}

TEST_F(BlendTreeControllerTest, StateWithoutEntriesStillChangesAndCompletes) {
    std::vector<HandsState> changes;
    auto sub = controller.OnChangedState.Subscribe([&](HandsState s) { changes.push_back(s); });
    int completed = 0;
    controller.SetState(HandsState::Idle, 0.0f);
    controller.SetState(HandsState::Empty, 0.3f, [&] { ++completed; });
    EXPECT_EQ(controller.LastState(), HandsState::Idle);
    EXPECT_EQ(controller.CurrentState(), HandsState::Empty);
    // Checked before the engine has stepped: the state and its event change inside SetState, and
    // only the completion waits.
    EXPECT_EQ(changes, (std::vector<HandsState>{HandsState::Idle, HandsState::Empty}));
    // The checks fall at 0.2 s and 0.4 s, on either side of the 0.3 s duration, so rounding in the
    // summed steps cannot decide them.
    engine.Run(2, 0.1f);
    EXPECT_EQ(completed, 0);
    engine.Run(2, 0.1f);
    EXPECT_EQ(completed, 1);
    engine.Run(5, 0.1f);
    EXPECT_EQ(completed, 1);
}

TEST_F(BlendTreeControllerTest, OnlyTheLatestCompletionRuns) {
    std::vector<int> completed;
    controller.SetState(HandsState::Shoot, 0.4f, [&] { completed.push_back(1); });
    engine.Step(0.1f);
    controller.SetState(HandsState::Idle, 0.4f, [&] { completed.push_back(2); });
    // One second is long enough for both 0.4 s timers, so a list holding only 2 shows that the
    // first completion was dropped, not merely late.
    engine.Run(10, 0.1f);
    EXPECT_EQ(completed, (std::vector<int>{2}));
}

// Both entries have the key Shoot and the type _1D. Only the later one eases, but the earlier
// one's reset still happens: X drops from 0.9 to 0 and never heads for its 0.5.
TEST_F(BlendTreeControllerTest, LaterEntryOfOneKindReplacesTheEarlierOne) {
    BlendTreeData<HandsState> other = Entry1D(HandsState::Shoot, 0.5f, true);
    other.KeyAnimator = "X";
    datas = {other, Entry1D(HandsState::Shoot, 1.0f)};
    animator->SetFloat("X", 0.9f);
    controller.SetState(HandsState::Shoot, 0.2f);
    engine.Run(5, 0.1f);
    EXPECT_NEAR(animator->GetFloat("Blend"), 1.0f, kTol);
    EXPECT_NEAR(animator->GetFloat("X"), 0.0f, kTol);  // reset, then never moved
}

TEST_F(BlendTreeControllerTest, NewStateTakesOverFromWhereTheParameterIs) {
    datas = {Entry1D(HandsState::Shoot, 1.0f), Entry1D(HandsState::Idle, 0.0f)};
    controller.SetState(HandsState::Shoot, 0.4f);
    engine.Run(2, 0.1f);  // half-way: 0.5
    controller.SetState(HandsState::Idle, 0.4f);
    engine.Run(2, 0.1f);
    // Half-way from 0.5 down to 0. Starting from the Shoot entry's 1.0 instead would give 0.5
    // here.
    EXPECT_NEAR(animator->GetFloat("Blend"), 0.25f, kTol);
    engine.Run(3, 0.1f);
    EXPECT_NEAR(animator->GetFloat("Blend"), 0.0f, kTol);
}

// The clock is chosen when SetState is called: a time scale of 0 at that moment puts the
// transition and its completion on real time.
TEST_F(BlendTreeControllerTest, TimersStartedInSlowMotionRunOnRealTime) {
    datas = {Entry1D(HandsState::Shoot, 1.0f)};
    int completed = 0;
    engine.GetTime().timeScale = 0.0f;  // a pause: game time stands still
    controller.SetState(HandsState::Shoot, 0.2f, [&] { ++completed; });
    engine.Run(3, 0.1f);
    EXPECT_NEAR(animator->GetFloat("Blend"), 1.0f, kTol);
    EXPECT_EQ(completed, 1);
    // Started at full speed, a timer follows game time and a later pause holds it.
    engine.GetTime().timeScale = 1.0f;
    // Idle has no entry in this list, so only the completion timer is under test. The pause comes
    // after the start, and 0.5 s of steps leave the count at 1.
    controller.SetState(HandsState::Idle, 0.2f, [&] { ++completed; });
    engine.GetTime().timeScale = 0.0f;
    engine.Run(5, 0.1f);
    EXPECT_EQ(completed, 1);
}

TEST_F(BlendTreeControllerTest, FoldoutGroupNameShowsKeyAndType) {
    // The type part is the enumerator's own name, which is why the underscore shows.
    EXPECT_EQ(Entry2D(HandsState::Run1, {}).GetFoldoutGroupName(), "Run1 | _2D");
    EXPECT_EQ(Entry1D(HandsState::Idle, 0).GetFoldoutGroupName(), "Idle | _1D");
}

}  // namespace
}  // namespace fletch
