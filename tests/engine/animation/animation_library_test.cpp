/*
 * Checks how clips and animator controllers are read from JSON and whether the shipped data plays.
 * Faulty texts go straight to ParseClip and ParseController, and the DataError message is compared
 * with the expected file, field path and reason. Other tests load a whole folder, where
 * controllers find their clips by name, so the clips have to be in the library first. The last two
 * put the shipped controllers on freshly built skeletons and advance them by hand.
 */
#include "engine/animation/animation_library.h"

#include "engine/animation/animation_clip.h"
#include "engine/animation/animator.h"
#include "engine/animation/animator_controller_asset.h"
#include "engine/animation/humanoid.h"
#include "engine/assets/data_error.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "tests/engine/assets/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace engine {
namespace {

using ::testing::HasSubstr;

const std::filesystem::path kData = std::filesystem::path(FLETCH_SOURCE_DIR) / "data/animation";

// The bone's x runs from 0 to 1 over one second, so x equals the time played: 0.5 s gives x = 0.5.
// The controller cases refer to this clip as Wave.
constexpr const char* kClip = R"({"name": "Wave", "length": 1, "tracks": [
    {"path": "Bone", "position": [[0, 0, 0, 0], [1, 1, 0, 0]]}]})";

// Returns the text of the DataError that f throws. The fallback text matches none of the expected
// messages, so input that is wrongly accepted fails the check too. Exceptions of other types pass
// through and fail the test.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const DataError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(AnimationLibrary, ClipFileErrorsNameTheFileAndTheField) {
    struct Case {
        const char* text;
        const char* message;
    };
    // One fault per text, because parsing stops at the first DataError and only that message is
    // seen. Indices in the paths count from 0, so position[1] is the second key, the one whose
    // time 0.2 falls back behind 0.5.
    const Case cases[] = {
        {R"({"tracks": [{"path": "A", "position": [[0.5, 0, 0, 0], [0.2, 0, 0, 0]]}]})",
         "bad.json: tracks[0].position[1]: keys must be in increasing time order"},
        {R"({"lenght": 2})", "bad.json: lenght: unknown field (did you mean \"length\"?)"},
        {R"({"tracks": [{"path": "A", "interpolation": "Smooth", "scale": [[0, 1, 1, 1]]}]})",
         "bad.json: tracks[0].interpolation: expected one of Linear, Cubic, Constant"},
        {R"({"length": 1, "events": [{"time": 2, "name": "Step"}]})",
         "bad.json: events[0].time: must lie within the clip"},
        {R"({"tracks": [{"path": "A"}]})",
         "bad.json: tracks[0]: a track needs position, rotation or scale keys"},
        {R"({"tracks": [{"path": "A", "rotation": [[0, 1, 2]]}]})",
         "bad.json: tracks[0].rotation[0]: expected [time, x, y, z]"},
        {R"({"length": 1, "tracks": [{"path": "A", "position": [[3, 0, 0, 0]]}]})",
         "bad.json: tracks[0]: a key at 3 s lies beyond the clip's length 1 s"},
    };
    for (const Case& k : cases) {
        // A new library for each case, so nothing kept from an earlier text can affect the next
        // one.
        AnimationLibrary lib;
        EXPECT_THAT(ErrorOf([&] { lib.ParseClip(k.text, "bad.json"); }), HasSubstr(k.message))
            << k.text;
    }
}

