/*
 * Dresses the base projectile as an arrow: it shows the look of the carried kill effect, seats the
 * arrow in the surface and quivers its mesh. Hit sets the pose and starts the quiver, then hands
 * over to Ammo::Hit for attaching and reporting. BuildArrow makes the object tree, where the
 * visual holds the shaft and swings, while dust and trail hang from the root and stay out of the
 * swing.
 */
#include "game/player/arrow_ammo.h"

#include "engine/scene/particle_system.h"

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

void ArrowAmmo::SetEffectVisuals(std::vector<std::pair<KillEffect, engine::SceneObject*>> visuals) {
    _effectToVisual.clear();
    // Stored as Refs, so SetKillEffect can skip a look whose object is gone.
    for (auto& [effect, object] : visuals) _effectToVisual.emplace_back(effect, object);
}

void ArrowAmmo::SetKillEffect(KillEffect killEffect) {
    _killEffect = killEffect;
    for (auto& [effect, object] : _effectToVisual)
        if (object) object->SetActive(effect == killEffect);
}

void ArrowAmmo::ResetAmmo() {
    Ammo::ResetAmmo();
    // Killed before the rotation is restored, or a running quiver would write its angle over it
    // and the reused arrow would fly crooked.
    _quiver.Kill();
    if (_visual) _visual->GetTransform().SetLocalRotation(glm::quat(1, 0, 0, 0));
}

void ArrowAmmo::OnDisable() {
    _quiver.Kill();
    if (_visual) _visual->GetTransform().SetLocalRotation(glm::quat(1, 0, 0, 0));
}

engine::Transform* ArrowAmmo::PivotSuperShoot() const {
    return _pivotSuperShoot ? _pivotSuperShoot : &GetTransform();
}

void ArrowAmmo::Hit(engine::Collider& other, const glm::vec3& hitPosition,
                    const glm::vec3& normal) {
    // Must come before Ammo::Hit, which keeps the world pose when it attaches the arrow and reads
    // the position for the hit direction.
    PlaceAtHit(GetSceneObject().GetTransform(), hitPosition, normal);
    if (engine::SceneObject* visual = _visual.Get()) {
        _quiver.Kill();
        // In slow motion the quiver plays on real time, so it is seen at its pace.
        _quiver = QuiverVisual(*visual, _quiverDuration, _quiverStrength, _quiverOscillations,
                               engine::Time::TimeScale() < 1.0f);
    }
    Ammo::Hit(other, hitPosition, normal);
}

ArrowAmmo* BuildArrow(engine::SceneObject& root, float speed) {
    auto* arrow = root.AddComponent<ArrowAmmo>();
    arrow->_speed = speed;
    arrow->_killMask = Ammo::DefaultKillMask();
    arrow->_obstacleMask = Ammo::DefaultObstacleMask();
    engine::SceneObject* visual = root.GetEngine().CreateObject("Visual", &root.GetTransform());
    engine::SceneObject* shaft = root.GetEngine().CreateObject("Shaft", &visual->GetTransform());
    // The shaft lies behind the tip: the tip is at the arrow's origin.
    shaft->GetTransform().SetLocalPosition({0, 0, -0.35f});
    auto* renderer = shaft->AddComponent<engine::MeshRenderer>();
    renderer->mesh = std::make_shared<engine::Mesh>(engine::BuildBox({0.02f, 0.02f, 0.7f}));
    arrow->SetVisual(visual);
    AddHitDust(*arrow);
    // A faint streak behind the tail while it flies, on real time like the flight itself.
    engine::SceneObject* tail = root.GetEngine().CreateObject("Trail", &root.GetTransform());
    // The 0.7 m shaft is centred at -0.35, so its tail end is at -0.7.
    tail->GetTransform().SetLocalPosition({0, 0, -0.7f});
    auto* trail = tail->AddComponent<engine::ParticleSystem>();
    // Round specks, not the default cubes.
    trail->mesh = std::make_shared<const engine::Mesh>(engine::BuildSphere(0.5f, 6, 4));
    engine::ParticleSettings& t = trail->settings;
    t.loop = true;
    t.rate = 90.0f;
    // At 90 specks a second living up to 0.25 s, about 23 exist at once, which the cap leaves room
    // for.
    t.maxParticles = 40;
    t.lifetimeMin = 0.15f;
    t.lifetimeMax = 0.25f;
    t.speedMin = t.speedMax = 0.0f;
    t.gravity = glm::vec3(0.0f);
    t.sizeStart = 0.025f;
    t.sizeEnd = 0.0f;
    t.colourStart = {1.0f, 1.0f, 1.0f, 0.7f};
    t.colourEnd = {1.0f, 1.0f, 1.0f, 0.0f};
    t.realTime = true;
    arrow->SetTrailParticle(trail);
    return arrow;
}

}  // namespace fletch
