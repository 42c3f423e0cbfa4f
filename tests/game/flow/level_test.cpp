/*
 * Plays built levels station by station and checks what a station does when it is built, entered,
 * alarmed, hit and left. Levels are written as data, registered with optional content hooks and
 * generated through the manager, so hooks, settings and scene links have to be set before the
 * build that uses them. Key cages and look points are settled while the level is generated; waking
 * the first station's enemies waits for the first engine step. A level keeps one current station,
 * and hits, alarms and waking all depend on which one that is.
 */
#include "game/flow/level.h"

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "game/enemies/alert_button.h"
#include "game/enemies/enemy.h"
#include "game/flow/level_preset.h"
#include "game/flow/station_parts.h"
#include "tests/game/flow/level_fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include <map>

namespace fletch {
namespace {

using ::testing::ElementsAre;
using testing::EscapeLevel;

// Records the offers it gets; refuses when its object is inactive, like a real cage.
class RecordingCage : public KeyCageBase {
public:
    // Not owned and may be null; a test that sets it must keep the list alive while cages can
    // still be offered something.
    std::vector<std::string>* log = nullptr;
    bool offeredGuarantee = false;

    // Writes the offer down before answering, so refused offers show up in the log too. The return
    // value tells the station whether the cage took part.
    bool Init(bool isGarantChest) override {
        if (log) log->push_back(GetSceneObject().Name() + (isGarantChest ? " garant" : " plain"));
        offeredGuarantee = offeredGuarantee || isGarantChest;
        return GetSceneObject().ActiveSelf();
    }
};

class LevelTest : public testing::LevelSceneTest {
protected:
    // Registers one level and generates it in a single call. The name is copied first because
    // `data` is moved into the catalogue. A test that generates the same level several times
    // registers it by hand instead.
    Level* Build(LevelData data, const LevelContentHooks& hooks = {}) {
        const std::string name = data.name;
        catalogue->Add(std::move(data));
        Register(hooks);
        return dynamic_cast<Level*>(Generate(name));
    }
};

TEST_F(LevelTest, GuaranteedCageIsNeverDrawnForTheLastStation) {
    LevelData data = EscapeLevel("four", "g", {1, 1, 1, 0});
    // The last station gets a cage as well, so it is passed over because it is last and not
    // because it has nothing to offer.
    for (StationData& station : data.escape->stations) station.keyCages.push_back({});
    std::map<std::string, int> guaranteedAt;
    LevelContentHooks hooks;
    hooks.buildKeyCage = [](engine::SceneObject& object, const KeyCageData&) {
        return object.AddComponent<RecordingCage>();
    };
    // Added as a copy, since the station names in `data` are read again after the loop.
    catalogue->Add(data);
    Register(hooks);
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        // Seeded before generating because the draw happens during the build. Fixed seeds make the
        // test give the same result on every run, and 60 of them leave room for all three allowed
        // stations to come up.
        engine::Random::InitState(seed);
        Level* level = dynamic_cast<Level*>(Generate("four"));
        ASSERT_NE(level, nullptr);
        int guaranteed = 0;
        for (LevelPreset* station : level->LevelPresets()) {
            if (!station->IsGaratKeyCageSetted()) continue;
            ++guaranteed;
            ++guaranteedAt[station->GetSceneObject().Name()];
        }
        EXPECT_EQ(guaranteed, 1) << "seed " << seed;
        // Lets the replaced level be destroyed, so that old copies don't pile up over the 60
        // rounds.
        engine.Step(0.02f);
    }
    // The stations stand 20 apart and are named after their z, so the last of four is
    // "Station_60".
    const std::string last = data.escape->stations.back().name;
    EXPECT_EQ(guaranteedAt.count(last), 0u);
    EXPECT_EQ(guaranteedAt.size(), 3u);  // each of the other stations gets drawn
}

TEST_F(LevelTest, GuaranteeIsOfferedToTheLastChildFirstAndPassesOnWhenRefused) {
    LevelData data = EscapeLevel("cages", "g", {1, 0});  // two stations: the first is drawn
    // Three default cages, built as KeyCage_0 to KeyCage_2 in that order.
    data.escape->stations[0].keyCages.resize(3);
    std::vector<std::string> offers;
    LevelContentHooks hooks;
    hooks.buildKeyCage = [&](engine::SceneObject& object, const KeyCageData&) {
        auto* cage = object.AddComponent<RecordingCage>();
        cage->log = &offers;
        // Switched off inside the hook, so it is already inactive when the offers begin.
        if (object.Name() == "KeyCage_2") object.SetActive(false);
        return cage;
    };
    Level* level = Build(data, hooks);
    ASSERT_NE(level, nullptr);
    // Children are visited from last to first: KeyCage_2 is inactive and refuses, KeyCage_1
    // accepts, and KeyCage_0 then gets a plain offer because the guarantee is already placed.
    EXPECT_THAT(offers, ElementsAre("KeyCage_2 garant", "KeyCage_1 garant", "KeyCage_0 plain"));
    LevelPreset* station = level->LevelPresets()[0];
    EXPECT_TRUE(station->IsGaratKeyCageSetted());
    std::vector<std::string> active;
    for (KeyCageBase* cage : station->ActiveKeyCages())
        active.push_back(cage->GetSceneObject().Name());
    // The cage that refused is left out, and the others keep the order in which they were offered.
    EXPECT_THAT(active, ElementsAre("KeyCage_1", "KeyCage_0"));
}

TEST_F(LevelTest, LookPointSitsOverTheGroundShiftedTowardTheUpperPlatform) {
    // The offset lifts the point 1 above the ground. The side offset is a fixed distance, applied
    // along the station's own right axis toward the side the platform is on.
    settings->OffsetCameraLook = {0, 1, 0};
    settings->OffsetCameraLookBySide = 0.5f;
    LevelData data = EscapeLevel("look", "g", {1, 1, 0});
    StationData& left = data.escape->stations[0];
    left.ground = glm::vec3(0, 0, 10);
    left.pose = {{0, 0, 10}, 0};
    left.upperPlatform = glm::vec3(-2, 4, 0);
    StationData& right = data.escape->stations[1];
    right.ground = glm::vec3(5, 0, 30);
    right.pose = {{5, 0, 30}, 90};  // turned: its right is world -Z
    right.upperPlatform = glm::vec3(5, 3, 28);
    Level* level = Build(data);
    ASSERT_NE(level, nullptr);
    const glm::vec3 a = level->LevelPresets()[0]->LookPressetPoint()->Position();
    const glm::vec3 b = level->LevelPresets()[1]->LookPressetPoint()->Position();
    // The first station faces +Z and its platform lies 2 to the left, so the point moves by -0.5
    // in x: (0, 0, 10) becomes (-0.5, 1, 10). The platform's height and its distance play no part.
    EXPECT_NEAR(glm::distance(a, glm::vec3(-0.5f, 1, 10)), 0.0f, 1e-4f);
    // Here the platform is 2 toward -Z, which is this station's right, so z goes from 30 to 29.5.
    // Using the world x axis instead would find no side at all, as both points have x = 5.
    EXPECT_NEAR(glm::distance(b, glm::vec3(5, 1, 29.5f)), 0.0f, 1e-4f);
}

TEST_F(LevelTest, StationsWakeInTurnAndThereIsNoStationPastTheLast) {
    Level* level = Build(EscapeLevel("row", "g", {1, 2, 0}));
    ASSERT_NE(level, nullptr);
    LevelPreset* first = level->LevelPresets()[0];
    LevelPreset* second = level->LevelPresets()[1];
    EXPECT_FALSE(first->Enemies()[0]->IsEnabledAi());  // until the end of the first frame
    // The first step marks the navigation mesh as built and wakes the enemies of the current
    // station only.
    engine.Step(0.02f);
    EXPECT_TRUE(level->IsNavMeshBuilt());
    EXPECT_TRUE(first->Enemies()[0]->IsEnabledAi());
    EXPECT_FALSE(second->Enemies()[0]->IsEnabledAi());

    int completed = 0;
    first->OnPresetCompleted.Add([&] { ++completed; });
    // Leaving a station reports it completed and wakes the next one at once, without another step.
    EXPECT_EQ(level->NextPresset(), second);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(second->Enemies()[0]->IsEnabledAi());
    EXPECT_TRUE(second->Enemies()[1]->IsEnabledAi());
    EXPECT_EQ(level->NextPresset(), level->LevelPresets()[2]);
    // Moving past the last station leaves the index at 3, equal to the number of stations, and
    // both calls answer null instead of staying on the last one.
    EXPECT_EQ(level->NextPresset(), nullptr);
    EXPECT_EQ(level->CurrentPresset(), nullptr);
    EXPECT_EQ(level->CurrentPressetIndex(), 3);
}

TEST_F(LevelTest, ReviveInTheSameFrameWakesTheRevivedStationOnly) {
    Level* level = Build(EscapeLevel("revive", "g", {1, 1, 0}));
    ASSERT_NE(level, nullptr);
    // Called before the first step, while the first station's waking is still pending. That waking
    // must go to the station that is current when the step runs, or station 0 would wake as well.
    level->Revive(1);
    engine.Step(0.02f);
    EXPECT_FALSE(level->LevelPresets()[0]->Enemies()[0]->IsEnabledAi());
    EXPECT_TRUE(level->LevelPresets()[1]->Enemies()[0]->IsEnabledAi());
    EXPECT_EQ(level->CurrentPresset(), level->LevelPresets()[1]);
}

TEST_F(LevelTest, TwoEnemiesInAlarmKeepSlowMotionUntilBothAreRemoved) {
    Level* level = Build(EscapeLevel("alarm", "g", {2, 0}));
    ASSERT_NE(level, nullptr);
    LevelPreset* station = level->LevelPresets()[0];
    Enemy* a = station->Enemies()[0];
    Enemy* b = station->Enemies()[1];

    station->AddAlertEnemy(a);
    engine.Step(0.05f);  // half way through the 0.1 s ease, out-sine
    // Half of the ease gives sin(0.5 * pi / 2) = 0.707, so the scale has gone from 1 to about
    // 0.646 on its way to 0.5.
    EXPECT_NEAR(engine::Time::TimeScale(), 1.0f - 0.5f * std::sin(0.25f * 3.14159265f), 1e-3f);
    engine.Run(3, 0.05f);
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 0.5f);

