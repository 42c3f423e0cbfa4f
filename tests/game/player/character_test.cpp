// The character's station flow in the Game scene: kills and the progress bar, the last-kill
// zoom or slow motion, the move along the path, arrival, the level's weapon, the super shot.

#include "engine/animation/two_bone_ik.h"
#include "engine/core/transform.h"
#include "engine/rig/hands_rig.h"
#include "engine/scene/scene_camera.h"
#include "game/flow/tutorial_controller.h"
#include "game/player/arrow_ammo.h"
#include "game/player/bow_weapon.h"
#include "game/player/hands.h"
#include "game/player/knife_ammo.h"
#include "game/player/knife_weapon.h"
#include "game/player/super_shoot.h"
#include "game/progression/progression.h"
#include "tests/game/player/character_scene.h"
#include "ui/pages/gameplay_page.h"

#include <glm/geometric.hpp>

#include <ostream>
#include <string>

namespace fletch::testing_player {
namespace {

// Plays short levels frame by frame and checks the character together with the cameras, hands,
// weapon and game state it drives. Enemies are mostly killed directly, without shooting; a
// station's last kill leads through slow motion to MoveToNextPreset, and the arrival to Gameplay
// or, at the empty finish, to Win. Run counts real seconds while moves take game time, so the two
// agree only at a time scale of 1. Many checks come in pairs, just before and just after the
// moment an event is due, and such pairs must be changed together.
TEST_F(CharacterScene, ThirdKillOfThreeZoomsAndMovesOnTwoRealSecondsLater) {
    StartPlay();
    const std::vector<Enemy*> enemies = StationEnemies();
    ASSERT_EQ(enemies.size(), 3u);
    // Three here and one at the next station: the bar is measured against these four, not against
    // the station's three.
    ASSERT_EQ(CurrentLevel()->EnemiesOnLevel().size(), 4u);
    ProgressBar& bar = gm->GetGameplayPage()->GetProgressBar();
    engine::SceneCamera* camera = mc->Camera();
    const float startFov = camera->fieldOfView;

    for (int i = 0; i < 2; ++i) {
        KillEnemy(enemies[i]);
        Run(0.5f);
        // The first kill gives 1/4 and the second 2/4. Neither is the station's last, so zoom,
        // clock and state must stay untouched half a second later.
        EXPECT_FLOAT_EQ(bar.Fill(), (i + 1) / 4.0f);
        EXPECT_FALSE(mc->IsLastKillAnimation());
        EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.0f);
        EXPECT_FLOAT_EQ(camera->fieldOfView, startFov);
        EXPECT_EQ(gm->GetGameState(), GameState::Gameplay);
    }

    // Taken before the kill, so that nothing the death does to the body can shift the point the
    // camera is checked against.
    const glm::vec3 lookAt = enemies[2]->GetTransform().Position() + glm::vec3(0, 1.5f, 0);
    KillEnemy(enemies[2]);
    EXPECT_TRUE(mc->IsLastKillAnimation());
    EXPECT_FLOAT_EQ(bar.Fill(), 0.75f);
    Run(1.0f);  // zoomed in, slowed down, looking at the enemy
    EXPECT_NEAR(camera->fieldOfView, 25.0f, 0.01f);
    // The hands are drawn by a camera of their own, which must zoom along or they would no longer
    // match the world behind them.
    EXPECT_NEAR(mc->HandCamera()->fieldOfView, camera->fieldOfView, 1e-4f);
    EXPECT_NEAR(engine::Time::TimeScale(), 0.15f, 1e-3f);
    const engine::Transform& cam = camera->GetTransform();
    // A dot product above 0.999 allows the view to be off by about 2.5 degrees.
    EXPECT_GT(glm::dot(cam.Forward(), glm::normalize(lookAt - cam.Position())), 0.999f);
    Run(0.9f);  // 1.9 s
    EXPECT_EQ(gm->GetGameState(), GameState::Gameplay);
    EXPECT_TRUE(mc->IsLastKillAnimation());
    // The checks at 1.9 s and 2.05 s enclose the two-second delay. It runs on real time: at a
    // scale of 0.15, two game seconds would take over 13 real ones.
    Run(0.15f);  // 2.05 s
    EXPECT_EQ(gm->GetGameState(), GameState::MoveToNextPreset);
    EXPECT_FALSE(mc->IsLastKillAnimation());
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.0f);
    EXPECT_NEAR(camera->fieldOfView, startFov, 0.01f);
    EXPECT_TRUE(mc->IsMovement());
}

