/*
 * Checks that AnimatorController passes a typed enumeration value to the animator parameter of the
 * same name, and only for kinds registered beforehand. AddController registers a pair of
 * enumeration and kind and returns the controller itself, so calls can be chained. A setter whose
 * pair is not registered logs an error and leaves the animator as it was. With the debug switch
 * on, each successful set also writes a line. The tests start their log capture after the
 * preparation, so the lines they count come from the calls under test.
 */
#include "core/animation/animator_controller.h"

#include "engine/core/log.h"
#include "tests/core/animation/animation_fixture.h"

#include <gtest/gtest.h>

namespace fletch {
namespace {

using AnimatorControllerTest = AnimationFixture;
using engine::LogCapture;

// A repeated pair is not fatal: the count stays at 1, one error is logged and the same controller
// comes back, so a longer chain would carry on.
TEST_F(AnimatorControllerTest, SecondRegistrationOfAKindIsRefusedWithTheFullTypeName) {
    AnimatorController c(animator);
    LogCapture log;
    AnimatorController& chained =
        c.AddController<EnemyAnimationType>(AnimatorParamType::Trigger)
            .AddController<EnemyAnimationType>(AnimatorParamType::Trigger);
    EXPECT_EQ(&chained, &c);
    EXPECT_EQ(c.ControllerCount(), 1u);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, engine::LogLevel::Error);
    EXPECT_EQ(log.Lines()[0].text,
              "AnimatorController: trigger controller Core.EnemyAnimationType is already added!");
}

TEST_F(AnimatorControllerTest, RegistrationIsPerEnumerationAndKind) {
    AnimatorController c(animator);
    LogCapture log;
    c.AddController<EnemyAnimationType>(AnimatorParamType::Trigger)
        .AddController<EnemyIntAnimation>(AnimatorParamType::Int)
        .AddController<EnemyAnimationType>(AnimatorParamType::Int)
        .AddController<BlendParam>(AnimatorParamType::Float)
        .AddController<BlendParam>(AnimatorParamType::Bool)
        .AddController<BlendParam>(static_cast<AnimatorParamType>(9));  // no such kind
    // Six calls give five registrations: EnemyAnimationType as two kinds, EnemyIntAnimation as one
    // and BlendParam as two. The unknown kind 9 is dropped without a count or a log line.
    EXPECT_EQ(c.ControllerCount(), 5u);
    EXPECT_TRUE(log.Lines().empty());
    struct Case {
        AnimatorParamType kind;
        const char* line;
    };
    for (const Case& k :
         {Case{AnimatorParamType::Float,
               "AnimatorController: float controller Core.BlendParam is already added!"},
          Case{AnimatorParamType::Bool,
               "AnimatorController: bool controller Core.BlendParam is already added!"}}) {
        // Emptied on each pass, so the size check sees only the line of this repeated
        // registration.
        log.Clear();
        c.AddController<BlendParam>(k.kind);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].text, k.line);
    }
    log.Clear();
    c.AddController<EnemyIntAnimation>(AnimatorParamType::Int);
    EXPECT_TRUE(log.Contains("int controller Core.EnemyIntAnimation is already added!"));
}

TEST_F(AnimatorControllerTest, SettersReachTheAnimatorParameterNamedByTheValue) {
    AnimatorController c(animator);
    c.AddController<EnemyAnimationType>(AnimatorParamType::Trigger)
        .AddController<EnemyIntAnimation>(AnimatorParamType::Int)
        .AddController<BlendParam>(AnimatorParamType::Float)
        .AddController<BlendParam>(AnimatorParamType::Bool);
    LogCapture log;
    // The setter chosen decides the kind and the value decides the name. BlendParam is registered
    // as both Float and Bool, and so serves Blend through SetFloat and Open through SetBool.
    c.SetTrigger(EnemyAnimationType::Walk);
    c.SetInt(EnemyIntAnimation::IndexLoveDance, 2);
    c.SetFloat(BlendParam::Blend, 0.75f);
    c.SetBool(BlendParam::Open, true);
    EXPECT_TRUE(animator->IsTriggerSet("Walk"));
    EXPECT_FALSE(animator->IsTriggerSet("Run"));
    EXPECT_EQ(animator->GetInteger("IndexLoveDance"), 2);
    EXPECT_FLOAT_EQ(animator->GetFloat("Blend"), 0.75f);
    EXPECT_TRUE(animator->GetBool("Open"));
    c.SetTrigger(EnemyAnimationType::Walk, false);  // false resets the trigger
    EXPECT_FALSE(animator->IsTriggerSet("Walk"));
    EXPECT_TRUE(log.Lines().empty());  // the debug switch is off
}

