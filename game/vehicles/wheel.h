#pragma once
// One wheel of a car: its raycast wheel on the car's VehicleBody, the mesh that shows it,
// the dust it kicks up, and the loose copy it leaves when it breaks off.
//
// A wheel whose suspension sits in front of the car's centre (local z > 0) steers; one
// behind it (local z < 0) is driven.

#include "engine/core/object.h"

namespace engine {
class ParticleSystem;
class Rigidbody;
class VehicleBody;
}  // namespace engine

namespace fletch {

class Wheel : public engine::Behaviour {
public:
    // `visual` is the wheel mesh's object (its mesh turns about its local X axis);
    // `wheelIndex` the wheel of `vehicle`; `dust` optional.
    void SetParts(engine::VehicleBody* vehicle, int wheelIndex, engine::Transform* visual,
                  engine::ParticleSystem* dust);

    engine::VehicleBody* WheelCollider() const { return _vehicle.Get(); }
    int WheelIndex() const { return _wheelIndex; }
    engine::Transform* Visual() const;
    // The suspension's mounting point along the car (chassis space z, metres).
    float LocalZ() const;
    bool IsSteering() const { return LocalZ() > 0.0f; }
    bool IsDriven() const { return LocalZ() < 0.0f; }
    bool IsColliderEnabled() const;
    bool IsDustEnabled() const { return _isDustEnabled; }
    // The loose copy made by Break, or null.
    engine::Rigidbody* BrokenWheel() const { return _brokenWheel.Get(); }

    // Poses the mesh from the wheel of the last physics step (while the wheel is on).
    void UpdateVisual();
    // The wheel comes off: its raycast wheel stops, a loose copy of the mesh flies off
    // sideways and up, and the mesh on the car is hidden.
    void Break();
    // Plays or stops the dust, only on a change.
    void SetActiveDust(bool isEnabled);

private:
    engine::Ref<engine::VehicleBody> _vehicle;
    int _wheelIndex = -1;
    engine::Ref<engine::SceneObject> _visual;
    engine::Ref<engine::ParticleSystem> _dust;
    bool _isDustEnabled = false;
    engine::Ref<engine::Rigidbody> _brokenWheel;
};

}  // namespace fletch
