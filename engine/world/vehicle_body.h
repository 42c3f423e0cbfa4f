#pragma once
// A car on raycast wheels, on the object of a dynamic Rigidbody (the chassis). Wheels are
// given in the chassis object's local space (x right, y up, z forward); each may have a
// visual transform that is posed to its wheel every frame (after the physics steps).
//
// The physics vehicle is made on the first fixed step the chassis body exists and made again
// when the body comes back (the object reactivated) or the wheels change. Torques, brakes and
// steering set before that are kept. A vehicle switched off with its chassis is kept, and
// comes back with it as a new one would be made (PhysicsWorld::RestoreVehicle).

#include "engine/core/object.h"
#include "engine/physics/physics_types.h"

#include <vector>

namespace engine {

class Vehicle;

class VehicleBody final : public Behaviour {
public:
    ~VehicleBody() override;

    // Returns the wheel's index. `visual` is optional.
    int AddWheel(const WheelDesc& wheel, Transform* visual = nullptr);
    int WheelCount() const { return static_cast<int>(_wheels.size()); }

    // N m at the wheel; positive drives forward (+z). Acts until changed.
    void SetMotorTorque(int wheel, float newtonMetres);
    float MotorTorque(int wheel) const;
    // N m, >= 0.
    void SetBrakeTorque(int wheel, float newtonMetres);
    float BrakeTorque(int wheel) const;
    // Degrees about the chassis' up axis; positive turns the wheel's forward towards +x.
    void SetSteerAngle(int wheel, float degrees);
    float SteerAngle(int wheel) const;
    // Tyre grip (a multiple of the wheel's load), >= 0; 0 lets the car slide freely.
    void SetFrictionSlip(int wheel, float grip);
    float FrictionSlip(int wheel) const;
    // A disabled wheel casts no ray and gives no force (a wheel that came off).
    void SetWheelEnabled(int wheel, bool enabled);
    bool IsWheelEnabled(int wheel) const;
    const WheelDesc& GetWheelDesc(int wheel) const { return _wheels.at(wheel).desc; }

    // m/s along the chassis' forward axis; 0 while the vehicle is not in the world.
    float ForwardSpeed() const;
    bool IsGrounded(int wheel) const;
    // The wheel's pose and contact of the last step.
    WheelState GetWheelState(int wheel) const;
    bool IsInWorld() const;

protected:
    void FixedUpdate() override;
    void LateUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsSystem;
    // The chassis body was just built: the vehicle is made with it (parked until the next
    // fixed step), so that a car made whole before it is switched on (a pool's) keeps its
    // vehicle from the start instead of making it on its first step out.
    void ChassisBuilt(RigidBody* body);
    // Makes or restores the vehicle on `body`; true when it acts.
    bool Bind(RigidBody* body);
    bool Valid(int wheel, const char* what) const;
    void Drop();
    // The vehicle, when it acts in the world (made, and not parked).
    Vehicle* Acting() const;
    // The description of the wheels on `chassis`, in a kept list.
    const VehicleDesc& Describe(RigidBody* chassis);
    // The torques, brakes, steering and wheels switched off, told to a new vehicle.
    void ApplyWheels();

    struct Wheel {
        WheelDesc desc;
        Ref<SceneObject> visual;
        float motor = 0.0f;
        float brake = 0.0f;
        float steer = 0.0f;  // degrees
        bool enabled = true;
    };
    std::vector<Wheel> _wheels;
    Vehicle* _vehicle = nullptr;
    RigidBody* _chassis = nullptr;  // the body the vehicle was made on
    VehicleDesc _desc;
};

}  // namespace engine