TEST(AnimationLibrary, ControllerFileErrorsNameTheFileAndTheField) {
    // Wraps the given states and transitions in a controller with one layer and a Trigger, a Float
    // and an Int parameter, so a case spells out only the part that is wrong.
    auto controller = [](const std::string& states, const std::string& transitions) {
        return R"({"parameters": [{"name": "Go", "type": "Trigger"}, {"name": "Speed", "type": "Float"},
                                  {"name": "Index", "type": "Int"}],
                   "layers": [{"states": [)" +
               states + R"(], "transitions": [)" + transitions + "]}]}";
    };
    // A valid state for the transition cases, which leaves the transition as the only fault.
    const std::string idle = R"({"name": "Idle", "clip": "Wave"})";
    struct Case {
        std::string text;
        const char* message;
    };
    // The parameter types decide several cases: Go is a Trigger, so Greater does not suit it, and
    // Index is an Int, so it cannot drive a blend axis. For a name declared twice the later entry
    // is blamed, hence states[1].
    const Case cases[] = {
        {controller(R"({"name": "Idle", "clip": "Nope"})", ""),
         "c.json: layers[0].states[0].clip: unknown clip \"Nope\""},
        {controller(
             idle,
             R"({"from": "Any", "to": "Jump", "conditions": [{"parameter": "Go", "mode": "Trigger"}]})"),
         "c.json: layers[0].transitions[0].to: unknown state \"Jump\""},
        {controller(
             idle,
             R"({"from": "Any", "to": "Idle", "conditions": [{"parameter": "Gone", "mode": "Trigger"}]})"),
         "c.json: layers[0].transitions[0].conditions[0].parameter: unknown parameter \"Gone\""},
        {controller(
             idle,
             R"({"from": "Idle", "to": "Idle", "conditions": [{"parameter": "Go", "mode": "Greater", "threshold": 1}]})"),
         "c.json: layers[0].transitions[0].conditions[0].mode: does not suit parameter \"Go\""},
        {controller(
             idle,
             R"({"from": "Idle", "to": "Idle", "conditions": [{"parameter": "Index", "mode": "Equals"}]})"),
         "c.json: layers[0].transitions[0].conditions[0].threshold: required field is missing"},
        {controller(idle, R"({"from": "Idle", "to": "Idle"})"),
         "c.json: layers[0].transitions[0]: a transition needs conditions or an exit time"},
        {controller(R"({"name": "Move", "blendTree": {"type": "Simple1D", "parameterX": "Index",
                       "children": [{"clip": "Wave", "threshold": 0}]}})",
                    ""),
         "c.json: layers[0].states[0].blendTree.parameterX: parameter \"Index\" must be a Float"},
        {controller(
             R"({"name": "Move", "blendTree": {"type": "FreeformCartesian2D", "parameterX": "Speed",
                       "parameterY": "Speed", "children": [{"clip": "Wave", "threshold": 0}]}})",
             ""),
         "c.json: layers[0].states[0].blendTree.children[0].position: required field is missing"},
        {controller(idle + ", " + idle, ""),
         "c.json: layers[0].states[1].name: state \"Idle\" is declared twice"},
        {controller(R"({"name": "Idle", "clip": "Wave", "speed": -1})", ""),
         "c.json: layers[0].states[0].speed: must be at least 0"},
    };
    for (const Case& k : cases) {
        AnimationLibrary lib;
        // Wave has to be known before the controller is parsed, or its states would fail on an
        // unknown clip instead of on the fault under test.
        lib.ParseClip(kClip, "wave.json");
        EXPECT_THAT(ErrorOf([&] { lib.ParseController(k.text, "c.json"); }), HasSubstr(k.message))
            << k.text;
    }
}

TEST(AnimationLibrary, SameClipNameInTwoFilesIsAnError) {
    testing::TempDir dir;
    dir.Write("clips/a.json", kClip);
    dir.Write("clips/b.json", kClip);
    AnimationLibrary lib;
    const std::string error = ErrorOf([&] { lib.LoadFolder(dir.Path()); });
    // The file being read is blamed and the earlier one is named as the owner, so this also fixes
    // the reading order: a.json before b.json.
    EXPECT_THAT(error, HasSubstr("b.json: name: clip \"Wave\" is already defined by"));
    EXPECT_THAT(error, HasSubstr("a.json"));
}

TEST(AnimationLibrary, LoadsControllersAfterTheirClipsWithDefaults) {
    testing::TempDir dir;
    dir.Write("clips/wave.json", kClip);
    dir.Write("controllers/arm.json",
              R"({"parameters": [{"name": "Speed", "type": "Float", "default": 2}],
        "layers": [{"states": [{"name": "Idle"}, {"name": "Wave", "clip": "Wave"}],
                    "defaultState": "Wave",
                    "transitions": [{"from": "Wave", "to": "Idle", "exitTime": 1, "duration": 0}]}]})");
    AnimationLibrary lib;
    lib.LoadFolder(dir.Path());
    auto c = lib.FindController("arm");  // named by its file without a "name" field
    ASSERT_TRUE(c);
    // The state's name is resolved to its index in the states list: Wave is second, so 1.
    EXPECT_EQ(c->layers[0].defaultState, 1);
    // The file has no such flag; giving an exitTime is what switches it on.
    EXPECT_EQ(c->layers[0].transitions[0].hasExitTime, true);
    Engine engine;
    SceneObject* rig = engine.CreateObject("Rig");
    // The child's name has to equal the track's path in kClip, or the clip finds no bone to move.
    Transform& bone = engine.CreateObject("Bone", &rig->GetTransform())->GetTransform();
    auto* a = rig->AddComponent<Animator>(c);
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 2.0f);
    a->Advance(0.5f);
    EXPECT_NEAR(bone.LocalPosition().x, 0.5f, 1e-4f);
    // The time goes from 0.5 to 1.1 and passes the exit time of 1. With a duration of 0 the switch
    // is complete within this same advance.
    a->Advance(0.6f);
    EXPECT_EQ(a->CurrentStateName(), "Idle");
}

