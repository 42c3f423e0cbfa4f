/*
 * Checks which entry of a target list raises a detection reaction and with which arguments.
 * DetectionWorld builds one level, maps an enemy body and a camera body to their owners and leaves
 * three other objects unmapped; Detect runs the helper over a list and turns each callback into a
 * Reaction that can be counted and compared. The table test makes a fresh world per case, while a
 * DetectionTest keeps one world throughout, so a dead enemy or broken camera set at its start
 * holds for all its later Detect calls.
 */
#include "game/enemies/target_detection_helper.h"

#include "engine/core/engine.h"
#include "game/enemies/enemy.h"
#include "game/flow/level.h"
#include "game/flow/station_parts.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fletch {
namespace {

// The test flips isWorking directly, and SetEnableAI does nothing, so switching the AI cannot
// change the state under test.
class TestCamera : public SurveillanceCameraBase, public CameraWorkState {
public:
    void SetEnableAI(bool) override {}
    bool IsWorking() const override { return isWorking; }
    bool isWorking = true;
};

struct Reaction {
    glm::vec3 position;
    bool isSeeBody;
    bool isInst;
};

// A level object with an enemy and a camera whose bodies it maps, plus loose objects.
struct DetectionWorld {
    // The level must exist before bodies are mapped on it. The five tagged objects stand at five
    // different positions, so the reported position alone tells which target reacted.
    DetectionWorld() {
        level = e.CreateObject("Level")->AddComponent<Level>();
        enemy = e.CreateObject("Enemy")->AddComponent<Enemy>();
        enemyBody = Tagged("EnemyBody", "EnemyRagdoll", {1, 0.5f, 4});
        level->MapRagdoll(enemyBody, enemy);
        camera = e.CreateObject("Camera")->AddComponent<TestCamera>();
        cameraBody = Tagged("CameraBody", "SurveillanceCamera", {-2, 3, 5});
        level->MapSurveillanceCamera(cameraBody, camera);
        alertObject = Tagged("Barrel", "AlertObject", {3, 0, 7});
        plain = Tagged("Crate", "Untagged", {0, 0, 2});
        // Has the same tag as enemyBody but is never mapped, so a tag without an owner in the
        // level must raise nothing.
        unmappedBody = Tagged("StrayBody", "EnemyRagdoll", {0, 0, 3});
    }

    engine::Transform* Tagged(const std::string& name, const std::string& tag, glm::vec3 at) {
        engine::SceneObject* o = e.CreateObject(name);
        o->SetTag(tag);
        o->GetTransform().SetPosition(at);
        return &o->GetTransform();
    }

    // A null `on` means detection without a level. The lambda writes to the local out by
    // reference, so the result holds the reactions raised before DetectionHelp returns.
    std::vector<Reaction> Detect(std::vector<engine::Transform*> targets, const Level* on) {
        std::vector<Reaction> out;
        TargetDetectionHelper::DetectionHelp(targets, on,
                                             [&](const glm::vec3& p, bool body, bool inst) {
                                                 out.push_back({p, body, inst});
                                             });
        return out;
    }

