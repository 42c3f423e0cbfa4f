/*
 * Assembles an enemy's body from code under the enemy's scene object. A humanoid rig with its
 * ragdoll goes on a Model child and gets accessories, hit colliders' tags and test skins, while
 * particles, ice, puddle and rank icon hang beside it on the enemy's root. Pointers to these
 * pieces are gathered in one Parts value, which is handed to an EnemyBase on the model once it is
 * filled. Last, the model's transforms are registered with the level and the enemy receives its
 * animator, body and head point.
 */
#include "game/enemies/enemy_body.h"
#include "game/flow/animation_data.h"

#include "core/animation/ragdoll_controller.h"
#include "core/settings/settings.h"
#include "game/enemies/enemy.h"
#include "game/enemies/enemy_base.h"
#include "game/enemies/enemy_kind_looks.h"
#include "game/enemies/enemy_modifiers.h"
#include "game/enemies/target_detection_helper.h"
#include "game/flow/game_manager.h"
#include "game/flow/level.h"
#include "game/flow/material_palette.h"

#include "engine/animation/animation_library.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_builders.h"
#include "engine/rig/humanoid_rig.h"
#include "engine/rig/rig_parts.h"
#include "engine/scene/mesh_renderer.h"
#include "engine/scene/particle_system.h"
#include "engine/world/collider.h"
#include "engine/world/rigidbody.h"

#include <glm/gtc/matrix_transform.hpp>

#include <exception>
#include <filesystem>
#include <string>