TEST_F(CharacterScene, LastKillDuringSuperShotSlowsDownWithoutZoom) {
    StartPlay();
    auto* effect = e.CreateObject("Effect")->AddComponent<SuperShootEffect>();
    // Starting the charge is enough to raise the shared super shot flag. No arrow flies, so the
    // kills below come from the test alone.
    effect->StartCharge(nullptr, glm::vec3(0.0f));
    ASSERT_TRUE(SuperShootEffect::IsActiveSuperShot());
    engine::SceneCamera* camera = mc->Camera();
    const float startFov = camera->fieldOfView;
    const glm::quat startRotation = camera->GetTransform().Rotation();
    for (Enemy* enemy : StationEnemies()) KillEnemy(enemy);
    Run(0.6f);
    EXPECT_NEAR(engine::Time::TimeScale(), 0.15f, 1e-3f);
    EXPECT_FLOAT_EQ(camera->fieldOfView, startFov);
    // A quaternion and its negative are the same rotation, hence the absolute value.
    EXPECT_GT(std::abs(glm::dot(camera->GetTransform().Rotation(), startRotation)), 0.99999f);
    // 0.6 + 0.85 = 1.45 s, and 1.55 s after the next run, enclose a delay of 1.5 s, half a second
    // shorter than with the zoom.
    Run(0.85f);  // 1.45 s
    EXPECT_EQ(gm->GetGameState(), GameState::Gameplay);
    Run(0.1f);  // 1.55 s
    EXPECT_EQ(gm->GetGameState(), GameState::MoveToNextPreset);
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.0f);
}

TEST_F(CharacterScene, RestartDuringTheZoomCancelsIt) {
    StartPlay();
    for (Enemy* enemy : StationEnemies()) KillEnemy(enemy);
    // Well inside the two seconds of the zoom, with the slow motion already under way.
    Run(0.9f);
    ASSERT_LT(engine::Time::TimeScale(), 0.5f);
    gm->RestartLevel();
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.0f);
    EXPECT_FALSE(mc->IsLastKillAnimation());
    EXPECT_EQ(mc->KilledEnemiesOnLevel(), 0);
    EXPECT_FLOAT_EQ(mc->Camera()->fieldOfView, mc->StartFieldOfView());
    // This runs to 2.9 s after the kill, past the moment the zoom would have ended. A delayed step
    // left over from it would move the character on and change the state.
    Run(2.0f);
    EXPECT_EQ(gm->GetGameState(), GameState::TapToPlay);
    EXPECT_FLOAT_EQ(mc->Camera()->fieldOfView, mc->StartFieldOfView());
}

TEST_F(CharacterScene, ArrivalEntersGameplayAtANewStationAndWinAtTheEnd) {
    StartPlay();
    ClearStation();
    ASSERT_EQ(gm->GetGameState(), GameState::Gameplay);
    EXPECT_FALSE(mc->IsMovement());
    EXPECT_EQ(CurrentLevel()->CurrentPressetIndex(), 1);
    // A station's path is the one that leads to it, so its last point is where the character must
    // now stand.
    const glm::vec3 end = CurrentLevel()->CurrentPresset()->PathToPresset().back();
    EXPECT_LT(glm::distance(mc->GetTransform().Position(), end), 0.01f);
    EXPECT_EQ(mc->KilledEnemiesOnPresset(), 0);
    // The one enemy here is the level's last. The next station is empty, so arriving there wins
    // instead of returning to Gameplay, and the bar reaches 4/4.
    ClearStation();
    EXPECT_EQ(gm->GetGameState(), GameState::Win);
    EXPECT_FLOAT_EQ(gm->GetGameplayPage()->GetProgressBar().Fill(), 1.0f);
}

