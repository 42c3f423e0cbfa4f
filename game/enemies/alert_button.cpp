/*
 * Holds the parts of an alarm button and switches it once, with no way back, into the alarmed
 * state. A missing target falls back to the button's own transform, and a missing light or
 * particle is skipped.
 */
#include "game/enemies/alert_button.h"

#include "engine/scene/particle_system.h"

namespace fletch {

engine::Transform& AlertButton::MovementTarget() const {
    return _movementTarget ? *_movementTarget : GetTransform();
}

engine::Transform& AlertButton::LookTarget() const {
    return _lookTarget ? *_lookTarget : GetTransform();
}

void AlertButton::SetParts(engine::Transform* movementTarget, engine::Transform* lookTarget,
                           engine::Transform* alertLight) {
    _movementTarget = movementTarget;
    _lookTarget = lookTarget;
    _alertLight = alertLight;
    // A light handed over during an alarm is not hidden.
    if (_alertLight && !_isAlert) _alertLight->GetSceneObject().SetActive(false);
}

void AlertButton::StartAlert() {
    if (_isAlert) return;
    _isAlert = true;
    if (_alertLight) {
        _alertLight->GetSceneObject().SetActive(true);
        // Each loop goes on from where the last one ended, so the yaw runs 45, 90, 135 without
        // snapping back.
        _lightSpin = engine::Tweens::LocalRotate(*_alertLight, glm::vec3(0, kLightStepDegrees, 0),
                                                 kLightStepTime)
                         .SetRelative()
                         .SetEase(engine::Ease::Linear)
                         .SetLoops(-1, engine::LoopType::Incremental);
    }
    if (_alertParticle) _alertParticle->Play();
}

}  // namespace fletch