    // The second enemy joins before the first leaves, so the alarm is never empty in between and
    // slow motion must hold.
    station->AddAlertEnemy(b);
    station->RemoveAlertEnemy(a);
    engine.Run(5, 0.05f);
    EXPECT_TRUE(station->IsEnabledAlertSlowmotion());
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 0.5f);

    station->RemoveAlertEnemy(b);
    // The flag drops as soon as the last enemy is removed, but the time scale still needs the
    // following steps to ease back to 1.
    EXPECT_FALSE(station->IsEnabledAlertSlowmotion());
    engine.Run(3, 0.05f);
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.0f);
}

TEST_F(LevelTest, LeavingTheStationEndsTheAlarmSlowMotionAndRemovesMarkers) {
    int markersRemoved = 0;
    LevelSceneLinks links;
    links.disableAllTargets = [&] { ++markersRemoved; };
    manager->SetSceneLinks(links);
    Level* level = Build(EscapeLevel("leave", "g", {1, 0}));
    ASSERT_NE(level, nullptr);
    LevelPreset* station = level->LevelPresets()[0];
    station->AddAlertEnemy(station->Enemies()[0]);
    engine.Run(4, 0.05f);
    // The enemy is still in alarm here; leaving the station alone has to end the slow motion,
    // otherwise it would carry on into the next station.
    level->NextPresset();
    EXPECT_EQ(markersRemoved, 1);
    EXPECT_FALSE(station->IsEnabledAlertSlowmotion());
    engine.Run(4, 0.05f);
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.0f);
}

