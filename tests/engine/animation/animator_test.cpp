/*
 * Advances an Animator on a rig with one bone and checks its parameters, transitions, fades,
 * events, blend trees and layers. Controllers are built in code from clips that hold the bone at a
 * constant x, so the x read back shows which states contribute and with what weight. A test shapes
 * its controller first, passes it to Make or adds it to a rig of its own, then sets parameters
 * before the Advance that should see them. Where the engine's clock or the order within a frame
 * matters, whole engine frames are run instead.
 */
#include "engine/animation/animator.h"

#include "engine/animation/animation_system.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "tests/engine/animation/animation_test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

using namespace engine::testing;
using PT = AnimatorParameterType;

// Leaves room for rounding, since steps such as 0.1 are not exact in binary and their errors add
// up.
constexpr float kTol = 1e-4f;

class AnimatorTest : public ::testing::Test {
protected:
    Engine engine;
    // Declared after engine, which it needs to create its objects.
    Rig rig{engine};

    // Two states: A (x = 0) and B (x = 1), 1 s loops.
    std::shared_ptr<AnimatorControllerAsset> TwoStates() {
        // With A at 0 and B at 1, the bone's x during a fade is the weight of B. No transitions
        // are set, so the animator stays in A until a test adds some or calls Play or CrossFade.
        // There is one parameter of each type for conditions to use.
        auto c = std::make_shared<AnimatorControllerAsset>();
        c->parameters = {Param("Go", PT::Trigger), Param("Flag", PT::Bool),
                         Param("Speed", PT::Float), Param("Index", PT::Int)};
        AnimatorLayer layer;
        layer.states = {ClipState("A", HoldClip("a", 0)), ClipState("B", HoldClip("b", 1))};
        c->layers.push_back(std::move(layer));
        return c;
    }
    // Puts the Animator on the fixture's rig. Calling it twice would leave two animators posing
    // the same bone, so tests that need several make a Rig for each.
    Animator* Make(std::shared_ptr<AnimatorControllerAsset> c) {
        c->Validate();
        return rig.root->AddComponent<Animator>(std::move(c));
    }
};

TEST_F(AnimatorTest, ParametersKeepTheirValuesByType) {
    auto* a = Make(TwoStates());
    LogCapture log;
    a->SetFloat("Speed", 2.5f);
    a->SetInteger("Index", 3);
    a->SetBool("Flag", true);
    a->SetTrigger("Go");
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 2.5f);
    EXPECT_EQ(a->GetInteger("Index"), 3);
    EXPECT_TRUE(a->GetBool("Flag"));
    EXPECT_TRUE(a->IsTriggerSet("Go"));
    a->ResetTrigger("Go");
    EXPECT_FALSE(a->IsTriggerSet("Go"));
    // Correct names and types must log nothing, or the error checks in the next test would prove
    // little.
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(AnimatorTest, UnknownOrMistypedNamesLogOnceAndChangeNothing) {
    auto* a = Make(TwoStates());
    LogCapture log;
    a->SetFloat("Wlak", 1);
    a->SetFloat("Wlak", 2);
    EXPECT_EQ(log.Count("parameter 'Wlak' does not exist"), 1u);
    EXPECT_TRUE(log.Contains("Animator on 'Rig'"));
    // A value of the wrong type is refused rather than converted: the float stays 0 and does not
    // become 7 or 8. The repeated call adds no second log line.
    a->SetInteger("Speed", 7);  // a float parameter
    a->SetInteger("Speed", 8);
    EXPECT_EQ(log.Count("parameter 'Speed' is a Float, not a Int"), 1u);
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 0.0f);
    a->SetBool("Go", true);  // a trigger is not a bool
    EXPECT_FALSE(a->IsTriggerSet("Go"));
    for (const auto& line : log.Lines()) EXPECT_EQ(line.level, LogLevel::Error);
}