// Registering an enumeration for one kind does not open it for another: as a trigger only,
// EnemyIntAnimation is still refused by SetInt.
TEST_F(AnimatorControllerTest, SettingAnUnregisteredKindLogsAndLeavesTheAnimatorAlone) {
    AnimatorController c(animator);
    c.AddController<EnemyIntAnimation>(AnimatorParamType::Trigger);  // a trigger only
    // Set directly on the animator, past the controller, so that an unwanted write of 5 would
    // replace a known 1.
    animator->SetInteger("IndexLoveDance", 1);
    LogCapture log;
    c.SetInt(EnemyIntAnimation::IndexLoveDance, 5);
    EXPECT_EQ(animator->GetInteger("IndexLoveDance"), 1);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text,
              "AnimatorController: int controller Core.EnemyIntAnimation is not added!");
    log.Clear();
    // None of these three pairs was registered, so each setter logs its own error and changes
    // nothing: Blend stays at 0 and Run stays unset.
    c.SetFloat(BlendParam::Blend, 1);
    c.SetBool(BlendParam::Open, true);
    c.SetTrigger(EnemyAnimationType::Run);
    EXPECT_TRUE(log.Contains("float controller Core.BlendParam is not added!"));
    EXPECT_TRUE(log.Contains("bool controller Core.BlendParam is not added!"));
    EXPECT_TRUE(log.Contains("trigger controller Core.EnemyAnimationType is not added!"));
    EXPECT_FALSE(animator->IsTriggerSet("Run"));
    EXPECT_FLOAT_EQ(animator->GetFloat("Blend"), 0.0f);
}

TEST_F(AnimatorControllerTest, DebugLinesNameTheValueAndTheConvertedValue) {
    SetDebugLog(true);
    AnimatorController c(animator);
    c.AddController<EnemyAnimationType>(AnimatorParamType::Trigger)
        .AddController<EnemyIntAnimation>(AnimatorParamType::Int)
        .AddController<BlendParam>(AnimatorParamType::Float)
        .AddController<BlendParam>(AnimatorParamType::Bool);
    // Started after the registrations, so the list below holds only lines written by the five
    // setters.
    LogCapture log;
    c.SetTrigger(EnemyAnimationType::AlertSeesBody);
    c.SetTrigger(EnemyAnimationType::Walk, false);
    c.SetInt(EnemyIntAnimation::IndexLoveDance, 2);
    c.SetFloat(BlendParam::Blend, 0.5f);
    c.SetBool(BlendParam::Open, false);
    std::vector<std::string> lines;
    for (const auto& l : log.Lines()) lines.push_back(l.text);
    // Comparing whole lists checks the order and rules out extra lines. Resetting a trigger is
    // logged like setting one, only with False, and 0.5 has an exact binary form, so its text
    // needs no rounding.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "AnimatorController: called trigger AlertSeesBody with value True",
                         "AnimatorController: called trigger Walk with value False",
                         "AnimatorController: called int IndexLoveDance with value 2",
                         "AnimatorController: called float Blend with value 0.5",
                         "AnimatorController: called bool Open with value False",
                     }));
}

TEST_F(AnimatorControllerTest, ResetAllTriggersResetsEveryValueInOrder) {
    SetDebugLog(true);
    AnimatorController c(animator);
    // Runs before the capture starts, so what is checked here is only that the call does no harm.
    c.ResetAllTriggers<EnemyAnimationType>();  // nothing registered: nothing happens
    c.AddController<EnemyAnimationType>(AnimatorParamType::Trigger);
    c.SetTrigger(EnemyAnimationType::Walk);
    c.SetTrigger(EnemyAnimationType::AlertSeesBody);
    // Two of the four triggers are set by now. Capturing from here leaves only the lines of the
    // reset itself.
    LogCapture log;
    c.ResetAllTriggers<EnemyAnimationType>();
    for (const char* t : {"Idle", "Walk", "Run", "AlertSeesBody"})
        EXPECT_FALSE(animator->IsTriggerSet(t)) << t;
    // Idle and Run were never set, so the animator alone cannot show that they were reset too; the
    // four debug lines do. They follow the order of the names table, from Idle at index 0 to
    // AlertSeesBody at index 3.
    ASSERT_EQ(log.Lines().size(), 4u);
    EXPECT_EQ(log.Lines()[0].text, "AnimatorController: called trigger Idle with value False");
    EXPECT_EQ(log.Lines()[3].text,
              "AnimatorController: called trigger AlertSeesBody with value False");
}

// There is nothing to compare at the end: the test passes if the two calls after the destruction
// return without touching freed memory.
TEST_F(AnimatorControllerTest, DestroyedAnimatorIsNotTouched) {
    AnimatorController c(animator);
    c.AddController<EnemyAnimationType>(AnimatorParamType::Trigger);
    engine.Destroy(&animator->GetSceneObject());
    // From here on the fixture's own animator pointer must not be used either, because the object
    // behind it is gone.
    engine.Step(0.02f);
    c.SetTrigger(EnemyAnimationType::Walk);  // would be a use after free
    c.ResetAllTriggers<EnemyAnimationType>();
}

}  // namespace
}  // namespace fletch