TEST_F(LevelTest, KillAllEnemiesSkipsTheDeadAndUsesZeroDirectionAtTheHitPoint) {
    LevelSceneLinks links;
    links.selectedKillEffect = [] { return KillEffect::Electro; };
    manager->SetSceneLinks(links);
    Level* level = Build(EscapeLevel("super", "g", {3, 0}));
    ASSERT_NE(level, nullptr);
    const std::vector<Enemy*>& enemies = level->LevelPresets()[0]->Enemies();
    Enemy* dead = enemies[0];
    Enemy* atHit = enemies[1];
    Enemy* away = enemies[2];
    // Killed before the handlers below are attached, so this death is not in `kills`, and any
    // entry for it would come from KillAllEnemies.
    dead->Kill(false);
    std::vector<std::pair<bool, Enemy*>> kills;
    for (Enemy* e : enemies)
        e->OnKilled.Add([&](bool byPlayer, Enemy* who) { kills.push_back({byPlayer, who}); });

    // The hit point is exactly the second enemy's head, so the direction from hit to head has zero
    // length. Normalising that would give NaN, which is why a zero direction is expected for this
    // enemy.
    const glm::vec3 hit = atHit->HeadPoint().Position();
    level->KillAllEnemies(hit);

    EXPECT_TRUE(dead->KillEffectCalls().empty());
    EXPECT_TRUE(dead->Forces().empty());
    ASSERT_EQ(atHit->KillEffectCalls().size(), 1u);
    const Enemy::KillEffectCall& call = atHit->KillEffectCalls()[0];
    EXPECT_EQ(call.effect, KillEffect::Electro);
    EXPECT_EQ(call.hitPosition, hit);
    EXPECT_EQ(call.ammoDiraction, glm::vec3(0.0f));
    EXPECT_FALSE(call.isPlaySound);
    EXPECT_EQ(atHit->KillPosition(), atHit->GetTransform().Position());
    ASSERT_EQ(atHit->Forces().size(), 1u);
    // Even with no direction to be thrown in, the body gets a unit push straight down.
    EXPECT_NEAR(glm::distance(atHit->Forces()[0], glm::vec3(0, -1, 0)), 0.0f, 1e-5f);

    ASSERT_EQ(away->KillEffectCalls().size(), 1u);
    // The enemies stand 2 apart along x, so this one is thrown away from the hit, along +X.
    const glm::vec3 expected = glm::normalize(away->HeadPoint().Position() - hit);
    EXPECT_NEAR(glm::distance(away->KillEffectCalls()[0].ammoDiraction, expected), 0.0f, 1e-5f);
    EXPECT_FALSE(away->IsLive());
    // Kills are reported in the order of the enemy list and count as the player's.
    EXPECT_THAT(kills, ElementsAre(std::pair<bool, Enemy*>{true, atHit},
                                   std::pair<bool, Enemy*>{true, away}));
}

