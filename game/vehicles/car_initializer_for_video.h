#pragma once
// Small scene components for cars placed by hand: CarInitializerForVideo turns such a car
// into a live chasing car (for recorded previews), and CameraGamePreview removes an
// authoring-only preview camera when the game runs.

#include "engine/core/object.h"
#include "engine/tween/tween.h"

namespace fletch {

class CarInitializerForVideo : public engine::Behaviour {
public:
    static constexpr float kTorqueMultiplayer = 2000.0f;
    static constexpr float kMaxTorque = 400.0f;
    static constexpr float kMaxVelocity = 20.0f;   // units per second
    static constexpr float kLaunchSpeed = 100.0f;  // units per second along its forward
    static constexpr float kRagdollDelay = 0.5f;   // game s

protected:
    void Start() override;
    void OnDestroy() override;

private:
    engine::Tween _delay;
};

class CameraGamePreview : public engine::Behaviour {
protected:
    void OnEnable() override;
};

}  // namespace fletch
