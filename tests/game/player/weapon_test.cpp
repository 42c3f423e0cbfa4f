// The bow's shot from touch to hit: the aim follows the finger, the draw and the release,
// and the arrow's two sphere sweeps (a wide one that kills, a thin one that stops at walls).

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/scene/scene_camera.h"
#include "engine/world/collider.h"
#include "engine/world/physics_system.h"
#include "game/enemies/simple_enemy.h"
#include "game/player/aim_controller.h"
#include "game/player/arrow_ammo.h"
#include "game/player/bow_weapon.h"
#include "game/player/knife_ammo.h"
#include "game/player/knife_weapon.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

#include <ostream>
#include <string>

namespace fletch {
namespace {

using engine::Physics;

constexpr float kDt = 0.02f;  // one frame = one physics step

class WeaponScene : public ::testing::Test {
protected:
    void SetUp() override {
        engine::SceneObject* floor = e.CreateObject("Floor");
        floor->GetTransform().SetPosition({0, -0.1f, 0});
        floor->AddComponent<engine::BoxCollider>()->SetSize({40, 0.2f, 40});
        engine::SceneObject* cam = e.CreateObject("Camera");
        cam->SetTag("MainCamera");
        cam->GetTransform().SetPosition({0, 1.6f, 0});
        camera = cam->AddComponent<engine::SceneCamera>();
    }

    // A wall whose near face is at z = `frontZ`.
    engine::Collider* AddWall(float frontZ) {
        engine::SceneObject* wall = e.CreateObject("Wall");
        wall->GetTransform().SetPosition({0, 1, frontZ + 0.1f});
        auto* box = wall->AddComponent<engine::BoxCollider>();
        box->SetSize({4, 4, 0.2f});
        return box;
    }

    // An enemy standing with its upright body (radius 0.2 m) centred at (x, 1, z).
    SimpleEnemy* AddEnemy(float x, float z) {
        engine::SceneObject* object = e.CreateObject("Enemy");
        object->GetTransform().SetPosition({x, 0, z});
        auto* enemy = object->AddComponent<SimpleEnemy>();
        engine::SceneObject* body = e.CreateObject("Body", &object->GetTransform());
        body->GetTransform().SetLocalPosition({0, 1, 0});
        body->SetLayer(Physics::NameToLayer("EnemyRagdoll"));
        body->SetTag("EnemyRagdoll");
        auto* capsule = body->AddComponent<engine::CapsuleCollider>();
        capsule->SetRadius(0.2f);
        capsule->SetHeight(2.0f);
        enemyBody = body;
        return enemy;
    }

    ArrowAmmo* FireArrow(float killRadius, float bodyRadius, float speed) {
        engine::SceneObject* object = e.CreateObject("Arrow");
        object->GetTransform().SetPosition({0, 1, 0});
        ArrowAmmo* arrow = BuildArrow(*object, speed);
        arrow->_hitRadiusCollider = bodyRadius;
        arrow->SetNewRadiusKill(killRadius);
        arrow->SetKillEffect(KillEffect::Electro);
        e.Step(kDt);  // colliders in the world, the arrow started
        arrow->ResetAmmo();
        arrow->Shoot();
        return arrow;
    }