TEST_F(LevelTest, LosingStartsTheCurrentStationsAlarmAndWinningDoesNot) {
    LevelData data = EscapeLevel("outcome", "g", {1, 1, 0});
    catalogue->Add(data);
    Register();

    Level* won = dynamic_cast<Level*>(Generate("outcome"));
    ASSERT_NE(won, nullptr);
    int winEvents = 0;
    won->OnLevelWin.Add([&] { ++winEvents; });
    won->LevelStart();
    won->LevelWin();
    EXPECT_EQ(winEvents, 1);
    for (LevelPreset* station : won->LevelPresets()) {
        // The last station has no enemies and so was given no alarm button.
        if (station->GetAlertButton()) {
            EXPECT_FALSE(station->GetAlertButton()->IsAlert());
        }
    }

    Level* lost = dynamic_cast<Level*>(Generate("outcome"));
    ASSERT_NE(lost, nullptr);
    lost->OnLevelWin.Add([&] { ++winEvents; });
    // Moves to the second station first, so that an alarm always started at station 0 would be
    // caught.
    lost->NextPresset();
    lost->LevelStart();
    lost->LevelLose();
    // The lost level has a win handler too, so a count that stays at 1 shows that losing doesn't
    // raise the win event.
    EXPECT_EQ(winEvents, 1);
    AlertButton* current = lost->LevelPresets()[1]->GetAlertButton();
    EXPECT_TRUE(current->IsAlert());
    ASSERT_NE(current->AlertLight(), nullptr);
    EXPECT_TRUE(current->AlertLight()->GetSceneObject().ActiveSelf());
    EXPECT_FALSE(lost->LevelPresets()[0]->GetAlertButton()->IsAlert());
    EXPECT_FALSE(lost->IsLevelStarted());
}