// One way of making the same move. The time can be measured with Run because nothing slows the
// clock during these tests.
struct PathCase {
    std::string name;
    bool jump;
    float seconds;  // expected game time of the whole move
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

class PathTimeTest : public CharacterScene, public ::testing::WithParamInterface<PathCase> {};

// On foot the 6 units to the first point count too: (6 + 24) / 12 = 2.5 s. With a jump, the way to
// that point takes a fixed second and the path follows: 1 + 24 / 12 = 3 s.
TEST_P(PathTimeTest, TakesTheLengthAtTwelveUnitsPerSecond) {
    const PathCase& c = GetParam();
    mc->GetTransform().SetPosition({0, 0, 0});
    // 24 units along the path, whose first point is 6 units from the character.
    const std::vector<glm::vec3> path{{0, 0, 6}, {0, 0, 18}, {0, 0, 30}};
    mc->MoveToNextPreset(path, c.jump);
    EXPECT_TRUE(mc->IsMovement());
    if (c.jump) {
        Run(0.5f);
        EXPECT_GT(mc->GetTransform().Position().y, 5.0f);  // the jump comes first
        // Still short of the first point at z = 6, halfway through the jump's second.
        EXPECT_LT(mc->GetTransform().Position().z, 6.0f);
        // Together with the half second above this makes c.seconds - 0.05, the same moment the
        // walking case is checked at.
        Run(c.seconds - 0.55f);
    } else {
        Run(c.seconds - 0.05f);
    }
    EXPECT_TRUE(mc->IsMovement());
    EXPECT_GT(glm::distance(mc->GetTransform().Position(), path.back()), 0.1f);
    // From 0.05 s before the expected end to 0.05 s after it, so an error in speed or length of
    // more than that fails on one side or the other.
    Run(0.1f);
    EXPECT_FALSE(mc->IsMovement());
    EXPECT_LT(glm::distance(mc->GetTransform().Position(), path.back()), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Moves, PathTimeTest,
                         ::testing::Values(PathCase{"WalkAddsTheWayToTheFirstPoint", false, 2.5f},
                                           PathCase{"JumpFirstThenThePathAlone", true, 3.0f}),
                         [](const auto& info) { return info.param.name; });

TEST_F(CharacterScene, MovingTurnsTheCharacterAlongThePath) {
    mc->GetTransform().SetPosition({0, 0, 0});
    // Starts from the identity rotation, w being the first argument, so the result does not depend
    // on how the level placed the character.
    mc->GetTransform().SetRotation(glm::quat(1, 0, 0, 0));
    // Straight along +X: the character ends up facing +X.
    mc->MoveToNextPreset({{5, 0, 0}, {15, 0, 0}, {30, 0, 0}}, false);
    // The whole walk is 30 units and takes 2.5 s, so the facing is checked on the way and not
    // after the arrival.
    Run(1.5f);
    EXPECT_GT(glm::dot(mc->GetTransform().Forward(), glm::vec3(1, 0, 0)), 0.95f);
}

// A weapon and what the hands' rig should report as held. Only the bow counts as a held item
// there; for the knife and the shuriken the rig reports None, although the weapon itself has ammo
// ready.
struct WeaponCase {
    std::string name;
    WeaponType type;
    engine::HeldItem held;
};

void PrintTo(const WeaponCase& c, std::ostream* os) {
    *os << c.name;
}

class LevelWeaponTest : public CharacterScene, public ::testing::WithParamInterface<WeaponCase> {};

TEST_P(LevelWeaponTest, ResetTakesUpTheLevelsWeapon) {
    const WeaponCase& c = GetParam();
    // The type must be on the level before the reset, because ResetCharacter is what takes it up.
    CurrentLevel()->SetWeaponType(c.type);
    mc->ResetCharacter();
    EXPECT_EQ(mc->SelectedWeaponType(), c.type);
    CharacterWeapon* weapon = mc->Weapon();
    ASSERT_NE(weapon, nullptr);
    EXPECT_TRUE(weapon->GetSceneObject().ActiveInHierarchy());
    switch (c.type) {
        case WeaponType::Bow:
            EXPECT_NE(dynamic_cast<BowWeapon*>(weapon), nullptr);
            break;
        case WeaponType::Knife: {
            auto* knife = dynamic_cast<KnifeWeapon*>(weapon);
            ASSERT_NE(knife, nullptr);
            // A successful cast to KnifeWeapon would also accept a class derived from it, so the
            // shuriken is ruled out by name, for the weapon and for its ammo.
            EXPECT_EQ(dynamic_cast<ShurikenWeapon*>(weapon), nullptr);
            ASSERT_NE(knife->HeldAmmo(), nullptr);
            EXPECT_EQ(dynamic_cast<ShurikenAmmo*>(knife->HeldAmmo()), nullptr);
            break;
        }
        case WeaponType::Shuriken: {
            auto* star = dynamic_cast<ShurikenWeapon*>(weapon);
            ASSERT_NE(star, nullptr);
            EXPECT_NE(star->HeldShuriken(), nullptr);
            break;
        }
    }
    // The other weapons are put away: they neither show nor listen.
    for (const CharacterWeaponSelector& s : mc->CharacterWeaponSelectors()) {
        if (s.CharacterWeapon == weapon) continue;
        // ActiveSelf asks about the weapon's own switch, so one merely hidden by an inactive
        // parent would not pass.
        EXPECT_FALSE(s.CharacterWeapon->GetSceneObject().ActiveSelf())
            << s.CharacterWeapon->GetSceneObject().Name();
    }
    EXPECT_EQ(mc->GetHands()->Rig()->GetHeldItem(), c.held);
}

INSTANTIATE_TEST_SUITE_P(
    Weapons, LevelWeaponTest,
    ::testing::Values(WeaponCase{"Bow", WeaponType::Bow, engine::HeldItem::Bow},
                      WeaponCase{"Knife", WeaponType::Knife, engine::HeldItem::None},
                      WeaponCase{"Shuriken", WeaponType::Shuriken, engine::HeldItem::None}),
    [](const auto& info) { return info.param.name; });

TEST_F(CharacterScene, LevelsPlayWithTheBowUnlessTheyNameAnotherWeapon) {
    // The fixture's levels are built without a choice of weapon, so this is the default.
    EXPECT_EQ(CurrentLevel()->GetWeaponType(), WeaponType::Bow);
    EXPECT_EQ(mc->SelectedWeaponType(), WeaponType::Bow);
    EXPECT_NE(dynamic_cast<BowWeapon*>(mc->Weapon()), nullptr);
}

TEST_F(CharacterScene, NormalShotsAreOffOnTheSuperShotTutorialLevel) {
    const int tutorial = gm->GetTutorialController()->SuperShootTutorialIndex();
    // Only the saved level number changes, not the loaded level. The reset reads it to decide
    // about shooting, so each change needs a reset of its own.
    PrefsContainer::Level = tutorial;
    mc->ResetCharacter();
    EXPECT_FALSE(mc->Weapon()->IsCanShoot());
    PrefsContainer::Level = tutorial + 1;
    mc->ResetCharacter();
    // The next level shows that a reset also turns shooting back on, not only off.
    EXPECT_TRUE(mc->Weapon()->IsCanShoot());
}

TEST_F(CharacterScene, SuperShotChargesLaunchesAndClearsTheStation) {
    PrefsContainer::SuperShootCount = 1;
    StartPlay();
    auto* bow = dynamic_cast<BowWeapon*>(mc->Weapon());
    ASSERT_NE(bow, nullptr);
    ASSERT_TRUE(mc->GetSuperShoot()->Press());
    // The stock is spent at the press, 1.5 s before anything flies.
    EXPECT_EQ(PrefsContainer::SuperShootCount, 0);
    EXPECT_TRUE(SuperShootEffect::IsActiveSuperShot());
    EXPECT_TRUE(bow->IsSuperShoot());
    // No stock left: a second press does nothing.
    EXPECT_FALSE(mc->GetSuperShoot()->Press());
    Run(1.45f);
    EXPECT_EQ(bow->LastArrow(), nullptr);
    int frames = 0;
    // Steps singly to catch the launch frame. Four frames past 1.45 s is about 1.52 s, and the
    // limit of 30 ends the loop if no arrow appears.
    for (; frames < 30 && !bow->LastArrow(); ++frames) e.Step(kDt);
    EXPECT_LE(frames, 4);  // launched 1.5 s after the press
    ArrowAmmo* arrow = bow->LastArrow();
    ASSERT_NE(arrow, nullptr);
    ASSERT_NE(bow->LastSuperShootEffect(), nullptr);
    // The effect now follows a point on the arrow, so it travels with the shot.
    EXPECT_EQ(bow->LastSuperShootEffect()->Target(), arrow->PivotSuperShoot());
    // The bow's own flag ends with the launch, while the arrow is still on its way.
    EXPECT_FALSE(bow->IsSuperShoot());
    for (int i = 0; i < 300 && !arrow->IsHitted(); ++i) e.Step(kDt);
    ASSERT_TRUE(arrow->IsHitted());
    // One hit clears the whole station, wherever its three enemies stand.
    for (Enemy* enemy : StationEnemies()) EXPECT_FALSE(enemy->IsLive());
    // The flag is down once the arrow has hit, yet the kills must have been handled while it was
    // up. Otherwise the last one would be taken for a normal kill and start the zoom.
    EXPECT_FALSE(SuperShootEffect::IsActiveSuperShot());
    EXPECT_EQ(bow->LastSuperShootEffect(), nullptr);
    // The station's last kill came during the super shot: slow motion, no zoom.
    EXPECT_TRUE(mc->IsLastKillAnimation());
    Run(0.6f);
    EXPECT_LT(engine::Time::TimeScale(), 0.5f);
    EXPECT_FLOAT_EQ(mc->Camera()->fieldOfView, mc->StartFieldOfView());
}

TEST_F(CharacterScene, SuperShotWaitsWhileTheCharacterMoves) {
    PrefsContainer::SuperShootCount = 2;
    StartPlay();
    mc->MoveToNextPreset({{0, 0, 6}, {0, 0, 12}}, false);
    // A press refused during a move must cost nothing, so the stock is checked as well as the
    // result.
    EXPECT_FALSE(mc->GetSuperShoot()->Press());
    EXPECT_EQ(PrefsContainer::SuperShootCount, 2);
    EXPECT_FALSE(SuperShootEffect::IsActiveSuperShot());
}

TEST_F(CharacterScene, ReviveStandsAtTheReachedStationWithItsCounters) {
    StartPlay();
    // An amount that is no multiple of 10, so the experience collected here can be told apart from
    // that of the coins.
    mc->CollectXp(7);
    ClearStation();
    ASSERT_EQ(CurrentLevel()->CurrentPressetIndex(), 1);
    const glm::vec3 station = CurrentLevel()->CurrentPresset()->PathToPresset().back();
    gm->Revive();
    EXPECT_EQ(gm->GetGameState(), GameState::Gameplay);
    EXPECT_EQ(CurrentLevel()->CurrentPressetIndex(), 1);
    // The level's count survives the revive and the station's does not: the three kills belong to
    // the station already left.
    EXPECT_EQ(mc->KilledEnemiesOnLevel(), 3);
    EXPECT_EQ(mc->KilledEnemiesOnPresset(), 0);
    // The level's experience survives, with every coin the kills dropped (landed or swept).
    ASSERT_GT(gm->GetXpDropper()->DroppedCount(), 0);
    // Each dropped coin is worth 10, so three coins would give 7 + 30 = 37.
    EXPECT_EQ(mc->XpForLevel(), 7 + 10 * gm->GetXpDropper()->DroppedCount());
    EXPECT_LT(glm::distance(mc->GetTransform().Position(), station), 0.01f);
    EXPECT_FLOAT_EQ(gm->GetGameplayPage()->GetProgressBar().Fill(), 0.75f);
    // The one enemy left there finishes the level.
    ClearStation();
    EXPECT_EQ(gm->GetGameState(), GameState::Win);
}

TEST_F(CharacterScene, ShakeMovesBothCamerasAndSettlesBack) {
    engine::Transform& world = mc->Camera()->GetTransform();
    engine::Transform& hands = mc->HandCamera()->GetTransform();
    // Local positions, so that only the shake is measured and not a movement of the parent.
    const glm::vec3 worldRest = world.LocalPosition();
    const glm::vec3 handsRest = hands.LocalPosition();
    mc->ShakeCamera(0.5f, 0.3f, 10, 90.0f);
    Run(0.1f);
    EXPECT_GT(glm::distance(world.LocalPosition(), worldRest), 1e-3f);
    EXPECT_GT(glm::distance(hands.LocalPosition(), handsRest), 1e-3f);
    Run(0.5f);
    // Both cameras must return to where they rested, or each shake would leave them a little
    // further off.
    EXPECT_LT(glm::distance(world.LocalPosition(), worldRest), 1e-4f);
    EXPECT_LT(glm::distance(hands.LocalPosition(), handsRest), 1e-4f);
}

TEST_F(CharacterScene, SuperShotGaugeRefillsBeforeTheNextPress) {
    // Two in stock, so the refusals below can only come from the gauge.
    PrefsContainer::SuperShootCount = 2;
    StartPlay();
    SuperShoot* button = mc->GetSuperShoot();
    button->GetSceneObject().SetActive(true);
    // The button alone: the bow's shot (and its slow motion) would slow the game clock.
    button->OnStartSuperShoot.RemoveAll(mc->Weapon());
    ASSERT_TRUE(button->Press());
    EXPECT_EQ(PrefsContainer::SuperShootCount, 1);
    EXPECT_FALSE(button->Press());  // the gauge is empty
    EXPECT_EQ(PrefsContainer::SuperShootCount, 1);
    Run(button->ChargeTime() * 0.5f);
    // The tolerance leaves room for the charge being advanced in whole frames.
    EXPECT_NEAR(button->ChargeFraction(), 0.5f, 0.05f);
    EXPECT_FALSE(button->Press());
    Run(button->ChargeTime() * 0.5f + 0.1f);
    EXPECT_TRUE(button->Press());
    EXPECT_EQ(PrefsContainer::SuperShootCount, 0);
}

TEST_F(CharacterScene, ZiplineRideGripsTheHandleAndLetsGoOnArrival) {
    // Level numbers count from 0, so 1 loads level_002, the one with the zipline.
    PrefsContainer::Level = 1;
    gm->RestartLevel();
    // Finding the name at position 0 tests for a prefix, which allows the object's name to carry a
    // suffix.
    ASSERT_EQ(CurrentLevel()->GetSceneObject().Name().rfind("level_002", 0), 0u)
        << CurrentLevel()->GetSceneObject().Name();
    StartPlay();
    engine::TwoBoneIK* grip = mc->GetHands()->ZiplineConstraint();
    ASSERT_NE(grip, nullptr);
    EXPECT_FLOAT_EQ(grip->PositionWeight(), 0.0f);
    for (Enemy* enemy : StationEnemies()) KillEnemy(enemy);
    // Waits out the slow motion after the last kill. The limit of 600 frames, ten seconds, makes a
    // stuck state fail at the next check instead of hanging.
    for (int i = 0; i < 600 && gm->GetGameState() == GameState::Gameplay; ++i) e.Step(kDt);
    ASSERT_EQ(gm->GetGameState(), GameState::MoveToNextPreset);
    Run(0.6f);
    EXPECT_FLOAT_EQ(grip->PositionWeight(), 1.0f);
    EXPECT_FLOAT_EQ(grip->RotationWeight(), 1.0f);
    // Holding the handle, the hands do not run.
    EXPECT_NE(mc->GetHands()->CurrentState(), HandsAnimationType::Run1);
    EXPECT_NE(mc->GetHands()->CurrentState(), HandsAnimationType::Run2);
    for (int i = 0; i < 1200 && gm->GetGameState() == GameState::MoveToNextPreset; ++i) e.Step(kDt);
    ASSERT_EQ(gm->GetGameState(), GameState::Gameplay);
    // The grip is released over time, so it is given the same 0.6 s as the grasp.
    Run(0.6f);
    EXPECT_FLOAT_EQ(grip->PositionWeight(), 0.0f);
}

TEST_F(CharacterScene, FinishCarOpensJustBeforeTheLastArrival) {
    int opened = 0;
    double openedAt = 0;
    // The handler writes to locals of this test, so the event must not fire after the test body
    // has returned.
    mc->OnFinishCarOpen.Add(this, [&] {
        ++opened;
        openedAt = engine::Time::GameTime();
    });
    StartPlay();
    ClearStation();
    ASSERT_EQ(gm->GetGameState(), GameState::Gameplay);
    EXPECT_EQ(opened, 0);  // enemies are left: not the finish
    for (Enemy* enemy : StationEnemies()) KillEnemy(enemy);
    for (int i = 0; i < 600 && gm->GetGameState() == GameState::Gameplay; ++i) e.Step(kDt);
    ASSERT_EQ(gm->GetGameState(), GameState::MoveToNextPreset);
    // Read after the frame that changed the state, so it can lag the real start by a frame. The
    // tolerance of 0.05 s, three frames, covers that.
    const double moveStart = engine::Time::GameTime();
    for (int i = 0; i < 1200 && gm->GetGameState() == GameState::MoveToNextPreset; ++i) e.Step(kDt);
    ASSERT_EQ(gm->GetGameState(), GameState::Win);
    EXPECT_EQ(opened, 1);
    // The move's time is the path's length at 12 units/s (a jump's first second aside),
    // counted from the start of the move.
    const std::vector<glm::vec3>& path = CurrentLevel()->CurrentPresset()->PathToPresset();
    ASSERT_TRUE(CurrentLevel()->CurrentPresset()->HasAdditionalPath());
    float length = 0;
    // Sums the path's own segments, from its first point on. The way from the character to that
    // point is not included.
    for (size_t k = 1; k < path.size(); ++k) length += glm::distance(path[k - 1], path[k]);
    // The car opens 0.3 s before the path's time is up: a path of 24 units would give 24 / 12 -
    // 0.3 = 1.7 s.
    EXPECT_NEAR(openedAt - moveStart, length / MainCharacter::kMoveSpeed - 0.3, 0.05);
}

}  // namespace
}  // namespace fletch::testing_player
