#include "game/player/arrow_ammo.h"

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
    for (auto& [effect, object] : visuals) _effectToVisual.emplace_back(effect, object);
}

void ArrowAmmo::SetKillEffect(KillEffect killEffect) {
    _killEffect = killEffect;
    for (auto& [effect, object] : _effectToVisual)
        if (object) object->SetActive(effect == killEffect);
}

void ArrowAmmo::ResetAmmo() {
    Ammo::ResetAmmo();
    _quiver.Kill();
    if (_visual) _visual->GetTransform().SetLocalRotation(glm::quat(1, 0, 0, 0));
}

void ArrowAmmo::OnDisable() {
    _quiver.Kill();
    if (_visual) _visual->GetTransform().SetLocalRotation(glm::quat(1, 0, 0, 0));
}

void ArrowAmmo::Hit(engine::Collider& other, const glm::vec3& hitPosition,
                    const glm::vec3& normal) {
    engine::Transform& t = GetSceneObject().GetTransform();
    const float yaw = t.EulerAngles().y;
    t.SetPosition(hitPosition);
    if (glm::length(normal) > 1e-6f) {
        // Point into the surface, but keep the yaw it flew with.
        const glm::vec3 into = -glm::normalize(normal);
        const glm::vec3 up = std::abs(into.y) > 0.999f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        t.LookAt(hitPosition + into, up);
        glm::vec3 euler = t.EulerAngles();
        euler.y = yaw;
        t.SetEulerAngles(euler);
    }
    if (engine::SceneObject* visual = _visual.Get()) {
        engine::Transform* mesh = &visual->GetTransform();
        mesh->SetLocalRotation(glm::quat(1, 0, 0, 0));
        _quiver.Kill();
        const float strength = _quiverStrength;
        const float swings = _quiverOscillations;
        engine::Ref<engine::SceneObject> ref = visual;
        _quiver =
            engine::Tweens::Float([] { return 0.0f; },
                                  [ref, strength, swings](float k) {
                                      if (!ref) return;
                                      const float angle = strength * (1.0f - k) *
                                                          std::sin(k * swings * 2.0f * 3.14159265f);
                                      ref->GetTransform().SetLocalRotation(
                                          glm::angleAxis(glm::radians(angle), glm::vec3(0, 1, 0)));
                                  },
                                  1.0f, _quiverDuration)
                .SetUpdate(engine::Time::TimeScale() < 1.0f);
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
    return arrow;
}

}  // namespace fletch