// Rejects NaN as well as both infinities, in each component.
bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Every state of the shipped controllers plays on the shared bone hierarchy: every bone a
// clip names exists, and the pose stays finite.
TEST(AnimationData, ShippedControllersPlayOnTheHumanoidBones) {
    AnimationLibrary lib;
    lib.LoadFolder(kData);
    // A lower bound, so adding clips to the data does not break the test.
    EXPECT_GE(lib.ClipNames().size(), 18u);
    for (const char* name : {"Enemy", "Hands"}) {
        auto c = lib.FindController(name);
        ASSERT_TRUE(c) << name;
        Engine engine;
        SceneObject* root = engine.CreateObject(name);
        // The Hands controller animates the arms rig, so it gets that skeleton instead of the full
        // body.
        if (std::string(name) == "Hands") {
            BuildArmsSkeleton(engine, root->GetTransform());
        } else {
            BuildHumanoidSkeleton(engine, root->GetTransform());
        }
        auto* a = root->AddComponent<Animator>(c);
        // Starts once the rig is built, so it holds only what is logged during playback, such as a
        // bone that was not found.
        LogCapture log;
        // Covers the states of the first layer, entering each by name whether or not a transition
        // leads to it, and playing it for 20 * 0.1 = 2 s.
        for (const AnimatorState& s : c->layers[0].states) {
            a->Play(s.name);
            for (int i = 0; i < 20; ++i) a->Advance(0.1f);
        }
        // The streamed part is evaluated only when the expectation fails, so Lines()[0] is never
        // read from an empty list.
        EXPECT_TRUE(log.Lines().empty()) << name << ": " << log.Lines()[0].text;
        // Held in a std::function because the lambda has to call itself to walk down the children.
        std::function<void(Transform&)> check = [&](Transform& t) {
            EXPECT_TRUE(Finite(t.Position())) << t.GetSceneObject().Name();
            for (Transform* child : t.Children()) check(*child);
        };
        check(root->GetTransform());
    }
}

TEST(AnimationData, EnemyControllerAnswersTheGameTriggers) {
    AnimationLibrary lib;
    lib.LoadFolder(kData);
    auto c = lib.FindController("Enemy");
    ASSERT_TRUE(c);
    Engine engine;
    SceneObject* root = engine.CreateObject("Enemy");
    BuildHumanoidSkeleton(engine, root->GetTransform());
    auto* a = root->AddComponent<Animator>(c);
    struct Case {
        const char* trigger;
        int dance;
        const char* state;
    };
    const Case cases[] = {{"Walk", 0, "Walk"},
                          {"Run", 0, "Run"},
                          {"AlertSeesBody", 0, "AlertSeesBody"},
                          {"AlertSeesEnemy", 0, "AlertSeesEnemy"},
                          {"PushingButton", 0, "PushingButton"},
                          {"SittingIdleLeft", 0, "SittingIdleLeft"},
                          {"Cupid", 2, "LoveDance2"},
                          {"Cupid", 0, "LoveDance0"},
                          {"Idle", 0, "Idle"}};
    // One animator runs through the whole list, so each trigger has to work from the state the
    // case before it left behind.
    for (const Case& k : cases) {
        // Set before the advance that handles the trigger, since the index picks the dance: Cupid
        // with 2 leads to LoveDance2, with 0 to LoveDance0.
        a->SetInteger("IndexLoveDance", k.dance);
        a->SetTrigger(k.trigger);
        // This short step lets the trigger start its transition; the longer one then finishes the
        // fade. Until then CurrentStateName would still give the state being left.
        a->Advance(0.05f);
        a->Advance(0.3f);  // past the 0.2 s cross-fade
        EXPECT_EQ(a->CurrentStateName(), k.state) << k.trigger;
    }
    // The push carries the event that loses the level.
    int fails = 0;
    // Added after the loop, because the PushingButton case there could already have raised the
    // event. Adding the bool counts 1 for a matching name and 0 for others.
    a->OnAnimationEvent.Add([&](const AnimationEvent& e) { fails += e.name == "FailLevel"; });
    a->SetTrigger("PushingButton");
    // 40 steps of 0.1 s play for 4 s, in which the event must come exactly once.
    for (int i = 0; i < 40; ++i) a->Advance(0.1f);
    EXPECT_EQ(fails, 1);
}

}  // namespace
}  // namespace engine