TEST_F(AnimatorTest, TriggerStartsItsTransitionOnceAndIsConsumed) {
    auto c = TwoStates();
    // A and B both leave on Go: a trigger that is not consumed would bounce back and forth.
    c->layers[0].transitions = {Transition(0, 1, {Cond("Go", ConditionMode::Trigger)}),
                                Transition(1, 0, {Cond("Go", ConditionMode::Trigger)})};
    auto* a = Make(c);
    a->SetTrigger("Go");
    a->SetTrigger("Go");  // setting twice before an update is still one transition
    a->Advance(0.1f);
    EXPECT_EQ(a->CurrentStateName(), "B");
    EXPECT_FALSE(a->IsTriggerSet("Go"));
    a->Advance(0.1f);
    a->Advance(0.1f);
    EXPECT_EQ(a->CurrentStateName(), "B");
    // 0.2 and not 0.3: B starts at time 0 in the advance that takes the transition, and only the
    // two later steps move it on.
    EXPECT_NEAR(a->CurrentNormalizedTime(), 0.2f, kTol);
    EXPECT_NEAR(rig.X(), 1.0f, kTol);
}

TEST_F(AnimatorTest, TriggerWithoutAMatchingTransitionStaysSet) {
    auto c = TwoStates();
    // Only from B; the animator is in A.
    c->layers[0].transitions = {Transition(1, 0, {Cond("Go", ConditionMode::Trigger)})};
    auto* a = Make(c);
    a->SetTrigger("Go");
    a->Advance(0.1f);
    EXPECT_TRUE(a->IsTriggerSet("Go"));
    // Go was set while in A and is still waiting, so the next advance takes B's transition back to
    // A and uses the trigger up.
    a->Play("B");
    a->Advance(0.1f);
    EXPECT_EQ(a->CurrentStateName(), "A");
    EXPECT_FALSE(a->IsTriggerSet("Go"));
}

