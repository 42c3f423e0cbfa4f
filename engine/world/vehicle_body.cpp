#include "engine/world/vehicle_body.h"

#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/world/physics_system.h"
#include "engine/world/rigidbody.h"

#include <glm/trigonometric.hpp>

namespace engine {

VehicleBody::~VehicleBody() = default;

bool VehicleBody::Valid(int wheel, const char* what) const {
    if (wheel >= 0 && wheel < WheelCount()) return true;
    Log::Error("VehicleBody on \"{}\": {} of wheel {}, but there are {} wheels",
               GetSceneObject().Name(), what, wheel, WheelCount());
    return false;
}

int VehicleBody::AddWheel(const WheelDesc& wheel, Transform* visual) {
    Wheel w;
    w.desc = wheel;
    if (visual) w.visual = &visual->GetSceneObject();
    _wheels.push_back(w);
    Drop();  // made again with the new wheel on the next step
    return WheelCount() - 1;
}

void VehicleBody::SetMotorTorque(int wheel, float newtonMetres) {
    if (!Valid(wheel, "motor torque")) return;
    _wheels[wheel].motor = newtonMetres;
    if (_vehicle) _vehicle->SetMotorTorque(wheel, newtonMetres);
}

float VehicleBody::MotorTorque(int wheel) const {
    return wheel >= 0 && wheel < WheelCount() ? _wheels[wheel].motor : 0.0f;
}

void VehicleBody::SetBrakeTorque(int wheel, float newtonMetres) {
    if (!Valid(wheel, "brake torque")) return;
    if (!(newtonMetres >= 0.0f)) {
        Log::Error("VehicleBody on \"{}\": brake torque {} must be >= 0", GetSceneObject().Name(),
                   newtonMetres);
        return;
    }
    _wheels[wheel].brake = newtonMetres;
    if (_vehicle) _vehicle->SetBrakeTorque(wheel, newtonMetres);
}

float VehicleBody::BrakeTorque(int wheel) const {
    return wheel >= 0 && wheel < WheelCount() ? _wheels[wheel].brake : 0.0f;
}

void VehicleBody::SetSteerAngle(int wheel, float degrees) {
    if (!Valid(wheel, "steer angle")) return;
    _wheels[wheel].steer = degrees;
    if (_vehicle) _vehicle->SetSteering(wheel, glm::radians(degrees));
}

float VehicleBody::SteerAngle(int wheel) const {
    return wheel >= 0 && wheel < WheelCount() ? _wheels[wheel].steer : 0.0f;
}

void VehicleBody::SetFrictionSlip(int wheel, float grip) {
    if (!Valid(wheel, "friction slip")) return;
    if (!(grip >= 0.0f)) {
        Log::Error("VehicleBody on \"{}\": friction slip {} must be >= 0", GetSceneObject().Name(),
                   grip);
        return;
    }
    _wheels[wheel].desc.frictionSlip = grip;
    if (_vehicle) _vehicle->SetFrictionSlip(wheel, grip);
}

float VehicleBody::FrictionSlip(int wheel) const {
    return wheel >= 0 && wheel < WheelCount() ? _wheels[wheel].desc.frictionSlip : 0.0f;
}

void VehicleBody::SetWheelEnabled(int wheel, bool enabled) {
    if (!Valid(wheel, "enabling")) return;
    _wheels[wheel].enabled = enabled;
    if (_vehicle) _vehicle->SetWheelEnabled(wheel, enabled);
}

bool VehicleBody::IsWheelEnabled(int wheel) const {
    return wheel >= 0 && wheel < WheelCount() && _wheels[wheel].enabled;
}

float VehicleBody::ForwardSpeed() const {
    return _vehicle && _vehicle->Chassis() ? _vehicle->ForwardSpeed() : 0.0f;
}

bool VehicleBody::IsGrounded(int wheel) const {
    return GetWheelState(wheel).inContact;
}

WheelState VehicleBody::GetWheelState(int wheel) const {
    if (!_vehicle || !_vehicle->Chassis() || wheel < 0 || wheel >= WheelCount()) return {};
    return _vehicle->WheelPose(wheel);
}

void VehicleBody::Drop() {
    if (!_vehicle) return;
    if (PhysicsSystem* s = GetEngine().GetSystem<PhysicsSystem>())
        s->World().DestroyVehicle(_vehicle);
    _vehicle = nullptr;
    _chassis = nullptr;
}

void VehicleBody::FixedUpdate() {
    Rigidbody* rb = GetComponent<Rigidbody>();
    PhysicsSystem& physics = PhysicsSystem::Of(GetEngine());
    physics.Flush();
    RigidBody* body = rb && rb->IsActiveAndEnabled() ? rb->Handle() : nullptr;
    // The chassis body went (and perhaps came back): the old vehicle is detached.
    if (_vehicle && (_vehicle->Chassis() == nullptr || _vehicle->Chassis() != body)) Drop();
    if (_vehicle || !body || _wheels.empty() || body->IsKinematic()) return;
    VehicleDesc d;
    d.chassis = body;
    for (const Wheel& w : _wheels) d.wheels.push_back(w.desc);
    _vehicle = physics.World().CreateVehicle(d);
    if (!_vehicle) {
        Log::Error("VehicleBody on \"{}\": the vehicle could not be made", GetSceneObject().Name());
        return;
    }
    _chassis = body;
    for (int i = 0; i < WheelCount(); ++i) {
        _vehicle->SetMotorTorque(i, _wheels[i].motor);
        _vehicle->SetBrakeTorque(i, _wheels[i].brake);
        _vehicle->SetSteering(i, glm::radians(_wheels[i].steer));
        _vehicle->SetWheelEnabled(i, _wheels[i].enabled);
    }
}

void VehicleBody::LateUpdate() {
    if (!_vehicle || !_vehicle->Chassis()) return;
    for (int i = 0; i < WheelCount(); ++i) {
        SceneObject* visual = _wheels[i].visual.Get();
        if (!visual) continue;
        const WheelState s = _vehicle->WheelPose(i);
        visual->GetTransform().SetPositionAndRotation(s.position, s.rotation);
    }
}

void VehicleBody::OnDisable() {
    Drop();
}

void VehicleBody::OnDestroy() {
    Drop();
}

}  // namespace engine
