// Thrown blades in flight and stuck, what a hit tells the thing it hit, the reuse of a
// projectile, broken obstacles, the gun's recoil and the bow's skins.

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/scene/particle_system.h"
#include "engine/world/collider.h"
#include "engine/world/physics_system.h"
#include "engine/world/rigidbody.h"
#include "game/player/arrow_ammo.h"
#include "game/player/destructible_object.h"
#include "game/player/interact.h"
#include "game/player/knife_ammo.h"
#include "game/player/knife_weapon.h"
#include "game/player/super_shoot_effect.h"
#include "game/player/weapon_skin_selector.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace fletch {
namespace {

// The tests build small scenes on a bare engine and advance them by hand, one fixed step at a
// time, so flight distances can be worked out in frames. Most place a box ahead on +Z, build a
// projectile, send it off with `Launch` and call `StepUntilHit`; they then read the hit state,
// position, particles or subscribers. The blade and hit-dispatch suites run one body over a table
// of cases. The gun and skin tests share the engine fixture but drive their components directly.
// Order matters in `Launch`: it resets the projectile, so hit subscribers must be added after it.
constexpr float kDt = 0.02f;  // one frame = one physics step

class ProjectileScene : public ::testing::Test {
protected:
    // An active super shot is answered through a static query, so one begun in a test could still
    // count in the next. This runs while the engine member is still alive.
    void TearDown() override { SuperShootEffect::ResetForTests(); }

    // A box whose near face is at z = `frontZ`, straight ahead of the launch point.
    engine::SceneObject* AddBox(float frontZ, bool withBody, const std::string& tag = "") {
        engine::SceneObject* object = e.CreateObject("Box");
        // The box is 0.5 deep, so its centre lies 0.25 behind the near face: `frontZ` 6 gives a
        // centre at 6.25 and a face at 6.0. It spans 0 to 2 in height, which puts the launch
        // height of 1 at its middle.
        object->GetTransform().SetPosition({0, 1, frontZ + 0.25f});
        if (!tag.empty()) object->SetTag(tag);
        object->AddComponent<engine::BoxCollider>()->SetSize({2, 2, 0.5f});
        if (withBody) {
            auto* body = object->AddComponent<engine::Rigidbody>();
            // Kinematic, so the box has a body yet neither gravity nor the impact moves it, and
            // the near face stays at `frontZ`.
            body->SetIsKinematic(true);
        }
        return object;
    }

    // Places the projectile at (0, 1, 0) facing +Z and sends it off.
    template <class T>
    T* Launch(T* ammo) {
        ammo->GetSceneObject().GetTransform().SetPosition({0, 1, 0});
        e.Step(kDt);  // colliders in the world
        // Resetting drops earlier `OnHitted` subscribers, so a test that counts hits must
        // subscribe after `Launch` returns.
        ammo->ResetAmmo();
        ammo->Shoot();
        return ammo;
    }
    void StepUntilHit(Ammo* ammo) {
        // Gives up quietly after 100 frames, which is 2 s or about 50 m at 25 m/s. Callers
        // therefore assert `IsHitted` before they read anything about the hit.
        for (int i = 0; i < 100 && !ammo->IsHitted(); ++i) e.Step(kDt);
    }

