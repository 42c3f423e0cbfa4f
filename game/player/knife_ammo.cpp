#include "game/player/knife_ammo.h"

#include "engine/core/time.h"
#include "engine/core/transform.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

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
    _isSpinning = false;
    RestoreVisual();
}

void KnifeAmmo::OnDisable() {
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
    engine::Transform& t = GetSceneObject().GetTransform();
    const float yaw = t.EulerAngles().y;
    t.SetPosition(hitPosition);
    if (glm::length(normal) > 1e-6f) {
        const glm::vec3 into = -glm::normalize(normal);
        const glm::vec3 up = std::abs(into.y) > 0.999f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        t.LookAt(hitPosition + into, up);
        glm::vec3 euler = t.EulerAngles();
        euler.y = yaw;
        t.SetEulerAngles(euler);
    }
    Ammo::Hit(other, hitPosition, normal);
}

}  // namespace fletch
