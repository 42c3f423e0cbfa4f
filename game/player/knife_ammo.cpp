#include "game/player/knife_ammo.h"

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/mesh_builders.h"
#include "engine/rig/rig_parts.h"
#include "engine/scene/mesh_renderer.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <functional>
#include <memory>

namespace fletch {

void KnifeAmmo::RestoreVisual() {
    if (_visual) _visual->GetTransform().SetLocalEulerAngles(_startVisualLocalRotation);
}

void KnifeAmmo::Shoot() {
    Ammo::Shoot();
    _isSpinning = true;
}

void KnifeAmmo::ResetAmmo() {
    Ammo::ResetAmmo();
    _quiver.Kill();
    _isSpinning = false;
    RestoreVisual();
}

void KnifeAmmo::OnDisable() {
    _quiver.Kill();
    _isSpinning = false;
    RestoreVisual();
}

void KnifeAmmo::Update() {
    Ammo::Update();
    if (_isSpinning && _visual && _timeVisualRotation > 0.0f)
        _visual->GetTransform().Rotate(glm::vec3(1, 0, 0),
                                       90.0f * engine::Time::DeltaTime() / _timeVisualRotation);
}

void KnifeAmmo::Hit(engine::Collider& other, const glm::vec3& hitPosition,
                    const glm::vec3& normal) {
    _isSpinning = false;
    PlaceAtHit(GetSceneObject().GetTransform(), hitPosition, normal);
    if (engine::SceneObject* visual = _visual.Get()) {
        _quiver.Kill();
        _quiver =
            QuiverVisual(*visual, _quiverDuration, _quiverStrength, _quiverOscillations, false);
    }
    Ammo::Hit(other, hitPosition, normal);
}

namespace {

// The colours of the held and thrown blades (the hands' own knife and stars look the same).
constexpr glm::vec4 kWood{0.45f, 0.26f, 0.12f, 1.0f};
constexpr glm::vec4 kMetal{0.78f, 0.80f, 0.84f, 1.0f};
constexpr float kRim = 0.3f;  // 0..1

// The blade's parts hang on its visual, whose start rotation (-90 degrees about X) turns the
// visual's -Y onto the flight axis: the tip is toward -Y.
template <class T>
T* BuildBlade(engine::SceneObject& root, float speed,
              const std::function<void(engine::Transform& visual)>& parts) {
    auto* blade = root.AddComponent<T>();
    blade->_speed = speed;
    blade->_killMask = Ammo::DefaultKillMask();
    blade->_obstacleMask = Ammo::DefaultObstacleMask();
    engine::SceneObject* visual = root.GetEngine().CreateObject("Visual", &root.GetTransform());
    visual->GetTransform().SetLocalEulerAngles(blade->_startVisualLocalRotation);
    parts(visual->GetTransform());
    blade->SetVisual(visual);
    AddHitDust(*blade);
    return blade;
}

}  // namespace

KnifeAmmo* BuildKnife(engine::SceneObject& root, float speed) {
    return BuildBlade<KnifeAmmo>(root, speed, [&root](engine::Transform& v) {
        engine::Engine& e = root.GetEngine();
        namespace rig = engine::rig;
        const auto wood = rig::ColourMaterial("KnifeWood", kWood, kRim);
        const auto metal = rig::ColourMaterial("KnifeMetal", kMetal, kRim);
        // Metres: a 0.1 m handle, a guard and a 0.16 m blade, as the hands' own knife.
        rig::AddPart(e, v, "Handle", rig::BoxMesh({0.025f, 0.1f, 0.03f}), wood, {0, 0.05f, 0});
        rig::AddPart(e, v, "Guard", rig::BoxMesh({0.05f, 0.012f, 0.012f}), metal, {0, -0.006f, 0});
        rig::AddPart(e, v, "Blade", rig::BoxMesh({0.006f, 0.16f, 0.028f}), metal, {0, -0.092f, 0});
    });
}

ShurikenAmmo* BuildShuriken(engine::SceneObject& root, float speed) {
    return BuildBlade<ShurikenAmmo>(root, speed, [&root](engine::Transform& v) {
        namespace rig = engine::rig;
        // The star lies in the visual's XZ plane: turned by the start rotation, it faces the
        // way it flies.
        rig::AddPart(root.GetEngine(), v, "Star", rig::ShurikenMesh(0.05f),
                     rig::ColourMaterial("ShurikenMetal", kMetal, kRim), {0, 0, 0});
    });
}

}  // namespace fletch
