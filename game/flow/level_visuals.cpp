#include "game/flow/level_visuals.h"

#include "core/mesh_combiner/mesh_combiner.h"
#include "core/settings/settings.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_builders.h"
#include "engine/scene/mesh_renderer.h"
#include "engine/scene/particle_system.h"
#include "engine/world/collider.h"
#include "engine/world/physics_system.h"
#include "game/enemies/alert_button.h"
#include "game/enemies/enemy.h"
#include "game/enemies/enemy_body.h"
#include "game/flow/level.h"
#include "game/flow/level_catalogue.h"
#include "game/flow/level_theme.h"
#include "game/flow/material_palette.h"
#include "game/flow/scenery_piece.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace fletch {
namespace {

// Shared materials by palette name, made on first use.
std::shared_ptr<engine::Material> PaletteMaterial(const std::string& name) {
    static std::map<std::string, std::shared_ptr<engine::Material>> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    auto m = std::make_shared<engine::Material>();
    m->name = name;
    const MaterialPalette* palette = Settings::GetSettingsObject<MaterialPalette>();
    const MaterialPalette::Entry* e = palette ? palette->Find(name) : nullptr;
    if (e) {
        m->colour = glm::vec4(e->Colour, 1.0f);
        if (e->IsEmissive) m->emission = e->Colour * 0.6f;
    } else {
        engine::Log::Warning("level: no palette material \"{}\"; drawn grey", name);
        m->colour = glm::vec4(0.6f, 0.6f, 0.6f, 1.0f);
    }
    cache[name] = m;
    return m;
}

// Every level's still scenery merges under this group name.
constexpr const char* kSceneryGroup = "LevelScenery";

glm::mat4 Translate(const glm::vec3& v) {
    return glm::translate(glm::mat4(1.0f), v);
}

// The piece's mesh in its own axes, bottom face at the object's position (the shapes list
// of SceneryPiece says what Size means for each).
engine::Mesh PieceMesh(const SceneryPiece& p) {
    const glm::vec3 s = p.Size;
    engine::Mesh mesh;
    switch (p.Shape) {
        case SceneryShape::Box:
        case SceneryShape::Wall:
            mesh = engine::BuildBox(s);
            mesh.Transform(Translate({0, s.y * 0.5f, 0}));
            break;
        case SceneryShape::Ramp: {
            // The builder's slope rises toward -Z; ours rises toward +Z.
            mesh = engine::BuildRamp(s);
            mesh.Transform(
                glm::rotate(Translate({0, s.y * 0.5f, 0}), glm::pi<float>(), glm::vec3(0, 1, 0)));
            break;
        }
        case SceneryShape::Cylinder:
            mesh = engine::BuildCylinder(s.x * 0.5f, s.y, 10);
            mesh.Transform(Translate({0, s.y * 0.5f, 0}));
            break;
        case SceneryShape::Fan: {
            mesh = engine::BuildCylinder(s.x * 0.5f, s.y, 12);
            mesh.Transform(Translate({0, s.y * 0.5f, 0}));
            break;
        }
        case SceneryShape::Ladder: {
            const float rail = 0.06f;
            for (float x : {-s.x * 0.5f, s.x * 0.5f}) {
                engine::Mesh r = engine::BuildBox({rail, s.y, rail});
                mesh.Append(r, Translate({x, s.y * 0.5f, 0}));
            }
            for (float y = 0.3f; y < s.y; y += 0.3f) {
                engine::Mesh rung = engine::BuildBox({s.x, rail, rail});
                mesh.Append(rung, Translate({0, y, 0}));
            }
            break;
        }
        case SceneryShape::Zipline: {
            // A straight cable from the top end along +Z, dipping to the sag at the middle.
            const int segments = 8;
            for (int i = 0; i < segments; ++i) {
                const float t0 = float(i) / segments, t1 = float(i + 1) / segments;
                const auto at = [&](float t) {
                    return glm::vec3(0, -4.0f * s.y * t * (1 - t), s.z * t);
                };
                const glm::vec3 a = at(t0), b = at(t1);
                const glm::vec3 mid = (a + b) * 0.5f;
                const float len = glm::length(b - a);
                engine::Mesh seg = engine::BuildBox({s.x, s.x, len});
                const float pitch = std::atan2(-(b.y - a.y), b.z - a.z);
                mesh.Append(seg, glm::rotate(Translate(mid), pitch, glm::vec3(1, 0, 0)));
            }
            break;
        }
    }
    return mesh;
}

void AddRenderer(engine::SceneObject& o, engine::Mesh mesh, const std::string& material,
                 bool isStatic) {
    auto* r = o.AddComponent<engine::MeshRenderer>();
    r->mesh = std::make_shared<engine::Mesh>(std::move(mesh));
    r->SetMaterial(PaletteMaterial(material));
    r->isStatic = isStatic;
}

// The still scenery of the level is merged, when the level starts, into one mesh per material
// (MeshCombiner, group kSceneryGroup) that joins the renderer's static batch with the alarm
// posts and lamps of the same material. Pieces that move (fans) keep their own renderers, and
// so do theme pieces (night lamps), which the level shows or hides by its theme. The pieces
// keep their colliders: the navigation mesh, shots and sight see them as before.
void CombineScenery(const std::vector<SceneryPiece*>& pieces) {
    std::vector<engine::Transform*> groups;
    for (SceneryPiece* p : pieces) {
        engine::SceneObject& o = p->GetSceneObject();
        if (!p->IsStatic || o.GetComponent<LevelThemeObject>())
            o.AddComponent<UncombinedMesh>()->SetUncombinedChilds(true);
        engine::Transform* group = o.GetTransform().Parent();
        if (group && std::find(groups.begin(), groups.end(), group) == groups.end())
            groups.push_back(group);
    }
    for (engine::Transform* group : groups) {
        engine::SceneObject& o = group->GetSceneObject();
        o.AddComponent<ParentForCombineMesh>()->SetGroupName(kSceneryGroup);
        auto* combine = o.AddComponent<CombineMeshOnStart>();
        combine->SetFindInParent(group);
        combine->SetParentForCombined(group);
        combine->SetCombinedStatic(true);
    }
}

}  // namespace