namespace fletch {

namespace {

// Used when the enemy's looks name no material. It still goes through the palette lookup, so a
// palette without this entry leads to the warning and the rig's own shirt colour.
constexpr const char* kDefaultShirt = "EnemyOrange";
constexpr float kRankIconHeight = 0.45f;  // m above the head point
constexpr float kRankIconSize = 0.2f;     // m across

// The fallback comes back in two cases: silently when there is no palette at all, and with a
// warning when the palette lacks the name. Palette colours carry no alpha, so a found one is made
// opaque.
glm::vec4 PaletteColour(const std::string& name, const glm::vec4& fallback) {
    const MaterialPalette* palette = Settings::GetSettingsObject<MaterialPalette>();
    const MaterialPalette::Entry* e = palette ? palette->Find(name) : nullptr;
    if (!e) {
        if (palette)
            engine::Log::Warning(
                "enemy body: no palette material \"{}\"; the default shirt is used", name);
        return fallback;
    }
    return glm::vec4(e->Colour, 1.0f);
}

// Makes a new material on each call, so a caller may change rim, unlit or other fields afterwards
// without touching another part.
std::shared_ptr<engine::Material> FlatMaterial(const std::string& name, const glm::vec4& colour,
                                               bool transparent = false) {
    auto m = std::make_shared<engine::Material>();
    m->name = name;
    m->colour = colour;
    m->transparent = transparent;
    m->rim = 0.3f;
    return m;
}

// A looping system emits 12 particles a second on top of its burst; a one-shot has rate 0 and
// emits just the burst. With lifetimes up to 0.7 s, the loop keeps about 8 alive (12 * 0.7) plus a
// burst of at most 10 here, and the largest one-shot burst is 20, so the cap of 40 leaves room.
engine::ParticleSystem* Particles(engine::Engine& e, engine::Transform& parent, const char* name,
                                  const glm::vec4& colour, int burst, float speed, bool loop) {
    engine::SceneObject* o = e.CreateObject(name, &parent);
    auto* p = o->AddComponent<engine::ParticleSystem>();
    p->settings.duration = loop ? 1.0f : 0.6f;
    p->settings.loop = loop;
    p->settings.rate = loop ? 12.0f : 0.0f;
    p->settings.bursts = {{0.0f, burst}};
    p->settings.maxParticles = 40;
    p->settings.lifetimeMin = 0.3f;
    p->settings.lifetimeMax = 0.7f;
    p->settings.speedMin = speed * 0.5f;
    p->settings.speedMax = speed;
    p->settings.sizeStart = 0.08f;
    p->settings.colourStart = colour;
    p->settings.colourEnd = glm::vec4(glm::vec3(colour), 0.0f);
    p->material = engine::MaterialRef(FlatMaterial(std::string(name) + "Particle", colour));
    return p;
}

// Accessories of the level format, on the head or the chest.
engine::SceneObject* AddAccessory(engine::Engine& e, engine::HumanoidRig& rig,
                                  const std::string& name) {
    engine::Transform& head = rig.Bone(engine::RagdollBone::Head);
    engine::Transform& chest = rig.Bone(engine::RagdollBone::Chest);
    using engine::rig::AddPart;
    using engine::rig::BoxMesh;
    using engine::rig::CylinderMesh;
    const auto mat = [](const char* n, glm::vec3 c) { return FlatMaterial(n, glm::vec4(c, 1.0f)); };
    engine::MeshRenderer* r = nullptr;
    // Names must match exactly, case included. The last argument is an offset from the bone in
    // metres, with +z to the front: glasses sit at z 0.13, the backpack at -0.17.
    if (name == "Cap")
        r = &AddPart(e, head, "Cap", BoxMesh({0.27f, 0.06f, 0.34f}), mat("Cap", {0.2f, 0.3f, 0.7f}),
                     {0, 0.19f, 0.03f});
    else if (name == "Helmet")
        r = &AddPart(e, head, "Helmet", CylinderMesh(0.145f, 0.12f),
                     mat("Helmet", {0.3f, 0.36f, 0.25f}), {0, 0.16f, 0});
    else if (name == "Beanie")
        r = &AddPart(e, head, "Beanie", CylinderMesh(0.135f, 0.1f),
                     mat("Beanie", {0.7f, 0.1f, 0.1f}), {0, 0.17f, 0});
    else if (name == "Glasses")
        r = &AddPart(e, head, "Glasses", BoxMesh({0.2f, 0.04f, 0.02f}),
                     mat("Glasses", {0.05f, 0.05f, 0.05f}), {0, 0.08f, 0.13f});
    else if (name == "Headset")
        r = &AddPart(e, head, "Headset", BoxMesh({0.29f, 0.05f, 0.05f}),
                     mat("Headset", {0.1f, 0.1f, 0.1f}), {0, 0.07f, 0});
    else if (name == "Backpack")
        r = &AddPart(e, chest, "Backpack", BoxMesh({0.24f, 0.3f, 0.12f}),
                     mat("Backpack", {0.35f, 0.3f, 0.2f}), {0, 0.0f, -0.17f});
    else if (name == "Moustache")
        r = &AddPart(e, head, "Moustache", BoxMesh({0.09f, 0.02f, 0.02f}),
                     mat("Moustache", {0.2f, 0.12f, 0.06f}), {0, 0.02f, 0.125f});
    if (!r) {
        engine::Log::Warning("enemy body: unknown accessory \"{}\"; not worn", name);
        return nullptr;
    }
    return &r->GetSceneObject();
}

// Visits t itself first, then its children, depth first. The callback should not reparent or
// delete nodes, because the child lists of the ancestors are still being walked.
template <class F>
void ForEachTransform(engine::Transform& t, const F& f) {
    f(t);
    for (engine::Transform* child : t.Children()) ForEachTransform(*child, f);
}

}  // namespace

// Meant to run once per enemy, since each call creates another Model child. The enemy's looks,
// type and field of view are read here and must be set before. The level may be null; the body is
// then built without being mapped to it. The returned component belongs to the Model object.
EnemyBase& BuildEnemyBody(Enemy& enemy, Level* level) {
    EnsureAnimationController("Enemy");
    engine::SceneObject& root = enemy.GetSceneObject();
    engine::Engine& e = root.GetEngine();

    engine::HumanoidLook look;
    const std::string shirt =
        enemy.Looks().Material.empty() ? kDefaultShirt : enemy.Looks().Material;
    // The rig look's default shirt serves as its own fallback, so a failed lookup leaves it
    // unchanged. The colour has to be set before Build, which takes the look.
    look.shirt = PaletteColour(shirt, look.shirt);
    engine::SceneObject* model = e.CreateObject("Model", &root.GetTransform());
    engine::HumanoidRig& rig = engine::HumanoidRig::Build(*model, look);
    RagdollController& ragdoll = RagdollController::AddTo(rig);
    ragdoll.SetActiveRagdollOnStart(false);

    // Collects what the enemy's visual variant will show. A renderer object left out of this list
    // is neither hidden by SelectVisual nor reached by the kill looks, so accessories are added
    // too; unknown ones return null and are skipped.
    std::vector<engine::SceneObject*> visuals;
    for (engine::MeshRenderer* r : rig.Renderers()) visuals.push_back(&r->GetSceneObject());
    for (const std::string& name : enemy.Looks().Accessories)
        if (engine::SceneObject* a = AddAccessory(e, rig, name)) visuals.push_back(a);
    // Comes before the tagging walk and the level mapping, so that parts hung under the model here
    // are covered by both.
    DressEnemyKind(enemy, rig, visuals);

    // What projectiles hit and other enemies see.
    for (engine::Rigidbody* body : rig.Bodies())
        body->GetSceneObject().AddComponent<EnemyRagdollComponent>();
    // Walks the whole model instead of the rigidbody list, because a collider may sit on an object
    // without a body of its own. Ice, puddle, effects and icon hang on the root and are not
    // visited.
    ForEachTransform(model->GetTransform(), [&](engine::Transform& t) {
        if (t.GetSceneObject().GetComponent<engine::Collider>())
            t.GetSceneObject().SetTag(std::string(kEnemyRagdollTag));
    });

    auto* slot = rig.Face().GetSceneObject().AddComponent<FaceTextureSlot>();

    // A sibling of the model, not a child, so the effects stay in place when a poisoned body sinks
    // by the model's transform.
    engine::SceneObject* effects = e.CreateObject("Effects", &root.GetTransform());
    engine::Transform& fx = effects->GetTransform();
    fx.SetLocalPosition({0, 1.0f, 0});
    EnemyBase::Parts parts;
    parts.fieldOfView = enemy.GetFieldOfView();
    parts.animator = &rig.GetAnimator();
    parts.ragdollController = &ragdoll;
    parts.alertParticle = Particles(e, fx, "AlertParticle", {1, 0.2f, 0.1f, 1}, 6, 1.5f, false);
    // Relative to the effects object, which is itself 1 m up, so the alert appears 2 m above the
    // enemy's root.
    parts.alertParticle->GetTransform().SetLocalPosition({0, 1.0f, 0});
    parts.hitParticle = Particles(e, fx, "HitParticle", {0.8f, 0.1f, 0.1f, 1}, 14, 3.0f, false);
    parts.freeseParticle = Particles(e, fx, "FreeseParticle", {0.6f, 0.85f, 1, 1}, 20, 2.0f, false);
    parts.electroBodyParticle =
        Particles(e, fx, "ElectroBodyParticle", {0.6f, 0.8f, 1, 1}, 10, 2.5f, true);
    parts.hitLoveParticle =
        Particles(e, fx, "HitLoveParticle", {1, 0.3f, 0.6f, 1}, 12, 2.0f, false);
    parts.loveParticle = Particles(e, fx, "LoveParticle", {1, 0.4f, 0.7f, 1}, 4, 0.8f, true);
    parts.hitPoisonParticle =
        Particles(e, fx, "HitPoisonParticle", {0.3f, 0.9f, 0.2f, 1}, 14, 2.0f, false);
    parts.hitNanoParticle =
        Particles(e, fx, "HitNanoParticle", {1, 0.2f, 0.2f, 1}, 14, 2.5f, false);
    parts.nanoEffectParticle =
        Particles(e, fx, "NanoEffectParticle", {1, 0.3f, 0.3f, 1}, 20, 1.5f, false);
    parts.hips = &rig.Bone(engine::RagdollBone::Pelvis);
    parts.headPoint = &rig.Bone(engine::RagdollBone::Head);
    parts.ragdollRoot = &model->GetTransform();
    parts.face = &rig.Face();

    engine::SceneObject* ice = e.CreateObject("Ice", &root.GetTransform());
    {
        auto* r = ice->AddComponent<engine::MeshRenderer>();
        engine::Mesh block = engine::BuildBox({0.8f, 2.0f, 0.7f});
        // Shifts the vertices by half the 2 m height, so the block stands on the root's level
        // while the object's own origin stays at the feet.
        block.Transform(glm::translate(glm::mat4(1.0f), glm::vec3(0, 1.0f, 0)));
        r->mesh = std::make_shared<engine::Mesh>(std::move(block));
        r->SetMaterial(FlatMaterial("Ice", {0.7f, 0.9f, 1.0f, 0.45f}, true));
        ice->SetActive(false);
    }
    parts.ice = ice;

    engine::SceneObject* puddle = e.CreateObject("PoisonPuddle", &root.GetTransform());
    {
        auto* r = puddle->AddComponent<engine::MeshRenderer>();
        r->mesh = std::make_shared<engine::Mesh>(engine::BuildCylinder(0.7f, 0.02f, 12));
        r->SetMaterial(FlatMaterial("PoisonPuddle", {0.25f, 0.8f, 0.15f, 1.0f}));
        // Raised 2 cm to keep the disc from coinciding with the floor. This is a resting place;
        // the poison look places the puddle by the hips.
        puddle->GetTransform().SetLocalPosition({0, 0.02f, 0});
        puddle->SetActive(false);
    }
    parts.poisonPuddle = puddle;

    engine::SceneObject* icon = e.CreateObject("RankIcon", &root.GetTransform());
    {
        auto* r = icon->AddComponent<engine::MeshRenderer>();
        r->mesh = engine::rig::FaceQuadMesh(kRankIconSize, kRankIconSize);
        auto m = FlatMaterial("RankIcon", {1, 0.85f, 0.2f, 1});
        m->unlit = true;
        m->doubleSided = true;
        r->SetMaterial(std::move(m));
        // A world position taken from the head's pose at build time, so headPoint must be set
        // already. As a child of the root, the icon then keeps this offset and does not follow the
        // head bone's animation.
        icon->GetTransform().SetPosition(parts.headPoint->Position() +
                                         glm::vec3(0, kRankIconHeight, 0));
        icon->SetActive(false);
    }
    parts.rank = icon;

    // The debug menu's test skins: a flat black stickman, and a metal terminator that
    // turns scorched when it dies. The face keeps its own material.
    auto* changer = model->AddComponent<TestEnemyChanger>();
    {
        // Taken from the rig's renderers, so accessories keep their materials along with the face.
        // Both test skins share this list.
        std::vector<engine::MeshRenderer*> skin;
        for (engine::MeshRenderer* r : rig.Renderers())
            if (r != &rig.Face()) skin.push_back(r);
        auto stickman = FlatMaterial("Stickman", {0.05f, 0.05f, 0.05f, 1.0f});
        // Overrides the 0.3 rim of FlatMaterial, which would lighten the edges of the black
        // figure.
        stickman->rim = 0.0f;
        auto metal = FlatMaterial("Terminator", {0.72f, 0.74f, 0.78f, 1.0f});
        auto scorched = FlatMaterial("TerminatorDead", {0.25f, 0.2f, 0.18f, 1.0f});
        changer->_testEnemyDatas = {{TestEnemies::Stickman, stickman, nullptr, skin},
                                    {TestEnemies::Terminator, metal, scorched, skin}};
    }
    parts.testEnemyChanger = changer;

    // Has to sit on the model: ragdoll bodies and visual objects find their EnemyBase by searching
    // upward, and it finds the Enemy among its own ancestors. Parts must be complete by now, as
    // the local value ends with this function.
    auto* body = model->AddComponent<EnemyBase>();
    body->SetParts(parts);
    body->SetEmotionData(MakeEnemyEmotion(slot));
    // One variant, of the enemy's own type and without material changers. SelectVisual with that
    // type shows these objects with the materials they have; with another type it hides them all.
    body->SetVisualDatas({EnemyVisualData{enemy.GetEnemyType(), visuals, {}}});
    model->AddComponent<EnemyAnimationEvents>();

    // Done after all parts are attached, so a hit on any transform of the model, accessories
    // included, can be traced to this enemy.
    if (level)
        ForEachTransform(model->GetTransform(),
                         [&](engine::Transform& t) { level->MapRagdoll(&t, &enemy); });
    enemy.SetAnimator(&rig.GetAnimator());
    enemy.SetEnemyBase(body);
    enemy.SetHeadPoint(parts.headPoint);
    return *body;
}

}  // namespace fletch