    engine::Engine e;
};

// Both builders come back as `KnifeAmmo*`, so one test body serves both blades; `shuriken` says
// whether the object must also be a `ShurikenAmmo`.
struct BladeCase {
    std::string name;
    std::function<KnifeAmmo*(engine::SceneObject&)> build;
    bool shuriken;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `BladeCase`. It makes a failure show the case name instead of raw bytes.
void PrintTo(const BladeCase& c, std::ostream* os) {
    *os << c.name;
}

class BladeTest : public ProjectileScene, public ::testing::WithParamInterface<BladeCase> {};

TEST_P(BladeTest, FliesSpinningAndSticksStill) {
    const BladeCase& c = GetParam();
    KnifeAmmo* blade = c.build(*e.CreateObject("Blade"));
    EXPECT_EQ(dynamic_cast<ShurikenAmmo*>(blade) != nullptr, c.shuriken);
    blade->_timeVisualRotation = 0.1f;  // a quarter turn every 0.1 s
    engine::SceneObject* wall = AddBox(6.0f, false);
    Launch(blade);
    engine::Transform& mesh = blade->Visual()->GetTransform();
    const glm::quat inHand = glm::quat(glm::radians(blade->_startVisualLocalRotation));
    // A quaternion and its negative are the same rotation, hence the absolute value. A dot of
    // 0.9999 allows roughly 1.6 degrees between the poses.
    EXPECT_GT(std::abs(glm::dot(mesh.LocalRotation(), inHand)), 0.9999f);

    const glm::quat before = mesh.LocalRotation();
    e.Run(2, kDt);  // 0.04 s: 36 degrees about the mesh's own X axis
    // Putting the inverse on the left gives the turn in the mesh's own frame, which is where the
    // spin axis is checked. A quarter turn in 0.1 s is 900 degrees per second, so two frames of
    // 0.02 s make 36 degrees.
    const glm::quat turn = glm::inverse(before) * mesh.LocalRotation();
    EXPECT_NEAR(glm::degrees(glm::angle(turn)), 36.0f, 0.5f);
    // The absolute value accepts a spin either way round; just the axis is fixed here.
    EXPECT_GT(std::abs(glm::normalize(glm::axis(turn)).x), 0.999f);
    EXPECT_GT(blade->GetTransform().Position().z, 0.5f);

    StepUntilHit(blade);
    ASSERT_TRUE(blade->IsHitted());
    EXPECT_EQ(&blade->HittedCollider()->GetSceneObject(), wall);
    // One frame carries the blade about 0.5 m, ten times this tolerance, so it has to end at the
    // contact point and not wherever the frame would have taken it.
    EXPECT_NEAR(blade->GetTransform().Position().z, 6.0f, 0.05f);
    EXPECT_GT(glm::dot(blade->GetTransform().Forward(), glm::vec3(0, 0, 1)), 0.99f);
    // The spin stopped; after the quiver the mesh rests.
    e.Run(40, kDt);
    // The 40 frames before this give the quiver 0.8 s to die down. The pose taken here is compared
    // with the one ten frames later to show that nothing still moves.
    const glm::quat rest = mesh.LocalRotation();
    const glm::vec3 stuck = blade->GetTransform().Position();
    e.Run(10, kDt);
    EXPECT_GT(std::abs(glm::dot(mesh.LocalRotation(), rest)), 0.99999f);
    EXPECT_LT(glm::distance(blade->GetTransform().Position(), stuck), 1e-4f);
    // Reused, the mesh is back in the hand's pose.
    blade->ResetAmmo();
    EXPECT_GT(std::abs(glm::dot(mesh.LocalRotation(), inHand)), 0.9999f);
}

// The last lambda turns the case name into the test's suffix, so names must be unique and hold no
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Blades, BladeTest,
    ::testing::Values(
        BladeCase{"Knife", [](engine::SceneObject& r) { return BuildKnife(r, 25); }, false},
        BladeCase{"Shuriken", [](engine::SceneObject& r) { return BuildShuriken(r, 25); }, true}),
    [](const auto& info) { return info.param.name; });

// Stands in for a thing that can be triggered and keeps the last point it was given. The optional
// tells "never called" apart from a touch at the origin.
class Switch : public engine::Behaviour, public IInteract {
public:
    void Interact(const glm::vec3& point) override { touched = point; }
    std::optional<glm::vec3> touched;
};

struct HitCase {
    std::string name;
    bool body;                // the box has a rigid body
    std::string colliderTag;  // on the box's object
    bool superShot;           // a super shot is on at the hit
    // The last two fields are the expected outcome; those above set up the scene.
    AmmoHitKind kind;
    bool sound;
};

void PrintTo(const HitCase& c, std::ostream* os) {
    *os << c.name;
}

class HitDispatchTest : public ProjectileScene, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HitDispatchTest, TellsWhatItHit) {
    const HitCase& c = GetParam();
    engine::SceneObject* box = AddBox(4.0f, c.body, c.colliderTag);
    Switch* button = c.colliderTag == "Interact" ? box->AddComponent<Switch>() : nullptr;
    ArrowAmmo* arrow = BuildArrow(*e.CreateObject("Arrow"), 25);
    Launch(arrow);
    // The charge follows no target. What these cases need is that a super shot counts as active
    // when the arrow lands.
    if (c.superShot)
        e.CreateObject("Effect")->AddComponent<SuperShootEffect>()->StartCharge(nullptr, {});
    int hits = 0;
    // Added after `Launch`, whose reset would have dropped it.
    arrow->OnHitted.Add(this, [&](KillEffect) { ++hits; });
    StepUntilHit(arrow);
    ASSERT_TRUE(arrow->IsHitted());
    e.Run(5, kDt);
    EXPECT_EQ(hits, 1);  // once, and never again while stuck
    EXPECT_EQ(arrow->LastHitKind(), c.kind);
    EXPECT_EQ(arrow->PlayedHitSound(), c.sound);
    // The dust puff shows for the dust rule only.
    ASSERT_NE(arrow->HitGroundParticle(), nullptr);
    // Compares two truths, so it fails both when a dust hit shows no particles and when another
    // kind of hit shows some.
    EXPECT_EQ(!arrow->HitGroundParticle()->Particles().empty(), c.kind == AmmoHitKind::Dust);
    // Stuck into a moving thing; a static one leaves it in the world.
    EXPECT_EQ(arrow->GetTransform().Parent() == &box->GetTransform(), c.body);
    if (button) {
        ASSERT_TRUE(button->touched.has_value());
        // The point lies on the near face at 4.0; the box's centre at 4.25 would fall outside the
        // tolerance.
        EXPECT_NEAR(button->touched->z, 4.0f, 0.05f);
    }
}