void DressLevel(engine::SceneObject& levelRoot) {
    engine::Engine& e = levelRoot.GetEngine();
    std::vector<SceneryPiece*> pieces;
    levelRoot.GetComponentsInChildren(pieces, true);
    for (SceneryPiece* p : pieces) {
        const bool isStatic = p->IsStatic;
        engine::Mesh mesh = PieceMesh(*p);
        engine::SceneObject& o = p->GetSceneObject();
        // Solid pieces stop projectiles and sight and go into the navigation mesh; ladders and
        // cables are too thin to matter.
        switch (p->Shape) {
            case SceneryShape::Box:
            case SceneryShape::Wall: {
                auto* c = o.AddComponent<engine::BoxCollider>();
                c->SetSize(p->Size);
                c->SetCenter({0, p->Size.y * 0.5f, 0});
                break;
            }
            case SceneryShape::Ramp:
            case SceneryShape::Cylinder:
            case SceneryShape::Fan: {
                std::vector<glm::vec3> vertices;
                vertices.reserve(mesh.Vertices().size());
                for (const engine::Vertex& v : mesh.Vertices()) vertices.push_back(v.position);
                o.AddComponent<engine::MeshCollider>()->SetMesh(std::move(vertices),
                                                                mesh.Indices());
                break;
            }
            case SceneryShape::Ladder:
            case SceneryShape::Zipline:
                break;
        }
        AddRenderer(o, std::move(mesh), p->Material, isStatic);
    }
    CombineScenery(pieces);
    std::vector<Enemy*> enemies;
    levelRoot.GetComponentsInChildren(enemies, true);
    Level* level = levelRoot.GetComponent<Level>();
    for (Enemy* enemy : enemies) BuildEnemyBody(*enemy, level);
    std::vector<AlertButton*> buttons;
    levelRoot.GetComponentsInChildren(buttons, true);
    for (AlertButton* b : buttons) {
        engine::Mesh post = engine::BuildBox({0.3f, 1.1f, 0.3f});
        post.Transform(Translate({0, 0.55f, 0}));
        engine::Mesh knob = engine::BuildCylinder(0.14f, 0.1f, 8);
        knob.Transform(Translate({0, 1.15f, 0}));
        AddRenderer(b->GetSceneObject(), std::move(post), "Metal", true);
        engine::SceneObject* k = e.CreateObject("Knob", &b->GetTransform());
        AddRenderer(*k, std::move(knob), "AlarmRed", false);
        // Red sparks when the alarm goes off.
        engine::SceneObject* sparks = e.CreateObject("AlertParticle", &b->GetTransform());
        sparks->GetTransform().SetLocalPosition({0, 1.3f, 0});
        auto* particle = sparks->AddComponent<engine::ParticleSystem>();
        particle->settings.loop = true;
        particle->settings.rate = 15.0f;
        particle->settings.maxParticles = 30;
        particle->settings.colourStart = {1.0f, 0.15f, 0.1f, 1.0f};
        particle->settings.colourEnd = {1.0f, 0.15f, 0.1f, 0.0f};
        particle->material = engine::MaterialRef(PaletteMaterial("AlarmRed"));
        b->SetAlertParticle(particle);
    }
}

void RegisterDressedLevelTemplates(engine::Engine& engine, const LevelCatalogue& catalogue) {
    catalogue.RegisterTemplates(engine);
    for (const auto& level : catalogue.Levels()) {
        const std::string name = level->name;
        const engine::Template* t = engine.FindTemplate(name);
        if (!t) continue;
        auto build = t->build;
        engine.RegisterTemplate({name, [build](engine::SceneObject& root) {
                                     if (build) build(root);
                                     DressLevel(root);
                                 }});
    }
}

}  // namespace fletch