TEST_F(LevelTest, PlayTimeRunsFromStartToTheEndOfTheLevel) {
    Level* level = Build(EscapeLevel("timed", "g", {1, 0}));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->LevelPlayTime(), 0.0f);
    level->LevelStart();
    EXPECT_TRUE(level->IsLevelStarted());
    // Ten steps of 0.1 s make 1 s of play. The second run of ten, after the loss, must add
    // nothing; the small tolerance covers the rounding of the summed steps.
    engine.Run(10, 0.1f);
    EXPECT_NEAR(level->LevelPlayTime(), 1.0f, 1e-4f);
    level->LevelLose();
    engine.Run(10, 0.1f);
    EXPECT_NEAR(level->LevelPlayTime(), 1.0f, 1e-4f);
}

TEST_F(LevelTest, HitsOnEnemiesOfAnotherStationChangeNothing) {
    Level* level = Build(EscapeLevel("hits", "g", {1, 1, 0}));
    ASSERT_NE(level, nullptr);
    Enemy* here = level->LevelPresets()[0]->Enemies()[0];
    Enemy* later = level->LevelPresets()[1]->Enemies()[0];
    // The first station is current, so this enemy of the second one must take neither damage nor a
    // push.
    later->Hit(KillEffect::Default, nullptr, later->HeadPoint().Position(), {0, 0, 1});
    EXPECT_TRUE(later->IsLive());
    EXPECT_TRUE(later->Forces().empty());
    here->Hit(KillEffect::Cupid, nullptr, here->HeadPoint().Position(), {0, 0, 2});
    EXPECT_FALSE(here->IsLive());
    ASSERT_EQ(here->KillEffectCalls().size(), 1u);
    EXPECT_TRUE(here->KillEffectCalls()[0].isPlaySound);
    here->Hit(KillEffect::Cupid, nullptr, here->HeadPoint().Position(), {0, 0, 2});
    EXPECT_EQ(here->KillEffectCalls().size(), 1u);  // a dead body is only pushed again
    // The hits came in with length 2 but the recorded pushes have length 1, so only the direction
    // of a hit counts. There are two of them because the hit on the dead body pushes as well.
    EXPECT_THAT(here->Forces(), ElementsAre(glm::vec3(0, 0, 1), glm::vec3(0, 0, 1)));
}

TEST_F(LevelTest, BodyPartsMapToTheirEnemy) {
    Level* level = Build(EscapeLevel("bodies", "g", {2, 0}));
    ASSERT_NE(level, nullptr);
    Enemy* second = level->LevelPresets()[0]->Enemies()[1];
    // Both the enemy's root and a child part lead back to it, so a shot can be resolved from
    // whichever part it struck; a transform outside the enemies gives null.
    EXPECT_EQ(level->RagdollToEnemy(&second->GetTransform()), second);
    EXPECT_EQ(level->RagdollToEnemy(&second->HeadPoint()), second);
    EXPECT_EQ(level->RagdollToEnemy(&level->GetTransform()), nullptr);
}

TEST_F(LevelTest, EnteringAStationMarksItsCagesUntilTheFirstKeyIsTaken) {
    std::vector<std::string> marked;
    LevelSceneLinks links;
    links.enableLootKeyTarget = [&](engine::Transform& target, const glm::vec3& offset) {
        marked.push_back(target.GetSceneObject().Name());
        EXPECT_EQ(offset, glm::vec3(0, LevelPreset::kLootKeyMarkerHeight, 0));
    };
    manager->SetSceneLinks(links);
    LevelData data = EscapeLevel("marks", "g", {1, 0});
    data.escape->stations[0].keyCages.resize(2);
    LevelContentHooks hooks;
    hooks.buildKeyCage = [](engine::SceneObject& object, const KeyCageData&) {
        return object.AddComponent<RecordingCage>();
    };
    Level* level = Build(data, hooks);
    ASSERT_NE(level, nullptr);
    level->CurrentPresset()->EnterToPresset();
    // Cages are marked from the last child to the first, the same order in which they are offered
    // the guarantee.
    EXPECT_THAT(marked, ElementsAre("KeyCage_1", "KeyCage_0"));
    // This flag stands for the first key having been taken; entering the same station again must
    // then mark nothing, though both cages are still there.
    PrefsContainer::IsTutorialLootKey = true;
    marked.clear();
    level->CurrentPresset()->EnterToPresset();
    EXPECT_TRUE(marked.empty());
}

}  // namespace
}  // namespace fletch