TEST_F(AnimatorTest, ConditionModesCompareTheirParameter) {
    struct Case {
        ConditionMode mode;
        std::string parameter;
        float threshold;
        // Does nothing in the cases that test a Bool's starting value, which is false.
        std::function<void(Animator&)> set;
        bool taken;
    };
    // Greater and Less are strict: 0.5 does not pass Greater 0.5, and 2 does not pass Less 2.
    const std::vector<Case> cases = {
        {ConditionMode::Greater, "Speed", 0.5f, [](Animator& a) { a.SetFloat("Speed", 0.6f); },
         true},
        {ConditionMode::Greater, "Speed", 0.5f, [](Animator& a) { a.SetFloat("Speed", 0.5f); },
         false},
        {ConditionMode::Less, "Speed", 0.5f, [](Animator& a) { a.SetFloat("Speed", 0.4f); }, true},
        {ConditionMode::Less, "Index", 2, [](Animator& a) { a.SetInteger("Index", 2); }, false},
        {ConditionMode::Equals, "Index", 2, [](Animator& a) { a.SetInteger("Index", 2); }, true},
        {ConditionMode::Equals, "Index", 2, [](Animator& a) { a.SetInteger("Index", 1); }, false},
        {ConditionMode::NotEquals, "Index", 2, [](Animator& a) { a.SetInteger("Index", 1); }, true},
        {ConditionMode::True, "Flag", 0, [](Animator& a) { a.SetBool("Flag", true); }, true},
        {ConditionMode::True, "Flag", 0, [](Animator&) {}, false},
        {ConditionMode::False, "Flag", 0, [](Animator&) {}, true},
        {ConditionMode::False, "Flag", 0, [](Animator& a) { a.SetBool("Flag", true); }, false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& k = cases[i];
        auto c = TwoStates();
        c->layers[0].transitions = {Transition(0, 1, {Cond(k.parameter, k.mode, k.threshold)})};
        // A rig for each case, so the animators of earlier cases do not share its bone or its
        // parameters.
        Rig r(engine);
        auto* a = r.root->AddComponent<Animator>(c);
        k.set(*a);
        a->Advance(0.1f);
        // The transitions have no duration, so one advance is enough to arrive in B if the
        // condition holds.
        EXPECT_EQ(a->CurrentStateName() == "B", k.taken) << "case " << i;
    }
}

TEST_F(AnimatorTest, ExitTimeWaitsForTheSourceStateToReachIt) {
    auto c = TwoStates();
    AnimatorTransition t = Transition(0, 1, {});
    t.hasExitTime = true;
    t.exitTime = 1.5f;  // one and a half passes of the 1 s clip
    c->layers[0].transitions = {t};
    auto* a = Make(c);
    // The time reaches 1.0 and then 1.4, both short of 1.5; the last step takes it to 1.6. It
    // counts on across the loop, since a time wrapped at 1 would never reach 1.5.
    a->Advance(1.0f);
    a->Advance(0.4f);
    EXPECT_EQ(a->CurrentStateName(), "A");
    a->Advance(0.2f);
    EXPECT_EQ(a->CurrentStateName(), "B");
}

TEST_F(AnimatorTest, ExitTimeBelowOneIsCheckedOncePerLoop) {
    auto c = TwoStates();
    AnimatorTransition t = Transition(0, 1, {Cond("Flag", ConditionMode::True)});
    t.hasExitTime = true;
    // Below 1 the exit time recurs in each pass, at 0.75, 1.75 and so on. The condition counts
    // only in a step that crosses one of these points, so turning Flag on at 0.8 has no effect
    // until 1.75.
    t.exitTime = 0.75f;
    c->layers[0].transitions = {t};
    auto* a = Make(c);
    a->Advance(0.8f);  // crosses 0.75 with Flag off
    a->SetBool("Flag", true);
    a->Advance(0.5f);  // 1.3: between crossings
    EXPECT_EQ(a->CurrentStateName(), "A");
    a->Advance(0.5f);  // 1.8: crosses 1.75
    EXPECT_EQ(a->CurrentStateName(), "B");
}

TEST_F(AnimatorTest, CrossFadeBlendsThePoseByElapsedTime) {
    auto c = TwoStates();
    c->layers[0].transitions = {
        Transition(kAnyState, 1, {Cond("Go", ConditionMode::Trigger)}, 0.4f)};
    auto* a = Make(c);
    a->Advance(0.1f);
    EXPECT_NEAR(rig.X(), 0.0f, kTol);
    a->SetTrigger("Go");
    a->Advance(0.0f);  // the transition starts; nothing of B shows yet
    EXPECT_TRUE(a->IsInTransition());
    EXPECT_NEAR(rig.X(), 0.0f, kTol);
    a->Advance(0.1f);
    // 0.1 s of a 0.4 s fade gives B a weight of 0.25, and B holds x = 1.
    EXPECT_NEAR(rig.X(), 0.25f, kTol);
    a->Advance(0.1f);
    EXPECT_NEAR(rig.X(), 0.5f, kTol);
    EXPECT_NEAR(a->TransitionProgress(), 0.5f, kTol);
    // The state being left stays the current one until the fade ends; the target is reported as
    // the next state.
    EXPECT_EQ(a->CurrentStateName(), "A");
    EXPECT_EQ(a->NextStateName(), "B");
    EXPECT_NEAR(a->NextNormalizedTime(), 0.2f, kTol);
    a->Advance(0.2f);
    EXPECT_NEAR(rig.X(), 1.0f, kTol);
    EXPECT_FALSE(a->IsInTransition());
    EXPECT_EQ(a->CurrentStateName(), "B");
    // B has been playing since the fade began, 0.1 + 0.1 + 0.2 s, and keeps that time when it
    // becomes current instead of starting again.
    EXPECT_NEAR(a->CurrentNormalizedTime(), 0.4f, kTol);
}

TEST_F(AnimatorTest, AnyStateTransitionInterruptsACrossFade) {
    auto c = TwoStates();
    c->layers[0].states.push_back(ClipState("C", HoldClip("c", 4)));
    c->layers[0].transitions = {Transition(kAnyState, 2, {Cond("Flag", ConditionMode::True)}, 0.2f),
                                Transition(0, 1, {Cond("Go", ConditionMode::Trigger)}, 1.0f)};
    auto* a = Make(c);
    a->SetTrigger("Go");
    a->Advance(0.0f);
    a->Advance(0.2f);  // 20 % towards B
    EXPECT_EQ(a->NextStateName(), "B");
    a->SetBool("Flag", true);
    // An advance of zero still evaluates transitions, so the interruption can be seen before the
    // new fade has moved.
    a->Advance(0.0f);
    EXPECT_EQ(a->NextStateName(), "C");
    EXPECT_EQ(a->CurrentStateName(), "A");  // B had less than half the weight
    // Covers the whole 0.2 s fade to C, so nothing of A or B is left in the pose and x is exactly
    // C's 4.
    a->Advance(0.2f);
    EXPECT_EQ(a->CurrentStateName(), "C");
    EXPECT_NEAR(rig.X(), 4.0f, kTol);
}

TEST_F(AnimatorTest, PlayAndCrossFadeByName) {
    auto* a = Make(TwoStates());
    // The last argument is the normalised time to start at. State and time can be read back at
    // once, without an advance.
    a->Play("B", -1, 0.25f);
    EXPECT_EQ(a->CurrentStateName(), "B");
    EXPECT_NEAR(a->CurrentNormalizedTime(), 0.25f, kTol);
    a->CrossFade("A", 0.5f);
    // Half of the 0.5 s fade from B at 1 to A at 0, so x = 0.5.
    a->Advance(0.25f);
    EXPECT_NEAR(rig.X(), 0.5f, kTol);
    LogCapture log;
    a->Play("Nowhere");
    a->CrossFade("Nowhere", 0.1f);
    // Both calls fail on the same name but share one log line, and neither disturbs the fade to A
    // that is under way.
    EXPECT_EQ(log.Count("state 'Nowhere' does not exist"), 1u);
    EXPECT_EQ(a->NextStateName(), "A");
}

// Records event names with the state's normalised time.
struct EventLog {
    std::vector<std::string> names;
    void Listen(Animator& a) {
        // The listener captures this, so the log must not move or be destroyed while the animator
        // can still deliver events. The name is copied into a string of its own.
        a.OnAnimationEvent.Add([this](const AnimationEvent& e) { names.emplace_back(e.name); });
    }
};

TEST_F(AnimatorTest, EventFiresOncePerPassEvenWhenAFrameJumpsOverIt) {
    auto clip = HoldClip("loop", 0, 1.0f, true);
    AddEvent(*clip, 0.5f, "Step");
    auto c = TwoStates();
    c->layers[0].states[0].clip = clip;
    auto* a = Make(c);
    EventLog events;
    events.Listen(*a);
    for (int i = 0; i < 30; ++i) a->Advance(0.1f);  // three loops in small steps
    // One event for each pass, at 0.5, 1.5 and 2.5.
    EXPECT_EQ(events.names.size(), 3u);
    events.names.clear();
    a->Advance(0.9f);  // 3.0 -> 3.9 jumps over 3.5
    EXPECT_EQ(events.names.size(), 1u);
    events.names.clear();
    a->Advance(2.0f);  // 3.9 -> 5.9 passes 4.5 and 5.5
    EXPECT_EQ(events.names.size(), 2u);
    events.names.clear();
    // From 5.9 neither a step of zero nor one to 5.95 reaches an event time, and the event at 5.5
    // must not be delivered again.
    a->Advance(0.0f);
    a->Advance(0.05f);
    EXPECT_TRUE(events.names.empty());
}

TEST_F(AnimatorTest, EventsAtTheEdgesOfClampedAndLoopingClips) {
    // The steps are the lengths of successive advances, and expected is the number of events over
    // all of them.
    struct Case {
        bool loop;
        float eventTime;
        std::vector<float> steps;
        size_t expected;
    };
    // An event at time 0 fires in the first advance, even one of zero length. An event on the
    // boundary fires when the time arrives there and not again in the next step: with loop on and
    // the event at 1.0, the times 0.5, 1.0 and 1.5 give one event.
    const std::vector<Case> cases = {
        {false, 0.5f, {5.0f}, 1},  // a clamped clip passes its time once
        {false, 0.5f, {0.3f, 0.3f, 3.0f}, 1},
        {false, 1.0f, {0.5f, 0.5f, 0.5f}, 1},  // at the very end
        {false, 0.0f, {0.0f, 0.5f}, 1},        // at the very start
        {true, 0.0f, {0.5f, 0.5f, 0.5f}, 2},   // start, then the wrap at 1.0
        {true, 1.0f, {0.5f, 0.5f, 0.5f}, 1},   // the end of the first pass
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& k = cases[i];
        auto clip = HoldClip("clip", 0, 1.0f, k.loop);
        AddEvent(*clip, k.eventTime, "E");
        auto c = TwoStates();
        c->layers[0].states[0].clip = clip;
        Rig r(engine);
        auto* a = r.root->AddComponent<Animator>(c);
        EventLog events;
        events.Listen(*a);
        for (float s : k.steps) a->Advance(s);
        EXPECT_EQ(events.names.size(), k.expected) << "case " << i;
    }
}

TEST_F(AnimatorTest, EventsArriveInTimeOrderWithTheirData) {
    auto clip = HoldClip("clip", 0, 1.0f, true);
    AddEvent(*clip, 0.6f, "Late");
    AddEvent(*clip, 0.2f, "Early");
    // AddEvent calls Finish, which puts the events in time order, so index 1 is Late although it
    // was added first.
    clip->events[1].stringParameter = "button";
    clip->events[1].intParameter = 4;
    auto c = TwoStates();
    c->layers[0].states[0].clip = clip;
    auto* a = Make(c);
    std::vector<std::string> seen;
    a->OnAnimationEvent.Add([&](const AnimationEvent& e) {
        seen.push_back(std::string(e.name) + ":" + std::string(e.stringParameter) + ":" +
                       std::to_string(e.intParameter) + ":" + std::string(e.clipName));
    });
    // Passes 0.2, 0.6 and then 1.2, which is Early in the second pass.
    a->Advance(1.3f);  // Early, Late, Early again
    EXPECT_EQ(seen,
              (std::vector<std::string>{"Early::0:clip", "Late:button:4:clip", "Early::0:clip"}));
}

TEST_F(AnimatorTest, ListenerMayChangeTheAnimatorWhileEventsAreDelivered) {
    auto clip = HoldClip("clip", 0, 1.0f, true);
    AddEvent(*clip, 0.5f, "E");
    auto c = TwoStates();
    c->layers[0].states[0].clip = clip;
    auto* a = Make(c);
    int calls = 0;
    // Declared ahead of the first listener, which captures it by reference; the real id is known
    // only after the second Add.
    AnimationEventListeners::Id second = 0;
    a->OnAnimationEvent.Add([&](const AnimationEvent&) {
        ++calls;
        a->OnAnimationEvent.Remove(second);
        a->SetController(nullptr);
    });
    second = a->OnAnimationEvent.Add([&](const AnimationEvent&) { ++calls; });
    a->Advance(2.0f);  // two passes queued; the first listener clears the controller
    // Two events for two listeners would make four calls if the first listener changed nothing.
    EXPECT_EQ(calls, 2);
    // With no controller there is no current state, and the name is empty.
    EXPECT_EQ(a->CurrentStateName(), "");
}

TEST_F(AnimatorTest, EventsRaisedFromInsideAHandlerAreDeliveredWholeAndTheOuterOneGoesOn) {
    auto clip = HoldClip("clip", 0, 1.0f, true);
    AddEvent(*clip, 0.5f, "E");
    auto c = TwoStates();
    c->layers[0].states[0].clip = clip;
    auto* a = Make(c);
    std::vector<std::string> seen;
    bool nested = false;
    a->OnAnimationEvent.Add([&](const AnimationEvent&) {
        seen.push_back("first");
        // Stops the recursion: the inner advance raises the event again, and this listener would
        // otherwise go on advancing without end.
        if (nested) return;
        nested = true;
        a->Advance(1.0f);  // one more pass: its event is delivered before this one goes on
    });
    a->OnAnimationEvent.Add([&](const AnimationEvent&) { seen.push_back("second"); });
    a->Advance(0.75f);
    // The outer event at 0.5 reaches the first listener, whose advance to 1.75 raises the one at
    // 1.5. That event goes to both listeners, and only then does the outer one reach the second.
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "first", "second", "second"}));
    seen.clear();
    a->Advance(1.0f);  // and the next advance delivers as before
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
}

