#pragma once
// A station's alarm button: where alerted enemies run to, and the warning light that comes
// on when the level is lost.
//
// Minimal for now: StartAlert sets the alarm once and shows the warning light; the light's
// spin (90 degrees of yaw per second) and the particle come with the alarm visuals.

#include "engine/core/object.h"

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

    // Starts the alarm once: later calls do nothing.
    void StartAlert();
    bool IsAlert() const { return _isAlert; }

private:
    engine::Transform* _movementTarget = nullptr;
    engine::Transform* _lookTarget = nullptr;
    engine::Transform* _alertLight = nullptr;
    bool _isAlert = false;
};

}  // namespace fletch