    // The raw pointers below refer to objects created through this engine; this struct never
    // deletes them.
    engine::Engine e;
    Level* level = nullptr;
    Enemy* enemy = nullptr;
    TestCamera* camera = nullptr;
    engine::Transform* enemyBody = nullptr;
    engine::Transform* cameraBody = nullptr;
    engine::Transform* alertObject = nullptr;
    engine::Transform* plain = nullptr;
    engine::Transform* unmappedBody = nullptr;
};

class DetectionTest : public ::testing::Test, public DetectionWorld {};

TEST(TargetDetection, EachKindOfTargetQualifiesOnlyInItsAlarmingState) {
    struct Case {
        const char* what;
        std::function<void(DetectionWorld&)> arrange;
        // A member pointer, because the table is built before its worlds exist; t.*c.target picks
        // the transform out of the world made for the case.
        engine::Transform* DetectionWorld::*target;
        std::optional<bool> isSeeBody;  // none: no reaction
    };
    const Case cases[] = {
        {"calm live enemy", [](DetectionWorld&) {}, &DetectionWorld::enemyBody, std::nullopt},
        {"alerted live enemy", [](DetectionWorld& t) { t.enemy->StartAlert({}, true); },
         &DetectionWorld::enemyBody, false},
        {"dead enemy", [](DetectionWorld& t) { t.enemy->Kill(false); }, &DetectionWorld::enemyBody,
         true},
        {"working camera", [](DetectionWorld&) {}, &DetectionWorld::cameraBody, std::nullopt},
        {"broken camera", [](DetectionWorld& t) { t.camera->isWorking = false; },
         &DetectionWorld::cameraBody, true},
        {"alert object", [](DetectionWorld&) {}, &DetectionWorld::alertObject, true},
        {"untagged object", [](DetectionWorld&) {}, &DetectionWorld::plain, std::nullopt},
        {"body of no enemy of the level", [](DetectionWorld&) {}, &DetectionWorld::unmappedBody,
         std::nullopt},
    };
    for (const Case& c : cases) {
        DetectionWorld t;
        c.arrange(t);
        engine::Transform* target = t.*c.target;
        const std::vector<Reaction> got = t.Detect({target}, t.level);
        // Tests whether a reaction is expected at all, not the flag's value: an optional holding
        // false still counts as set, so the alerted enemy goes on to the checks below.
        if (!c.isSeeBody) {
            EXPECT_TRUE(got.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(got.size(), 1u) << c.what;
        EXPECT_EQ(got[0].position, target->Position()) << c.what;
        EXPECT_EQ(got[0].isSeeBody, *c.isSeeBody) << c.what;
        EXPECT_FALSE(got[0].isInst) << c.what;
    }
}

TEST_F(DetectionTest, OnlyTheFirstQualifyingTargetIsReported) {
    enemy->Kill(false);
    camera->isWorking = false;
    // The crate never qualifies; the broken camera comes before the body and the barrel.
    const std::vector<Reaction> got = Detect({plain, cameraBody, enemyBody, alertObject}, level);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].position, cameraBody->Position());

    // Now the barrel comes before the dead enemy and wins, so list order decides and not the kind
    // of target.
    const std::vector<Reaction> reversed = Detect({alertObject, enemyBody}, level);
    ASSERT_EQ(reversed.size(), 1u);
    EXPECT_EQ(reversed[0].position, alertObject->Position());
}

TEST_F(DetectionTest, WithoutAnEscapeLevelOnlyAlertObjectsCount) {
    enemy->Kill(false);
    camera->isWorking = false;
    EXPECT_TRUE(Detect({enemyBody, cameraBody}, nullptr).empty());
    // Both bodies would react with a level. Here they are passed over and the search goes on to
    // the barrel behind them.
    const std::vector<Reaction> got = Detect({enemyBody, cameraBody, alertObject}, nullptr);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].position, alertObject->Position());
    // Without a game manager there is no current level either.
    EXPECT_EQ(TargetDetectionHelper::CurrentEscapeLevel(), nullptr);
    int reactions = 0;
    TargetDetectionHelper::DetectionHelp(std::vector<engine::Transform*>{enemyBody},
                                         [&](const glm::vec3&, bool, bool) { ++reactions; });
    EXPECT_EQ(reactions, 0);
}

TEST_F(DetectionTest, NoTargetsOrNullEntriesRaiseNothing) {
    EXPECT_TRUE(Detect({}, level).empty());
    EXPECT_TRUE(Detect({nullptr, plain}, level).empty());
    // A null entry is skipped and does not end the search: the barrel after it still reacts.
    const std::vector<Reaction> got = Detect({nullptr, alertObject}, level);
    ASSERT_EQ(got.size(), 1u);
}

}  // namespace
}  // namespace fletch