TEST_F(AnimatorTest, EngineFrameAdvancesByGameTimeOrUnscaledTime) {
    auto* game = Make(TwoStates());
    // A separate rig, so the two animators do not pose the same bone.
    Rig other(engine);
    auto* real = other.root->AddComponent<Animator>(TwoStates());
    real->SetUpdateMode(AnimatorUpdateMode::UnscaledTime);
    engine.GetTime().timeScale = 0;
    // Five frames of 0.1 s at scale 0 add nothing to game time but 0.5 s to unscaled time. The two
    // frames at half scale then add 0.1 and 0.2.
    engine.Run(5, 0.1f);
    EXPECT_NEAR(game->CurrentNormalizedTime(), 0.0f, kTol);
    EXPECT_NEAR(real->CurrentNormalizedTime(), 0.5f, kTol);
    engine.GetTime().timeScale = 0.5f;
    engine.Run(2, 0.1f);
    EXPECT_NEAR(game->CurrentNormalizedTime(), 0.1f, kTol);
    EXPECT_NEAR(real->CurrentNormalizedTime(), 0.7f, kTol);
}

TEST_F(AnimatorTest, SpeedScalesAndDisablingStops) {
    auto* a = Make(TwoStates());
    a->SetSpeed(2);
    engine.Run(2, 0.1f);
    // 0.2 s of frames at speed 2 play 0.4 s of the 1 s clip.
    EXPECT_NEAR(a->CurrentNormalizedTime(), 0.4f, kTol);
    a->SetEnabled(false);
    engine.Run(2, 0.1f);
    EXPECT_NEAR(a->CurrentNormalizedTime(), 0.4f, kTol);
    // Enabled again first, so the time can stand still in the next frames only because the object
    // is inactive.
    a->SetEnabled(true);
    rig.root->SetActive(false);
    engine.Run(2, 0.1f);
    EXPECT_NEAR(a->CurrentNormalizedTime(), 0.4f, kTol);
    // An animator on an inactive object is no longer counted by the system, although the component
    // itself still exists.
    EXPECT_EQ(AnimationSystem::Of(engine).AnimatorCount(), 0u);
}