    engine::Engine e;
    engine::SceneCamera* camera = nullptr;
    engine::SceneObject* enemyBody = nullptr;
};

struct SweepCase {
    std::string name;
    float killRadius;  // m
    float bodyRadius;  // m
    float enemyX;      // m off the flight line (body radius 0.2)
    float wallFrontZ;  // m
    bool killsEnemy;   // else sticks in the wall
};

void PrintTo(const SweepCase& c, std::ostream* os) {
    *os << c.name;
}

class ArrowSweepTest : public WeaponScene, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(ArrowSweepTest, HitsWhatTheSweepsFind) {
    const SweepCase& c = GetParam();
    engine::Collider* wall = AddWall(c.wallFrontZ);
    SimpleEnemy* enemy = AddEnemy(c.enemyX, 5);
    // 50 m/s: 1 m per physics step.
    ArrowAmmo* arrow = FireArrow(c.killRadius, c.bodyRadius, 50);
    for (int i = 0; i < 30 && !arrow->IsHitted(); ++i) e.Step(kDt);
    ASSERT_TRUE(arrow->IsHitted());
    engine::Transform& t = arrow->GetSceneObject().GetTransform();
    if (c.killsEnemy) {
        EXPECT_FALSE(enemy->IsLive());
        ASSERT_EQ(enemy->KillEffectCalls().size(), 1u);
        EXPECT_EQ(enemy->KillEffectCalls()[0].effect, KillEffect::Electro);
        EXPECT_EQ(arrow->HittedCollider()->GetSceneObject().Name(), "Body");
        EXPECT_EQ(t.Parent(), &enemyBody->GetTransform());  // stuck in the body
    } else {
        EXPECT_TRUE(enemy->IsLive());
        EXPECT_EQ(arrow->HittedCollider(), wall);
        EXPECT_NEAR(t.Position().z, c.wallFrontZ, 0.05f);
        EXPECT_GT(glm::dot(t.Forward(), glm::vec3(0, 0, 1)), 0.99f);  // points into the wall
    }
    // Stuck: it stays where it hit.
    const glm::vec3 stuck = t.Position();
    e.Run(10, kDt);
    EXPECT_LT(glm::length(t.Position() - stuck), 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArrowSweepTest,
    ::testing::Values(
        // The body surface is 0.1 m off the line: the kill radius reaches it.
        SweepCase{"WideKillRadiusCatchesNearMiss", 0.15f, 0.02f, 0.3f, 9.9f, true},
        // The same near miss with a thin kill sphere flies on into the wall.
        SweepCase{"ThinSweepMissesAndSticksInWall", 0.02f, 0.02f, 0.3f, 9.9f, false},
        // A wall straight ahead wins over an enemy only the wide sweep touches.
        SweepCase{"WallAheadBeatsWideOnlyTarget", 0.4f, 0.02f, 0.5f, 4.9f, false},
        // Equal radii: the enemy in the sweep is hit though a wall stands right behind it.
        SweepCase{"EqualRadiiHitEnemyBeforeWall", 0.05f, 0.05f, 0.0f, 5.3f, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(WeaponScene, NearMissIsOneTheThinRayMisses) {
    AddEnemy(0.3f, 5);
    e.Step(kDt);
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, 20.0f));
}

TEST_F(WeaponScene, ArrowFliesOnRealTimeInSlowMotion) {
    ArrowAmmo* arrow = FireArrow(0.15f, 0.15f, 10);
    engine::Time::SetTimeScale(0.15f);
    const float startZ = arrow->GetSceneObject().GetTransform().Position().z;
    e.Run(25, kDt);  // 0.5 real seconds
    EXPECT_NEAR(arrow->GetSceneObject().GetTransform().Position().z - startZ, 5.0f, 0.05f);
    engine::Time::SetTimeScale(1.0f);
}

TEST_F(WeaponScene, TriggerIsIgnored) {
    engine::SceneObject* object = e.CreateObject("Trigger");
    object->GetTransform().SetPosition({0, 1, 4});
    auto* box = object->AddComponent<engine::BoxCollider>();
    box->SetSize({2, 2, 0.5f});
    box->SetIsTrigger(true);
    AddWall(9.9f);
    ArrowAmmo* arrow = FireArrow(0.15f, 0.15f, 50);
    for (int i = 0; i < 30 && !arrow->IsHitted(); ++i) e.Step(kDt);
    ASSERT_TRUE(arrow->IsHitted());
    EXPECT_EQ(arrow->HittedCollider()->GetSceneObject().Name(), "Wall");
}

// The bow held by a rig at eye height, aiming through the main camera.
class BowTest : public WeaponScene {
protected:
    void SetUp() override {
        WeaponScene::SetUp();
        e.RegisterTemplate({"Arrow", [](engine::SceneObject& root) { BuildArrow(root, 30); }});
        engine::SceneObject* rig = e.CreateObject("Rig");
        rig->GetTransform().SetPosition({0, 1.6f, 0});
        engine::SceneObject* object = e.CreateObject("Bow", &rig->GetTransform());
        object->GetTransform().SetLocalPosition({0.2f, -0.2f, 0.3f});
        bow = object->AddComponent<BowWeapon>();
        aim = e.CreateObject("Aim")->AddComponent<AimController>();
        aim->_shootingInputType = ShootingInputType::AimTapPosition;
        bow->SetParent(&rig->GetTransform());
        bow->SetAimController(aim);
        bow->SetAmmoTemplate(*e.FindTemplate("Arrow"));
        bow->SetGameplayQuery([this] { return gameplay; });
        bow->_usingKillEffect = KillEffect::Poison;
        e.Step(kDt);
        bow->Init();
        e.Step(kDt);
    }

    // The floor point (y = 0) under a screen pixel.
    glm::vec3 FloorUnder(glm::vec2 pixel) const {
        const engine::Ray ray = camera->ScreenPointToRay(pixel);
        return ray.At(-ray.origin.y / ray.direction.y);
    }

    // Holds the finger at `pixel` for `seconds`, then lifts it; steps frames throughout.
    void Tap(glm::vec2 pixel, float seconds) {
        bow->OnPointerDown();
        for (float t = 0; t < seconds; t += kDt) {
            bow->Hold({0, 0}, pixel);
            e.Step(kDt);
        }
        bow->Release();
    }

    BowWeapon* bow = nullptr;
    AimController* aim = nullptr;
    bool gameplay = true;
};

TEST_F(BowTest, ReleaseBeforeDrawFinishedFiresWhenItFinishes) {
    const glm::vec2 pixel{300, 800};
    Tap(pixel, 0.06f);  // 3 held frames, well under the 0.2 s draw
    EXPECT_TRUE(bow->IsShooting());
    EXPECT_EQ(bow->LastArrow(), nullptr);
    float waited = 0.06f;
    while (!bow->LastArrow() && waited < 1.0f) {
        e.Step(kDt);
        waited += kDt;
    }
    ASSERT_NE(bow->LastArrow(), nullptr);
    EXPECT_GE(waited, CharacterWeapon::kDrawDuration - 1e-4f);
    EXPECT_LE(waited, CharacterWeapon::kDrawDuration + 2 * kDt + 1e-4f);
    // Aimed 0.25 m above the point under the finger on its last held frame.
    const glm::vec3 target = FloorUnder(pixel) + glm::vec3(0, BowWeapon::kAimLift, 0);
    const ArrowAmmo* arrow = bow->LastArrow();
    EXPECT_EQ(arrow->GetKillEffect(), KillEffect::Poison);
    const engine::Transform& t = arrow->GetSceneObject().GetTransform();
    const glm::vec3 bowPosition = bow->GetSceneObject().GetTransform().Position();
    EXPECT_GT(glm::dot(glm::normalize(target - bowPosition), glm::normalize(t.Forward())), 0.999f);
}

TEST_F(BowTest, NoShotOutsideGameplay) {
    gameplay = false;
    Tap({270, 700}, 0.4f);
    e.Run(30, kDt);
    EXPECT_EQ(bow->LastArrow(), nullptr);
    EXPECT_FALSE(bow->IsAiming());
    EXPECT_FALSE(bow->IsShooting());
}

TEST_F(BowTest, SecondTapWaitsForReload) {
    Tap({270, 700}, 0.3f);
    e.Step(kDt);
    ArrowAmmo* first = bow->LastArrow();
    ASSERT_NE(first, nullptr);
    // 0.2 s after the shot: hands not idle, not reloaded; the tap is ignored.
    e.Run(9, kDt);
    Tap({270, 700}, 0.1f);
    e.Run(20, kDt);
    EXPECT_EQ(bow->LastArrow(), first);
    // Past the 0.5 s reload a tap shoots again.
    e.Run(10, kDt);
    ASSERT_TRUE(bow->IsCanShoot());
    Tap({270, 700}, 0.3f);
    e.Step(kDt);
    EXPECT_NE(bow->LastArrow(), first);
}

TEST_F(BowTest, ArrowStuckInWallStaysWhenCharacterMovesOn) {
    AddWall(8);
    Tap({270, 480}, 0.3f);
    e.Run(30, kDt);
    ArrowAmmo* arrow = bow->LastArrow();
    ASSERT_NE(arrow, nullptr);
    ASSERT_TRUE(arrow->IsHitted());
    engine::Transform& t = arrow->GetSceneObject().GetTransform();
    const glm::vec3 stuck = t.Position();
    EXPECT_NEAR(stuck.z, 8.0f, 0.05f);
    bow->GetSceneObject().GetTransform().Parent()->SetPosition({5, 1.6f, 3});
    e.Run(5, kDt);
    EXPECT_LT(glm::length(t.Position() - stuck), 1e-4f);
    // A level reset takes every arrow back.
    bow->ResetWeapon();
    EXPECT_FALSE(arrow->GetSceneObject().ActiveSelf());
}

TEST_F(BowTest, AimPastEveryColliderFallsBackToGroundPlaneOrOrigin) {
    // Just below the horizon: the ray passes the 40 m floor and meets y = 0 about 66 m out.
    const glm::vec2 low{270, 500};
    const glm::vec3 far = bow->GetShootPoint(low);
    EXPECT_GT(far.z, 40.0f);
    EXPECT_LT(glm::length(far - FloorUnder(low)), 0.05f);
    // Into the sky: the plane lies behind the camera, so the world origin.
    EXPECT_LT(glm::length(bow->GetShootPoint({270, 100})), 1e-6f);
}

TEST_F(WeaponScene, KnifeIsThrownAtTheAimPointAndReloadedIntoTheHand) {
    e.RegisterTemplate({"Knife", [](engine::SceneObject& root) {
                            auto* knife = root.AddComponent<KnifeAmmo>();
                            knife->_speed = 20;
                            // Thin, so it sticks close to the aim point at a glancing angle.
                            knife->_hitRadiusCollider = knife->_hitRadiusKilling = 0.02f;
                            knife->_obstacleMask = Ammo::DefaultObstacleMask();
                            knife->_killMask = Ammo::DefaultKillMask();
                            knife->SetVisual(
                                root.GetEngine().CreateObject("Visual", &root.GetTransform()));
                        }});
    engine::SceneObject* rig = e.CreateObject("Rig");
    rig->GetTransform().SetPosition({0, 1.6f, 0});
    engine::SceneObject* object = e.CreateObject("Knife", &rig->GetTransform());
    object->GetTransform().SetLocalPosition({0.2f, -0.2f, 0.3f});
    auto* knife = object->AddComponent<KnifeWeapon>();
    knife->SetParent(&rig->GetTransform());
    knife->SetAmmoTemplate(*e.FindTemplate("Knife"));
    knife->SetGameplayQuery([] { return true; });
    e.Step(kDt);
    knife->Init();
    KnifeAmmo* inHand = knife->HeldAmmo();
    ASSERT_NE(inHand, nullptr);
    EXPECT_EQ(inHand->GetSceneObject().GetTransform().Parent(), &object->GetTransform());

    const glm::vec2 pixel{300, 800};
    knife->OnPointerDown();
    for (int i = 0; i < 12; ++i) {
        knife->Hold({0, 0}, pixel);
        e.Step(kDt);
    }
    const glm::vec3 target = knife->FollowPoint();
    knife->Release();
    e.Step(kDt);
    ASSERT_EQ(knife->LastThrown(), inHand);
    const engine::Transform& t = inHand->GetSceneObject().GetTransform();
    EXPECT_GT(glm::dot(glm::normalize(target - object->GetTransform().Position()),
                       glm::normalize(t.Forward())),
              0.9999f);  // no lift: straight at the point
    const glm::quat spinBefore = inHand->Visual()->GetTransform().LocalRotation();
    e.Step(kDt);
    EXPECT_LT(std::abs(glm::dot(spinBefore, inHand->Visual()->GetTransform().LocalRotation())),
              0.9999f);  // it spins in flight
    e.Run(30, kDt);      // past the reload
    ASSERT_NE(knife->HeldAmmo(), nullptr);
    EXPECT_NE(knife->HeldAmmo(), inHand);
    EXPECT_TRUE(inHand->IsHitted());  // stuck in the floor at the aim point
    EXPECT_LT(glm::length(t.Position() - target), 0.1f);
}

// The window changes shape while the finger is down: the trackpad-style aim keeps its place
// on the picture, and the marker's share of the screen stays the same.
TEST_F(BowTest, AResizeWhileAimingKeepsTheAimOnThePicture) {
    aim->_shootingInputType = ShootingInputType::AimBetweenCenterAndTap;
    bow->OnPointerDown();
    bow->Hold({0, 0}, {400, 800});  // the aim starts at (335, 640) of 540 x 960
    const glm::vec2 share = aim->CurrentAimPercentPoint();
    e.SetScreenSize(1280, 720);  // the play area is now 405 x 720
    bow->Hold({0, 0}, {300, 600});
    EXPECT_EQ(aim->ScreenSize(), glm::vec2(405, 720));
    EXPECT_NEAR(aim->CurrentAimScreenPoint().x, 335.0f * 405 / 540, 1e-3f);
    EXPECT_NEAR(aim->CurrentAimScreenPoint().y, 640.0f * 720 / 960, 1e-3f);
    EXPECT_NEAR(aim->CurrentAimPercentPoint().x, share.x, 1e-5f);
    EXPECT_NEAR(aim->CurrentAimPercentPoint().y, share.y, 1e-5f);
}

struct AimCase {
    std::string name;
    ShootingInputType style;
    glm::vec2 firstPointer;  // pixels, first held frame
    glm::vec2 drag;          // pixels, the second held frame's drag
    glm::vec2 expectedAim;   // pixels after the second held frame
    bool markerShown;
};

void PrintTo(const AimCase& c, std::ostream* os) {
    *os << c.name;
}

class AimStyleTest : public BowTest, public ::testing::WithParamInterface<AimCase> {};

TEST_P(AimStyleTest, AimFollowsTheFinger) {
    const AimCase& c = GetParam();
    aim->_shootingInputType = c.style;
    bow->OnPointerDown();
    bow->Hold({0, 0}, c.firstPointer);
    bow->Hold(c.drag, c.firstPointer + c.drag);
    EXPECT_NEAR(aim->CurrentAimScreenPoint().x, c.expectedAim.x, 1e-3f);
    EXPECT_NEAR(aim->CurrentAimScreenPoint().y, c.expectedAim.y, 1e-3f);
    EXPECT_EQ(aim->IsMarkerShown(), c.markerShown);
    // The weapon aims at the world point under the aim, through the main camera.
    const glm::vec3 expected = FloorUnder(c.expectedAim);
    EXPECT_LT(glm::length(bow->FollowPoint() - expected), 1e-2f);
}

// Screen 540 x 960, centre (270, 480).
INSTANTIATE_TEST_SUITE_P(
    Styles, AimStyleTest,
    ::testing::Values(
        AimCase{"TapPosition",
                ShootingInputType::AimTapPosition,
                {400, 800},
                {10, 20},
                {410, 820},
                true},
        AimCase{
            "WithoutAim", ShootingInputType::WithoutAim, {400, 800}, {10, 20}, {410, 820}, false},
        // Starts halfway to the finger (335, 640), then moves with the drag.
        AimCase{"BetweenCenterAndTap",
                ShootingInputType::AimBetweenCenterAndTap,
                {400, 800},
                {10, 20},
                {345, 660},
                true},
        // Dragging past the edge stops the aim at the edge.
        AimCase{"BetweenCenterAndTapClampsAtEdge",
                ShootingInputType::AimBetweenCenterAndTap,
                {400, 800},
                {-1000, 0},
                {0, 640},
                true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace fletch
