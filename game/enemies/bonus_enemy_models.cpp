/*
 * Assembles the bonus enemies from primitive meshes and components, with no model files named
 * here. Registration stores one builder per kind under its template name; when a builder runs, it
 * adds the enemy component, the balloon for the explosive kind, then the looks, agent, head and
 * body. The balloon parts are handed to the enemy as plain pointers, and its kill and reset switch
 * them on and off.
 */
#include "game/enemies/bonus_enemy_models.h"

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_builders.h"
#include "engine/scene/mesh_renderer.h"
#include "engine/scene/particle_system.h"
#include "engine/world/navigation.h"
#include "game/enemies/bonus_enemy.h"
#include "game/enemies/enemy_body.h"

#include <glm/gtc/matrix_transform.hpp>

#include <memory>

namespace fletch {
namespace {

constexpr float kHeadHeight = 1.7f;      // m above the feet, as on the stations
constexpr float kBalloonHeight = 2.4f;   // m above the feet
constexpr float kBalloonRadius = 0.38f;  // m
constexpr float kBalloonSide = 0.35f;    // m to the enemy's right

// The last argument decides whether the material is unlit: the balloon and its string pass false,
// the blast passes true.
std::shared_ptr<engine::Material> Unlit(const char* name, glm::vec4 colour, bool unlit) {
    auto m = std::make_shared<engine::Material>();
    m->name = name;
    m->colour = colour;
    m->unlit = unlit;
    return m;
}

// The position is local to the parent, so the string is placed from the balloon and the other
// parts from the enemy's root.
engine::SceneObject& Child(engine::SceneObject& parent, const char* name, glm::vec3 at) {
    engine::SceneObject* o = parent.GetEngine().CreateObject(name, &parent.GetTransform());
    o->GetTransform().SetLocalPosition(at);
    return *o;
}

// Each call gives the renderer a mesh of its own, while the material may be shared between
// renderers.
void Draw(engine::SceneObject& o, engine::Mesh mesh, std::shared_ptr<engine::Material> m) {
    auto* r = o.AddComponent<engine::MeshRenderer>();
    r->mesh = std::make_shared<engine::Mesh>(std::move(mesh));
    r->SetMaterial(std::move(m));
}

void AddBalloon(engine::SceneObject& root, BonusExplosionEnemy& enemy) {
    // Static, so every balloon shares these two materials; changing one at run time would recolour
    // them all.
    static const auto red = Unlit("BonusBalloon", {0.92f, 0.12f, 0.14f, 1.0f}, false);
    static const auto white = Unlit("BonusBalloonString", {0.92f, 0.92f, 0.92f, 1.0f}, false);
    engine::SceneObject& balloon = Child(root, "Balloon", {kBalloonSide, kBalloonHeight, 0.0f});
    Draw(balloon, engine::BuildSphere(kBalloonRadius, 10, 8), red);
    // A child of the balloon, so it disappears together with it. Its origin lies at 2.4 - 0.75 =
    // 1.65 m above the feet.
    engine::SceneObject& string = Child(balloon, "String", {0.0f, -0.75f, 0.0f});
    Draw(string, engine::BuildBox({0.02f, 0.8f, 0.02f}), white);
    engine::SceneObject& burst =
        Child(root, "BalloonBurst", {kBalloonSide, kBalloonHeight - 0.2f, 0.0f});
    engine::Mesh shreds;
    // The four pieces step to the right and down: x is -0.18, -0.06, 0.06 and 0.18, y is 0, -0.05,
    // -0.10 and -0.15. They are merged into one mesh, so one renderer draws them.
    for (int i = 0; i < 4; ++i) {
        engine::Mesh piece = engine::BuildBox({0.15f, 0.05f, 0.08f});
        glm::mat4 at = glm::translate(glm::mat4(1.0f), {0.12f * (i - 1.5f), -0.05f * i, 0.0f});
        shreds.Append(piece, at, 0);
    }
    Draw(burst, std::move(shreds), red);
    burst.SetActive(false);
    // Hangs on the root and not on the balloon, because the kill starts the particles and then
    // switches the balloon off, which would take a child with it.
    engine::SceneObject& boom =
        Child(root, "BalloonExplosion", {kBalloonSide, kBalloonHeight, 0.0f});
    boom.GetTransform().SetLocalEulerAngles({-90.0f, 0.0f, 0.0f});
    auto* p = boom.AddComponent<engine::ParticleSystem>();
    p->material = engine::MaterialRef(Unlit("BonusBlast", {1.0f, 0.6f, 0.1f, 1.0f}, true));
    p->settings.colourStart = {1.0f, 0.6f, 0.1f, 1.0f};
    p->settings.colourEnd = {1.0f, 0.6f, 0.1f, 0.0f};
    p->settings.loop = false;
    p->settings.duration = 0.5f;
    // With a rate of 0 the particles come from the single burst, and the cap of 50 just fits its
    // 50. The end colour differs from the start only in alpha, so they fade without changing hue.
    p->settings.rate = 0;
    p->settings.bursts = {{0.0f, 50}};
    p->settings.maxParticles = 50;
    p->settings.lifetimeMin = 0.4f;
    p->settings.lifetimeMax = 0.9f;
    p->settings.speedMin = 3.0f;
    p->settings.speedMax = 7.0f;
    p->settings.coneAngle = 180.0f;
    p->settings.gravity = {0.0f, -4.0f, 0.0f};
    p->settings.sizeStart = 0.3f;
    p->settings.sizeEnd = 0.0f;
    // The enemy does not own these; they are children of its own root.
    enemy._normalBalloon = &balloon;
    enemy._destrctedBalloon = &burst;
    enemy._explosionParticle = p;
}

}  // namespace

std::string BonusEnemyTemplate(EnemyType kind) {
    return kind == EnemyType::BonusExplosion ? "BonusExplosionEnemy" : "BonusEnemy";
}

// Any kind other than BonusExplosion is built and typed as Bonus, in line with BonusEnemyTemplate.
Enemy& BuildBonusEnemy(engine::SceneObject& root, EnemyType kind) {
    Enemy* enemy = nullptr;
    if (kind == EnemyType::BonusExplosion) {
        auto* explosive = root.AddComponent<BonusExplosionEnemy>();
        AddBalloon(root, *explosive);
        enemy = explosive;
    } else {
        enemy = root.AddComponent<BonusEnemy>();
    }
    enemy->SetEnemyType(kind == EnemyType::BonusExplosion ? EnemyType::BonusExplosion
                                                          : EnemyType::Bonus);
    EnemyLooks looks;
    looks.Material = kind == EnemyType::BonusExplosion ? "EnemyOrange" : "EnemyBlue";
    enemy->SetLooks(looks);
    enemy->SetAgent(root.AddComponent<engine::NavMeshAgent>());
    // Without a head point, HeadPoint() falls back to the root, and a blast would aim at the feet.
    enemy->SetHeadPoint(&Child(root, "Head", {0.0f, kHeadHeight, 0.0f}).GetTransform());
    BuildEnemyBody(*enemy, nullptr);
    return *enemy;
}

void RegisterBonusEnemyTemplates(engine::Engine& engine) {
    for (EnemyType kind : {EnemyType::Bonus, EnemyType::BonusExplosion}) {
        const std::string name = BonusEnemyTemplate(kind);
        if (engine.FindTemplate(name)) continue;
        // The builder runs after this loop has ended, so it holds its own copy of kind.
        engine.RegisterTemplate(
            {name, [kind](engine::SceneObject& root) { BuildBonusEnemy(root, kind); }});
    }
}

}  // namespace fletch