TEST_F(AnimatorTest, AnimatorPosesBeforeLateUpdate) {
    struct Reader : Behaviour {
        Transform* bone = nullptr;
        // No clip here gives -1, so the test also fails if LateUpdate never runs.
        float seen = -1;
        void LateUpdate() override { seen = bone->LocalPosition().x; }
    };
    auto c = TwoStates();
    // Starts in B, whose x = 1 differs from the 0 of a bone that has not been posed yet.
    c->layers[0].defaultState = 1;
    Make(c);
    auto* reader = rig.root->AddComponent<Reader>();
    reader->bone = rig.bone;
    engine.Step(0.02f);
    EXPECT_NEAR(reader->seen, 1.0f, kTol);
}

TEST_F(AnimatorTest, OneDimensionalTreeBlendsPoseAndLength) {
    auto c = TwoStates();
    auto tree = std::make_shared<BlendTree>();
    tree->type = BlendTreeType::Simple1D;
    tree->parameterX = "Speed";
    tree->children = {{HoldClip("walk", 0, 1.0f)}, {HoldClip("run", 2, 2.0f)}};
    // With thresholds 0 and 1, Speed itself is the weight of run: at 0.25 the pose is 0.25 * 2 =
    // 0.5.
    tree->children[0].threshold = 0;
    tree->children[1].threshold = 1;
    AnimatorState s;
    s.name = "Move";
    s.blendTree = tree;
    c->layers[0].states = {s};
    auto* a = Make(c);
    a->SetFloat("Speed", 0.25f);
    a->Advance(0.0f);
    EXPECT_NEAR(rig.X(), 0.5f, kTol);
    a->SetFloat("Speed", 0.5f);  // the tree lasts 0.5 * 1 s + 0.5 * 2 s
    a->Advance(0.75f);
    // The blended length is 1.5 s, so 0.75 s is half a pass.
    EXPECT_NEAR(a->CurrentNormalizedTime(), 0.5f, kTol);
    EXPECT_NEAR(rig.X(), 1.0f, kTol);
}

