#pragma once
// A station's alarm button: where alerted enemies run to, and the warning light that comes
// on when the level is lost: it spins about its vertical axis at 90 degrees a second, for
// good, and the alarm particle plays.

#include "engine/core/object.h"
#include "engine/tween/tween.h"

namespace engine {
class ParticleSystem;
}

namespace fletch {

class AlertButton : public engine::Behaviour {
public:
    // Where alerted enemies run to; the button itself when not set.
    engine::Transform& MovementTarget() const;
    // What an enemy at the button turns toward; the button itself when not set.
    engine::Transform& LookTarget() const;
    // The warning light, hidden until the alarm; may be absent.
    engine::Transform* AlertLight() const { return _alertLight; }
    void SetParts(engine::Transform* movementTarget, engine::Transform* lookTarget,
                  engine::Transform* alertLight);
    void SetAlertParticle(engine::ParticleSystem* particle) { _alertParticle = particle; }

    // The warning light's spin: 45 degrees of yaw every 0.5 s, without end.
    static constexpr float kLightStepDegrees = 45.0f;
    static constexpr float kLightStepTime = 0.5f;  // s

    // Starts the alarm once: later calls do nothing.
    void StartAlert();
    bool IsAlert() const { return _isAlert; }

private:
    engine::Transform* _movementTarget = nullptr;
    engine::Transform* _lookTarget = nullptr;
    engine::Transform* _alertLight = nullptr;
    engine::ParticleSystem* _alertParticle = nullptr;
    engine::Tween _lightSpin;
    bool _isAlert = false;

protected:
    void OnDestroy() override { _lightSpin.Kill(); }
};

}  // namespace fletch
