/*
 * Hangs simple boxes, cylinders and spheres on the bones of a finished humanoid rig and hands the
 * enemy the parts that its own code drives later. DressEnemyKind is the way in: it adds a
 * Terminator component, then runs at most one dressing function. Each worn piece goes through
 * Wear, which also lists it in visuals; the particle systems from Sparkle and the countdown are
 * not listed there.
 */
#include "game/enemies/enemy_kind_looks.h"

#include "game/enemies/armored_enemy.h"
#include "game/enemies/enemy_with_button.h"
#include "game/enemies/enemy_with_radio.h"
#include "game/enemies/fill_timer.h"
#include "game/enemies/terminator.h"

#include "engine/core/engine.h"
#include "engine/render/material.h"
#include "engine/rig/humanoid_rig.h"
#include "engine/rig/rig_parts.h"
#include "engine/scene/mesh_renderer.h"
#include "engine/scene/particle_system.h"
#include "engine/world/collider.h"
#include "engine/world/rigidbody.h"

#include <glm/gtc/quaternion.hpp>

namespace fletch {
namespace {

using engine::rig::AddPart;
using engine::rig::BoxMesh;
using engine::rig::CylinderMesh;
using engine::rig::SphereMesh;

// Metres above the head bone where the belly enemy's countdown floats.
constexpr float kCountdownHeight = 1.15f;

// Alpha is fixed at 1. The result is not const, so a caller can still set emission on it.
std::shared_ptr<engine::Material> Colour(const char* name, glm::vec3 c, float rim = 0.3f) {
    return engine::rig::ColourMaterial(name, glm::vec4(c, 1.0f), rim);
}

// glm takes w first, so the default (1, 0, 0, 0) is the identity: no turn. The list receives a
// plain pointer and does not own the object.
engine::SceneObject* Wear(engine::Engine& e, engine::Transform& bone, const char* name,
                          std::shared_ptr<const engine::Mesh> mesh,
                          std::shared_ptr<engine::Material> material, glm::vec3 at,
                          std::vector<engine::SceneObject*>& visuals,
                          glm::quat rotation = glm::quat(1, 0, 0, 0)) {
    engine::MeshRenderer& r =
        AddPart(e, bone, name, std::move(mesh), std::move(material), at, rotation);
    visuals.push_back(&r.GetSceneObject());
    return &r.GetSceneObject();
}

// A one-shot puff: with a rate of 0 and no loop, the burst at time 0 is the sole source of
// particles. The cap of 24 leaves room above the largest burst used here, 10.
engine::ParticleSystem* Sparkle(engine::Engine& e, engine::Transform& parent, const char* name,
                                glm::vec4 colour, glm::vec3 at, int burst, float speed) {
    engine::SceneObject* o = e.CreateObject(name, &parent);
    o->GetTransform().SetLocalPosition(at);
    auto* p = o->AddComponent<engine::ParticleSystem>();
    p->settings.duration = 0.6f;
    p->settings.loop = false;
    p->settings.rate = 0.0f;
    p->settings.bursts = {{0.0f, burst}};
    p->settings.maxParticles = 24;
    p->settings.lifetimeMin = 0.4f;
    p->settings.lifetimeMax = 0.8f;
    p->settings.speedMin = speed * 0.5f;
    p->settings.speedMax = speed;
    p->settings.sizeStart = 0.1f;
    p->settings.colourStart = colour;
    // Same colour at alpha 0, so the particles fade out without shifting hue.
    p->settings.colourEnd = glm::vec4(glm::vec3(colour), 0.0f);
    auto m = std::make_shared<engine::Material>();
    m->name = std::string(name) + "Particle";
    m->colour = colour;
    m->unlit = true;
    p->material = engine::MaterialRef(std::move(m));
    return p;
}

void DressArmored(ArmoredEnemy& enemy, engine::Engine& e, engine::HumanoidRig& rig,
                  std::vector<engine::SceneObject*>& visuals) {
    engine::Transform& head = rig.Bone(engine::RagdollBone::Head);
    engine::Transform& chest = rig.Bone(engine::RagdollBone::Chest);
    auto steel = Colour("ArmorSteel", {0.22f, 0.25f, 0.28f}, 0.45f);
    auto plate = Colour("ArmorPlate", {0.32f, 0.36f, 0.3f}, 0.4f);
    // The helmet's dome and brim leave the face free: that is where a shot kills.
    Wear(e, head, "Helmet", CylinderMesh(0.155f, 0.12f), steel, {0, 0.17f, -0.01f}, visuals);
    Wear(e, head, "HelmetBrim", BoxMesh({0.33f, 0.03f, 0.34f}), steel, {0, 0.12f, 0.0f}, visuals);
    Wear(e, head, "HelmetBack", BoxMesh({0.3f, 0.16f, 0.05f}), steel, {0, 0.05f, -0.13f}, visuals);
    Wear(e, chest, "Vest", BoxMesh({0.42f, 0.44f, 0.28f}), plate, {0, 0.0f, 0.0f}, visuals);
    // The vest is 0.28 deep, so its front lies at 0.14; the plate spans 0.13 to 0.17 and so leaves
    // no gap behind it.
    Wear(e, chest, "VestPlate", BoxMesh({0.3f, 0.26f, 0.04f}), steel, {0, 0.03f, 0.15f}, visuals);
    Wear(e, chest, "ShoulderL", BoxMesh({0.14f, 0.06f, 0.2f}), steel, {0.24f, 0.2f, 0}, visuals);
    Wear(e, chest, "ShoulderR", BoxMesh({0.14f, 0.06f, 0.2f}), steel, {-0.24f, 0.2f, 0}, visuals);
    // The collider list is indexed by bone value, so it must hold more entries than that value
    // before it is read. A short list or a null entry falls back to the head body's own object.
    const engine::Collider* headCollider =
        rig.Colliders().size() > static_cast<size_t>(engine::RagdollBone::Head)
            ? rig.Colliders()[static_cast<size_t>(engine::RagdollBone::Head)]
            : nullptr;
    enemy.SetHeadRagdoll(headCollider ? &headCollider->GetSceneObject()
                                      : &rig.Body(engine::RagdollBone::Head).GetSceneObject());
}

void DressRadio(EnemyWithRadio& enemy, engine::Engine& e, engine::HumanoidRig& rig,
                std::vector<engine::SceneObject*>& visuals) {
    engine::Transform& chest = rig.Bone(engine::RagdollBone::Chest);
    engine::Transform& head = rig.Bone(engine::RagdollBone::Head);
    auto black = Colour("RadioBody", {0.08f, 0.09f, 0.1f}, 0.5f);
    Wear(e, chest, "Radio", BoxMesh({0.13f, 0.2f, 0.08f}), black, {0.12f, 0.04f, 0.15f}, visuals);
    // The aerial is 0.45 long around 0.33, so it ends at about 0.555 and the light at 0.55 sits on
    // its tip.
    Wear(e, chest, "RadioAerial", CylinderMesh(0.02f, 0.45f), black, {0.15f, 0.33f, 0.15f},
         visuals);
    // The light needs a material of its own: emission set on the black one would make the radio,
    // aerial and earpiece glow too.
    auto light = Colour("RadioLight", {0.2f, 1.0f, 0.3f}, 0.0f);
    light->emission = {0.2f, 0.9f, 0.3f};
    Wear(e, chest, "RadioLight", SphereMesh(0.025f), light, {0.15f, 0.55f, 0.15f}, visuals);
    Wear(e, head, "Earpiece", BoxMesh({0.04f, 0.06f, 0.05f}), black, {0.14f, 0.05f, 0}, visuals);
    // The particles hang on the enemy's root, not on a bone, so the animated chest and head do not
    // swing them about.
    engine::Transform& root = enemy.GetTransform();
    enemy.SetParticles(
        Sparkle(e, root, "QuestionParticle", {1.0f, 0.92f, 0.1f, 1.0f}, {0, 2.15f, 0}, 8, 0.6f),
        Sparkle(e, root, "RadioParticle", {0.3f, 1.0f, 0.4f, 1.0f}, {0.15f, 1.9f, 0.1f}, 10, 1.2f));
}

void DressButton(EnemyWithButton& enemy, engine::Engine& e, engine::HumanoidRig& rig,
                 std::vector<engine::SceneObject*>& visuals) {
    engine::Transform& pelvis = rig.Bone(engine::RagdollBone::Pelvis);
    auto red = Colour("BellyButton", {0.95f, 0.08f, 0.06f}, 0.2f);
    red->emission = {0.35f, 0.0f, 0.0f};
    auto rim = Colour("BellyButtonRim", {0.9f, 0.85f, 0.2f}, 0.3f);
    // Turns the cylinder's axis from up to forward, so its flat end faces front.
    const glm::quat facing = engine::rig::YToZ();
    Wear(e, pelvis, "BellyButtonRim", CylinderMesh(0.13f, 0.03f), rim, {0, 0.14f, 0.13f}, visuals,
         facing);
    Wear(e, pelvis, "BellyButton", CylinderMesh(0.1f, 0.06f), red, {0, 0.14f, 0.155f}, visuals,
         facing);
    // The offset from the enemy's origin is taken once, in the pose at dressing time. A head 1.6
    // above the origin puts the countdown 2.75 above it.
    const glm::vec3 above = rig.Bone(engine::RagdollBone::Head).Position() -
                            enemy.GetTransform().Position() + glm::vec3(0, kCountdownHeight, 0);
    enemy.SetFillTimer(BuildFillTimer(enemy.GetSceneObject(), above, {1.0f, 0.2f, 0.1f, 1.0f}));
}

void DressNightVision(engine::Engine& e, engine::HumanoidRig& rig,
                      std::vector<engine::SceneObject*>& visuals) {
    engine::Transform& head = rig.Bone(engine::RagdollBone::Head);
    auto strap = Colour("GoggleStrap", {0.1f, 0.1f, 0.1f});
    auto lens = Colour("GoggleLens", {0.3f, 1.0f, 0.3f}, 0.0f);
    lens->emission = {0.2f, 0.8f, 0.2f};
    Wear(e, head, "GoggleStrap", BoxMesh({0.29f, 0.05f, 0.27f}), strap, {0, 0.08f, 0}, visuals);
    const glm::quat facing = engine::rig::YToZ();
    // The lenses run from 0.11 to 0.19 forward and the strap ends at 0.135, so they stand out by
    // 0.055.
    Wear(e, head, "GoggleL", CylinderMesh(0.035f, 0.08f), lens, {0.05f, 0.08f, 0.15f}, visuals,
         facing);
    Wear(e, head, "GoggleR", CylinderMesh(0.035f, 0.08f), lens, {-0.05f, 0.08f, 0.15f}, visuals,
         facing);
}

}  // namespace

void DressEnemyKind(Enemy& enemy, engine::HumanoidRig& rig,
                    std::vector<engine::SceneObject*>& visuals) {
    engine::Engine& e = rig.GetSceneObject().GetEngine();
    // Added for every enemy, whatever its kind.
    rig.GetSceneObject().AddComponent<Terminator>()->SetEnemy(&enemy);
    // The first match wins. Night vision is told by its type value, not by a class; an enemy that
    // matches nothing gets no extra pieces.
    if (auto* armored = dynamic_cast<ArmoredEnemy*>(&enemy)) {
        DressArmored(*armored, e, rig, visuals);
    } else if (auto* radio = dynamic_cast<EnemyWithRadio*>(&enemy)) {
        DressRadio(*radio, e, rig, visuals);
    } else if (auto* button = dynamic_cast<EnemyWithButton*>(&enemy)) {
        DressButton(*button, e, rig, visuals);
    } else if (enemy.GetEnemyType() == EnemyType::NightVision) {
        DressNightVision(e, rig, visuals);
    }
}

}  // namespace fletch