TEST_F(AnimatorTest, StateSpeedParameterMultipliesTime) {
    auto c = TwoStates();
    c->layers[0].states[0].speed = 0.5f;
    c->layers[0].states[0].speedParameter = "Speed";
    auto* a = Make(c);
    a->SetFloat("Speed", 3.0f);
    a->Advance(0.2f);
    // The fixed speed and the parameter multiply: 0.2 s * 0.5 * 3 = 0.3.
    EXPECT_NEAR(a->CurrentNormalizedTime(), 0.3f, kTol);
}

TEST_F(AnimatorTest, MaskedLayerBlendsOverTheBaseOnlyOnItsBones) {
    Transform* other = &engine.CreateObject("Other", &rig.root->GetTransform())->GetTransform();
    auto c = TwoStates();
    // Base: Bone at x = 0 and Other at x = 0; the upper layer: both at x = 2, masked to Bone.
    auto base = HoldClip("base", 0);
    // HoldClip makes a clip with a single track, so the track for the second bone is taken from a
    // temporary clip.
    base->tracks.push_back(HoldClip("x", 0, 1, true, "Other")->tracks[0]);
    auto upper = HoldClip("upper", 2);
    upper->tracks.push_back(HoldClip("x", 2, 1, true, "Other")->tracks[0]);
    c->layers[0].states = {ClipState("Base", base)};
    AnimatorLayer layer;
    layer.name = "Upper";
    layer.weight = 0.5f;
    layer.mask = {"Bone"};
    layer.states = {ClipState("Upper", upper)};
    c->layers.push_back(layer);
    auto* a = Make(c);
    a->Advance(0.1f);
    // Half of the upper layer's 2 over the base's 0 gives 1. Other is outside the mask and stays
    // at 0, although the upper clip has a track for it.
    EXPECT_NEAR(rig.X(), 1.0f, kTol);
    EXPECT_NEAR(other->LocalPosition().x, 0.0f, kTol);
    // The layer is looked up by name to get its index. At full weight it replaces the base on the
    // masked bone.
    a->SetLayerWeight(a->FindLayer("Upper"), 1.0f);
    a->Advance(0.1f);
    EXPECT_NEAR(rig.X(), 2.0f, kTol);
}