// The body is what separates the outcomes for a car part: without one the `CarDamage` tag still
// gives `Dust`, but silently, while with one it gives `Car`. An active super shot mutes the sound
// and leaves the kind as it was.
INSTANTIATE_TEST_SUITE_P(
    Hits, HitDispatchTest,
    ::testing::Values(
        HitCase{"StaticWallDust", false, "", false, AmmoHitKind::Dust, true},
        HitCase{"StaticWallDuringSuperShotIsSilent", false, "", true, AmmoHitKind::Dust, false},
        HitCase{"StaticCarPartNoDustSound", false, "CarDamage", false, AmmoHitKind::Dust, false},
        HitCase{"LooseCrateDust", true, "", false, AmmoHitKind::Dust, true},
        HitCase{"CarPartHitCarSound", true, "CarDamage", false, AmmoHitKind::Car, true},
        HitCase{"CarPartDuringSuperShotIsSilent", true, "CarDamage", true, AmmoHitKind::Car, false},
        HitCase{"InteractIsTriggered", true, "Interact", false, AmmoHitKind::Interact, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(ProjectileScene, ResetAmmoDropsEarlierHitSubscribers) {
    AddBox(3.0f, false);
    ArrowAmmo* arrow = BuildArrow(*e.CreateObject("Arrow"), 25);
    int earlier = 0, later = 0;
    arrow->OnHitted.Add(this, [&](KillEffect) { ++earlier; });
    Launch(arrow);  // ResetAmmo before the shot, as the pool does
    // `&later` serves as a second owner key, distinct from the `this` used above.
    arrow->OnHitted.Add(&later, [&](KillEffect) { ++later; });
    StepUntilHit(arrow);
    ASSERT_TRUE(arrow->IsHitted());
    EXPECT_EQ(earlier, 0);
    EXPECT_EQ(later, 1);
    EXPECT_EQ(arrow->LastHitKind(), AmmoHitKind::Dust);
    arrow->ResetAmmo();
    EXPECT_FALSE(arrow->IsHitted());
    EXPECT_EQ(arrow->LastHitKind(), AmmoHitKind::None);
}

TEST_F(ProjectileScene, AnArrowStreaksWhileItFliesAndTheStreakStopsAtTheHit) {
    AddBox(6.0f, false);
    ArrowAmmo* arrow = BuildArrow(*e.CreateObject("Arrow"), 25);
    engine::Transform* tail = arrow->GetSceneObject().GetTransform().Find("Trail");
    ASSERT_NE(tail, nullptr);
    auto* trail = tail->GetSceneObject().GetComponent<engine::ParticleSystem>();
    ASSERT_NE(trail, nullptr);
    EXPECT_FALSE(trail->IsPlaying());
    Launch(arrow);
    // One frame is about 0.5 m of flight, still well short of the 2 m at which the streak starts.
    e.Step(kDt);
    EXPECT_FALSE(trail->IsPlaying()) << "no specks beside the eye as the shot leaves";
    // Once it has flown kTrailStartDistance (2 m at 25 m/s: under six frames) it streaks.
    for (int i = 0; i < 6; ++i) e.Step(kDt);
    // Seven frames have passed, about 3.5 m: beyond the 2 m start and still short of the wall at 6
    // m.
    EXPECT_TRUE(trail->IsPlaying());
    EXPECT_FALSE(trail->Particles().empty());
    StepUntilHit(arrow);
    ASSERT_TRUE(arrow->IsHitted());
    // The hit has to stop the emitter, but specks already out may linger; an empty list is
    // demanded only after the reset.
    EXPECT_FALSE(trail->IsPlaying());
    arrow->ResetAmmo();  // reuse: no streak left from the last flight
    EXPECT_TRUE(trail->Particles().empty());
}

TEST_F(ProjectileScene, BrokenObstacleHidesAndThrowsItsPiecesOut) {
    engine::SceneObject* root = e.CreateObject("Crate");
    root->GetTransform().SetPosition({0, 1, 5});
    engine::SceneObject* whole = e.CreateObject("Whole", &root->GetTransform());
    whole->AddComponent<engine::BoxCollider>()->SetSize({1, 1, 1});
    engine::SceneObject* broken = e.CreateObject("Broken", &root->GetTransform());
    // No offset is zero, since each piece's expected direction is its normalised offset from the
    // centre.
    const glm::vec3 offsets[] = {{0.3f, 0, 0}, {-0.3f, 0, 0}, {0, 0.3f, 0}};
    std::vector<engine::Rigidbody*> pieces;
    for (const glm::vec3& offset : offsets) {
        engine::SceneObject* piece = e.CreateObject("Piece", &broken->GetTransform());
        piece->GetTransform().SetLocalPosition(offset);
        piece->AddComponent<engine::BoxCollider>()->SetSize({0.1f, 0.1f, 0.1f});
        auto* body = piece->AddComponent<engine::Rigidbody>();
        // Without gravity the velocity read after a step is the burst's own, in both speed and
        // direction.
        body->SetUseGravity(false);
        pieces.push_back(body);
    }
    // Switched off before the first step, so the pieces' colliders are not in the arrow's way.
    broken->SetActive(false);
    auto* crate = root->AddComponent<DestructibleObject>();
    crate->SetObjects(whole, broken);
    e.Step(kDt);

    ArrowAmmo* arrow = BuildArrow(*e.CreateObject("Arrow"), 25);
    Launch(arrow);
    StepUntilHit(arrow);
    ASSERT_TRUE(arrow->IsHitted());
    // The struck collider sits on `Whole` while the `DestructibleObject` is on its parent, so the
    // call has to get from one to the other.
    arrow->DestructHit(*arrow->HittedCollider());
    EXPECT_FALSE(whole->ActiveSelf());
    EXPECT_TRUE(broken->ActiveSelf());
    e.Step(kDt);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const glm::vec3 v = pieces[i]->Velocity();
        EXPECT_GE(glm::length(v), DestructibleObject::kMinBurstSpeed - 1e-3f);
        EXPECT_LE(glm::length(v), DestructibleObject::kMaxBurstSpeed + 1e-3f);
        // The crate and `Broken` are not rotated, so a local offset is also the world direction. A
        // dot of 0.99 allows about 8 degrees.
        EXPECT_GT(glm::dot(glm::normalize(v), glm::normalize(offsets[i])), 0.99f);
    }
}

TEST_F(ProjectileScene, GunKicksBackAndReturns) {
    e.RegisterTemplate({"Bullet", [](engine::SceneObject& r) { BuildArrow(r, 40); }});
    engine::SceneObject* object = e.CreateObject("Gun");
    object->GetTransform().SetPosition({0, 1, 0});
    engine::SceneObject* visual = e.CreateObject("Visual", &object->GetTransform());
    engine::SceneObject* muzzle = e.CreateObject("Muzzle", &object->GetTransform());
    muzzle->GetTransform().SetLocalPosition({0, 0, 0.4f});
    auto* gun = object->AddComponent<BrassWeapon>();
    gun->SetAmmoTemplate(*e.FindTemplate("Bullet"));
    gun->SetVisual(&visual->GetTransform());
    gun->SetShootingPivot(&muzzle->GetTransform());
    // There is no game around the gun here, so the query that tells it play is on is answered by
    // hand.
    gun->SetGameplayQuery([] { return true; });
    e.Step(kDt);
    gun->Init();
    gun->OnPointerDown();
    for (int i = 0; i < 12; ++i) {
        gun->Hold({0, 0}, {270, 480});
        e.Step(kDt);
    }
    gun->Release();
    e.Step(kDt);
    ASSERT_NE(gun->LastShot(), nullptr);
    EXPECT_TRUE(gun->LastShot()->IsShooted());
    e.Run(9, kDt);  // 0.18 s
    EXPECT_LT(visual->GetTransform().LocalPosition().z, -0.04f);
    // With the frame after `Release` and the nine before, this makes 22 frames or 0.44 s, by which
    // time the visual must be back at its rest position.
    e.Run(12, kDt);  // past 0.4 s
    EXPECT_NEAR(visual->GetTransform().LocalPosition().z, 0.0f, 1e-4f);
}

TEST_F(ProjectileScene, SkinSelectionShowsOnlyTheChosenSkin) {
    engine::SceneObject* plain = e.CreateObject("Plain");
    engine::SceneObject* frost = e.CreateObject("Frost");
    engine::SceneObject* frostArrow = e.CreateObject("FrostArrow");
    auto* selector = e.CreateObject("Bow")->AddComponent<WeaponSkinSelector>();
    selector->SetSkinSelectorData(
        {{KillEffect::Default, {plain}}, {KillEffect::Freese, {frost, frostArrow}}});
    const SkinSelectorData& chosen = selector->SelectSkin(KillEffect::Freese);
    EXPECT_EQ(chosen.KillEffect, KillEffect::Freese);
    EXPECT_FALSE(plain->ActiveSelf());
    EXPECT_TRUE(frost->ActiveSelf());
    EXPECT_TRUE(frostArrow->ActiveSelf());
    // No record for the effect: everything hidden, an empty record back.
    EXPECT_TRUE(selector->SelectSkin(KillEffect::NANO).Visuals.empty());
    // The skin shown before must go too; a failed selection does not leave the last one up.
    EXPECT_FALSE(plain->ActiveSelf());
    EXPECT_FALSE(frost->ActiveSelf());
    // Hiding switches the objects off but keeps the records, so a lookup still finds them.
    EXPECT_EQ(selector->GetSkinSelectorData(KillEffect::Default).Visuals.front(), plain);
}

}  // namespace
}  // namespace fletch
