#include "game/player/knife_ammo.h"

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/mesh_builders.h"
#include "engine/scene/mesh_renderer.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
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

template <class T>
T* BuildBlade(engine::SceneObject& root, float speed, engine::Mesh mesh) {
    auto* blade = root.AddComponent<T>();
    blade->_speed = speed;
    blade->_killMask = Ammo::DefaultKillMask();
    blade->_obstacleMask = Ammo::DefaultObstacleMask();
    engine::SceneObject* visual = root.GetEngine().CreateObject("Visual", &root.GetTransform());
    visual->GetTransform().SetLocalEulerAngles(blade->_startVisualLocalRotation);
    engine::SceneObject* part = root.GetEngine().CreateObject("Mesh", &visual->GetTransform());
    auto* renderer = part->AddComponent<engine::MeshRenderer>();
    renderer->mesh = std::make_shared<engine::Mesh>(std::move(mesh));
    blade->SetVisual(visual);
    AddHitDust(*blade);
    return blade;
}

}  // namespace

KnifeAmmo* BuildKnife(engine::SceneObject& root, float speed) {
    // Lies along the visual's +Y, which the start rotation turns to the flight axis.
    return BuildBlade<KnifeAmmo>(root, speed, engine::BuildBox({0.02f, 0.26f, 0.005f}));
}

ShurikenAmmo* BuildShuriken(engine::SceneObject& root, float speed) {
    return BuildBlade<ShurikenAmmo>(root, speed, engine::BuildBox({0.09f, 0.09f, 0.006f}));
}

}  // namespace fletch