TEST_F(AnimatorTest, UnanimatedChannelsKeepGameValuesAndMissingBonesAreReportedOnce) {
    auto c = TwoStates();
    // The animator stays in A throughout, so the log line shows that bones are looked up for
    // states that are not playing as well.
    c->layers[0].states[1].clip = HoldClip("b", 1, 1, true, "Missing/Bone");
    auto* a = Make(c);
    rig.bone->SetLocalRotation(glm::angleAxis(0.5f, glm::vec3(0, 1, 0)));
    LogCapture log;
    a->Advance(0.1f);
    a->Advance(0.1f);
    EXPECT_EQ(log.Count("bone 'Missing/Bone' of clip 'b' was not found"), 1u);
    // The clip animates only the position; the rotation stays the game's.
    EXPECT_NEAR(glm::angle(rig.bone->LocalRotation()), 0.5f, kTol);
}

TEST_F(AnimatorTest, CrossFadeToAStateWithoutTheBoneFadesToTheRestPose) {
    rig.bone->SetLocalPosition({5, 0, 0});  // the rest pose, taken when the bones bind
    auto c = TwoStates();
    c->layers[0].states[1].clip = HoldClip("b", 1, 1, true, "Elsewhere");
    // Gives clip b a bone to bind to, so B plays normally but has no track for Bone.
    engine.CreateObject("Elsewhere", &rig.root->GetTransform());
    auto* a = Make(c);
    a->Advance(0.0f);
    // A's own track overrides the rest position of 5.
    EXPECT_NEAR(rig.X(), 0.0f, kTol);
    a->CrossFade("B", 1.0f);
    a->Advance(0.5f);
    // Halfway from A's 0 to the rest position 5; a bone left at its last animated value would
    // still read 0.
    EXPECT_NEAR(rig.X(), 2.5f, kTol);
}

}  // namespace
}  // namespace engine
