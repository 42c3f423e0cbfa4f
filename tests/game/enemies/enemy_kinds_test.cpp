// The kinds of the cast on the shipped levels that teach them: the armour that only a head
// shot gets through, the radio that calls comrades of its frequency to the body, the belly
// button whose countdown loses the level.

#include "core/animation/ragdoll_controller.h"
#include "engine/core/time.h"
#include "engine/world/collider.h"
#include "engine/world/rigidbody.h"
#include "game/enemies/armored_enemy.h"
#include "game/enemies/enemy_with_button.h"
#include "game/enemies/enemy_with_radio.h"
#include "game/enemies/fill_timer.h"
#include "game/player/arrow_ammo.h"

#include "tests/game/enemies/level_kind_scene.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <algorithm>

namespace fletch {
namespace {

using testing_pages::kDt;

// Base of the tests in this file. It joins the gtest fixture to the level scene, which supplies
// the engine, the station and its guards, and adds the shared steps of fetching a typed guard,
// counting sounds and shooting a real arrow.
class EnemyKindsTest : public ::testing::Test, protected testing_pages::LevelKindScene {
protected:
    // Gives the guard at `index` in the station's list as a `T`, or null when the index is past
    // the end or the guard is of another kind. Tests assert on the result first, so a changed
    // level fails with a clear message.
    template <class T>
    T* Guard(size_t index) {
        const auto& guards = Station().Enemies();
        if (index >= guards.size()) return nullptr;
        return dynamic_cast<T*>(guards[index]);
    }
    static size_t Count(const std::vector<std::string>& sounds, const std::string& key) {
        return static_cast<size_t>(std::count(sounds.begin(), sounds.end(), key));
    }
    // A real arrow from 4 m in front of `point`, flying at it.
    ArrowAmmo* ShootAt(const glm::vec3& point, const glm::vec3& from) {
        // The start point comes from the caller; it must differ from `point`, since the difference
        // of the two gives the flight direction.
        ArrowAmmo* arrow = BuildArrow(*e.CreateObject("TestArrow"), 25.0f);
        engine::Transform& t = arrow->GetSceneObject().GetTransform();
        t.SetPosition(from);
        t.SetRotation(engine::LookRotation(point - from));
        e.Step(kDt);
        arrow->ResetAmmo();
        arrow->Shoot();
        // Steps until the arrow strikes something, but at most 120 times, so a miss cannot hang
        // the test. The arrow is returned either way, so callers must check IsHitted() themselves.
        for (int i = 0; i < 120 && !arrow->IsHitted(); ++i) e.Step(kDt);
        return arrow;
    }
};

TEST_F(EnemyKindsTest, ArmourTurnsABodyShotIntoAnAlertAndOnlyTheHeadKills) {
    ASSERT_TRUE(PlayLevel("level_armor"));
    auto* armored = Guard<ArmoredEnemy>(0);
    ASSERT_NE(armored, nullptr);
    ASSERT_NE(armored->HeadRagdoll(), nullptr);
    RagdollController* ragdoll = armored->GetRagdollController();
    ASSERT_NE(ragdoll, nullptr);
    engine::SceneObject* chest = nullptr;
    for (const engine::Ref<engine::Rigidbody>& body : ragdoll->Rigidbodies()) {
        // There is no break, so the last body that does not count as the head is kept. Any such
        // body will do here, as the armour is meant to treat them alike.
        if (body && !armored->IsHeadHit(&body->GetSceneObject())) chest = &body->GetSceneObject();
    }
    ASSERT_NE(chest, nullptr);
    const glm::vec3 at = armored->GetTransform().Position();

    armored->Hit(KillEffect::Default, chest, at, {0, 0, 1});
    EXPECT_TRUE(armored->IsLive());
    ASSERT_TRUE(armored->IsAlert());
    ASSERT_EQ(armored->AlertCalls().size(), 1u);
    // Alerted facing straight ahead: the cause is one step in front of it.
    const glm::vec3 ahead = at + armored->GetTransform().Forward();
    EXPECT_LT(glm::distance(armored->AlertCalls()[0].alertObjectPosition, ahead), 1e-3f);
    EXPECT_FALSE(armored->AlertCalls()[0].isSeeBody);
    EXPECT_TRUE(armored->Forces().empty());  // the armour is not pushed

    // A second body shot on an already alerted guard must sound again but not alert again: the
    // sound count goes to 2 while the alert calls stay at 1.
    armored->Hit(KillEffect::Default, chest, at, {0, 0, 1});
    EXPECT_TRUE(armored->IsLive());
    EXPECT_EQ(armored->AlertCalls().size(), 1u);
    EXPECT_EQ(Count(armored->PlayedSounds(), "Core.SoundGameplay.HitGround"), 2u);

    // The same hit as before except for the struck object, so the kill can only come from the
    // head.
    armored->Hit(KillEffect::Default, armored->HeadRagdoll(), at, {0, 0, 1});
    EXPECT_FALSE(armored->IsLive());
}

// One flight height and its outcome. A negative height is a marker, not a distance: it aims at the
// head point instead.
struct ArrowCase {
    const char* name;
    float height;  // m above the feet the arrow flies at
    bool kills;
};

void PrintTo(const ArrowCase& c, std::ostream* os) {
    *os << c.name;
}

class ArmourArrowTest : public EnemyKindsTest, public ::testing::WithParamInterface<ArrowCase> {};

TEST_P(ArmourArrowTest, TheArrowTellsWhichBodyItStruck) {
    ASSERT_TRUE(PlayLevel("level_armor"));
    auto* armored = Guard<ArmoredEnemy>(0);
    ASSERT_NE(armored, nullptr);
    const engine::Transform& t = armored->GetTransform();
    // Face, with -1, aims 0.05 above the head point wherever the pose puts it; Chest, with 1.2,
    // aims 1.2 above the guard's position.
    const glm::vec3 target = GetParam().height < 0
                                 ? armored->HeadPoint().Position() + glm::vec3(0, 0.05f, 0)
                                 : t.Position() + glm::vec3(0, GetParam().height, 0);
    // The arrow starts 4 m along the guard's forward and flies back at it, so it meets the front
    // of the body.
    ArrowAmmo* arrow = ShootAt(target, target + t.Forward() * 4.0f);
    ASSERT_TRUE(arrow->IsHitted());
    // One flag settles both checks: a guard that survives must be alerted, and one that is killed
    // must not be.
    EXPECT_EQ(armored->IsLive(), !GetParam().kills);
    EXPECT_EQ(armored->IsAlert(), !GetParam().kills);
}

INSTANTIATE_TEST_SUITE_P(Armour, ArmourArrowTest,
                         ::testing::Values(ArrowCase{"Face", -1.0f, true},
                                           ArrowCase{"Chest", 1.2f, false},
                                           ArrowCase{"Legs", 0.6f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RadioCase {
    const char* name;
    // Given to the listener only. The caller keeps the frequency the level gave it, so the case
    // with 1 relies on that being 1 as well.
    int listenerFrequency;
    bool comes;
};

void PrintTo(const RadioCase& c, std::ostream* os) {
    *os << c.name;
}

class RadioTest : public EnemyKindsTest, public ::testing::WithParamInterface<RadioCase> {};

TEST_P(RadioTest, AHitCallsOnlyComradesOnItsFrequency) {
    ASSERT_TRUE(PlayLevel("level_radio"));
    auto* caller = Guard<EnemyWithRadio>(0);
    auto* listener = Guard<EnemyWithRadio>(1);
    ASSERT_NE(caller, nullptr);
    ASSERT_NE(listener, nullptr);
    // Set before the hit, so that the call already finds the listener on the frequency under test.
    listener->SetRadiofrequency(GetParam().listenerFrequency);
    const glm::vec3 body = caller->GetTransform().Position();
    const glm::vec3 start = listener->GetTransform().Position();
    caller->Hit(KillEffect::Default, nullptr, body, {0, 0, 1});
    EXPECT_FALSE(caller->IsLive());
    EXPECT_EQ(Count(caller->PlayedSounds(), "Core.SoundGameplay.Radio"), 1u);
    // In slow motion too the answer comes after 0.8 real seconds.
    engine::Time::SetTimeScale(0.5f);
    // 0.7 s is just short of the 0.8 s wait and the next 0.3 s brings it to 1.0 s, just past it.
    // At half speed a wait on scaled time would have counted only 0.5 s by then, and the listener
    // would not be answering yet.
    Play(0.7f);
    EXPECT_FALSE(listener->IsAnsweringCall());
    Play(0.3f);
    // The time scale is static and shared, so it goes back to 1 before the walk is measured and
    // before other tests run.
    engine::Time::SetTimeScale(1.0f);
    EXPECT_EQ(listener->IsAnsweringCall(), GetParam().comes);
    Play(3.0f);
    const float moved = glm::distance(listener->GetTransform().Position(), start);
    const float left = glm::distance(listener->GetTransform().Position(), body);
    if (GetParam().comes) {
        EXPECT_GT(moved, 1.5f);
        // Having moved is not enough: the gap to the body must also shrink by over 1.5, which
        // rules out a walk in some other direction.
        EXPECT_LT(left, glm::distance(start, body) - 1.5f);
    } else {
        EXPECT_LT(moved, 0.1f);
        EXPECT_FALSE(listener->IsAlert());
    }
}

INSTANTIATE_TEST_SUITE_P(Radio, RadioTest,
                         ::testing::Values(RadioCase{"SameFrequency", 1, true},
                                           RadioCase{"OtherFrequency", 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EnemyKindsTest, AnAlertedListenerOnlyShowsItsRadio) {
    ASSERT_TRUE(PlayLevel("level_radio"));
    auto* caller = Guard<EnemyWithRadio>(0);
    auto* listener = Guard<EnemyWithRadio>(1);
    ASSERT_NE(listener, nullptr);
    // The alert comes before the call, on the frequencies the level sets, so the alert is what has
    // to keep the listener from answering.
    listener->StartAlert(listener->GetTransform().Position() + glm::vec3(0, 0, 1), false, true);
    caller->Hit(KillEffect::Default, nullptr, caller->GetTransform().Position(), {0, 0, 1});
    // Longer than the 0.8 s after which an unalerted comrade would answer.
    Play(1.0f);
    EXPECT_FALSE(listener->IsAnsweringCall());
}

TEST_F(EnemyKindsTest, TheBellyCountdownLosesTheLevelAtZero) {
    ASSERT_TRUE(PlayLevel("level_button"));
    auto* button = Guard<EnemyWithButton>(0);
    ASSERT_NE(button, nullptr);
    // Shortened before the alert, because the alert starts the countdown and the label is read
    // right after it.
    button->SetTimeWaitForPressButton(1.5f);
    FillTimer* timer = button->GetFillTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->IsShown());
    const glm::vec3 at = button->GetTransform().Position();
    button->StartAlert(at + glm::vec3(0, 0, 1), true);
    EXPECT_TRUE(timer->IsShown());
    // The label rounds the time left up: 1.5 s shows 2, and after 0.6 s the remaining 0.9 s shows
    // 1.
    EXPECT_EQ(timer->Label(), "2");
    Play(0.6f);
    EXPECT_EQ(timer->Label(), "1");
    // The arc grows with the time spent: 0.6 of 1.5 s is 144 degrees. The tolerance of 15 degrees
    // equals about 0.06 s of countdown, room for whole frames.
    EXPECT_NEAR(timer->Arc2(), (0.6f / 1.5f) * 360.0f, 15.0f);
    // It does not run for the station's button: it presses its own.
    EXPECT_LT(glm::distance(button->GetTransform().Position(), at), 0.2f);
    EXPECT_EQ(gm->GetGameState(), GameState::Gameplay);
    // Brings the total to 1.6 s, just past the 1.5 s limit.
    Play(1.0f);
    EXPECT_EQ(gm->GetGameState(), GameState::Lose);
    EXPECT_FALSE(timer->IsShown());
}

TEST_F(EnemyKindsTest, KillingTheButtonEnemyBeforeZeroSavesTheLevel) {
    ASSERT_TRUE(PlayLevel("level_button"));
    auto* button = Guard<EnemyWithButton>(0);
    ASSERT_NE(button, nullptr);
    button->SetTimeWaitForPressButton(1.5f);
    button->StartAlert(button->GetTransform().Position() + glm::vec3(0, 0, 1), true);
    // Stops with 0.5 s still on the countdown, so the kill lands while it is running.
    Play(1.0f);
    button->Kill(button->GetTransform().Position());
    EXPECT_FALSE(button->GetFillTimer()->IsShown());
    // Runs far beyond the moment the countdown would have ended, to show that the kill stopped it
    // and did not merely hide the timer.
    Play(2.0f);
    EXPECT_EQ(gm->GetGameState(), GameState::Gameplay);
}

TEST_F(EnemyKindsTest, TheBellyPressEventLosesTheLevelUnlessTheEnemyIsDead) {
    ASSERT_TRUE(PlayLevel("level_button"));
    auto* button = Guard<EnemyWithButton>(0);
    ASSERT_NE(button, nullptr);
    // The dead enemy's press is tried first, while the game is still in Gameplay; after the live
    // one's press the state is Lose and could no longer show that the first did nothing.
    Enemy* other = Station().Enemies()[1];
    other->Kill(other->GetTransform().Position());
    other->FailLevel();  // a press cut short by a kill loses nothing
    EXPECT_EQ(gm->GetGameState(), GameState::Gameplay);
    button->FailLevel();  // the event on the belly-press animation
    EXPECT_EQ(gm->GetGameState(), GameState::Lose);
}

}  // namespace
}  // namespace fletch
