/*
 * Runs a wheeled vehicle on the body of the Rigidbody on the same object. The wheel list is the
 * lasting copy of the settings: setters write to it first and then to the physics vehicle if there
 * is one, and a new vehicle is made from it. FixedUpdate lets Bind make, restore or drop the
 * vehicle to suit the current body, and LateUpdate poses the wheel visuals. Disabling parks the
 * vehicle in the world, destroying the component destroys it, and state queries go through
 * Acting(), which hides a parked vehicle.
 */
#include "engine/world/vehicle_body.h"

#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/world/physics_system.h"
#include "engine/world/rigidbody.h"

#include <glm/trigonometric.hpp>

namespace engine {

VehicleBody::~VehicleBody() = default;

// Setters report a bad index through this and change nothing; getters check the range quietly and
// return a default.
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
    // Makes room now, so that Describe can refill the list on a later step without allocating.
    _desc.wheels.reserve(_wheels.size());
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
    // The negated test also refuses NaN.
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
    // Stored in degrees but passed on in radians: 30 becomes about 0.524.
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
    // Kept in desc, so Describe carries it into a new or restored vehicle and ApplyWheels need not
    // set it.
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

Vehicle* VehicleBody::Acting() const {
    // A vehicle whose chassis body is gone counts as absent, even before Bind has dropped it.
    if (!_vehicle || !_vehicle->Chassis()) return nullptr;
    const PhysicsSystem* s = GetEngine().GetSystem<PhysicsSystem>();
    return s && !s->World().IsParked(_vehicle) ? _vehicle : nullptr;
}

bool VehicleBody::IsInWorld() const {
    return Acting() != nullptr;
}

float VehicleBody::ForwardSpeed() const {
    const Vehicle* v = Acting();
    return v ? v->ForwardSpeed() : 0.0f;
}

bool VehicleBody::IsGrounded(int wheel) const {
    return GetWheelState(wheel).inContact;
}

WheelState VehicleBody::GetWheelState(int wheel) const {
    const Vehicle* v = Acting();
    if (!v || wheel < 0 || wheel >= WheelCount()) return {};
    return v->WheelPose(wheel);
}

void VehicleBody::Drop() {
    if (!_vehicle) return;
    if (PhysicsSystem* s = GetEngine().GetSystem<PhysicsSystem>())
        s->World().DestroyVehicle(_vehicle);
    // Cleared even when there is no physics system any more, so no stale pointer stays behind.
    _vehicle = nullptr;
    _chassis = nullptr;
}

// Returns the reused member _desc, so the result holds only until the next call.
const VehicleDesc& VehicleBody::Describe(RigidBody* chassis) {
    _desc.chassis = chassis;
    _desc.wheels.clear();
    for (const Wheel& w : _wheels) _desc.wheels.push_back(w.desc);
    return _desc;
}

// Needs a vehicle. Sets what the description does not carry, so that one just made or restored
// goes on with the torques, steering and disabled wheels last asked for.
void VehicleBody::ApplyWheels() {
    for (int i = 0; i < WheelCount(); ++i) {
        _vehicle->SetMotorTorque(i, _wheels[i].motor);
        _vehicle->SetBrakeTorque(i, _wheels[i].brake);
        _vehicle->SetSteering(i, glm::radians(_wheels[i].steer));
        _vehicle->SetWheelEnabled(i, _wheels[i].enabled);
    }
}

bool VehicleBody::Bind(RigidBody* body) {
    PhysicsWorld& world = PhysicsSystem::Of(GetEngine()).World();
    // The parked case must come first: a parked vehicle on the same body would pass the checks
    // further down and stay parked.
    if (_vehicle && world.IsParked(_vehicle)) {
        // Kept while its chassis was away: back on the same body as a new one would be made.
        if (body && body == _vehicle->Chassis() && !body->IsKinematic() && !_wheels.empty() &&
            world.RestoreVehicle(_vehicle, Describe(body))) {
            _chassis = body;
            ApplyWheels();
            return true;
        }
        // The parked vehicle cannot return, for example because the body is another one or is now
        // kinematic; a new one may still be made below.
        Drop();
    }
    // The chassis body went (and perhaps came back): the old vehicle is detached.
    if (_vehicle && (_vehicle->Chassis() == nullptr || _vehicle->Chassis() != body)) Drop();
    if (_vehicle) return true;
    // Not an error: nothing is made, and the next FixedUpdate tries again.
    if (!body || _wheels.empty() || body->IsKinematic()) return false;
    _vehicle = world.CreateVehicle(Describe(body));
    if (!_vehicle) {
        Log::Error("VehicleBody on \"{}\": the vehicle could not be made", GetSceneObject().Name());
        return false;
    }
    _chassis = body;
    ApplyWheels();
    return true;
}

void VehicleBody::ChassisBuilt(RigidBody* body) {
    if (_vehicle || !Enabled() || !GetSceneObject().ActiveInHierarchy()) return;
    // Made now and parked at once: the first fixed step brings it in, as a new one, at the
    // moment it would have been made (a vehicle a step earlier would move the car otherwise).
    if (Bind(body)) PhysicsSystem::Of(GetEngine()).World().ParkVehicle(_vehicle);
}

void VehicleBody::FixedUpdate() {
    Rigidbody* rb = GetComponent<Rigidbody>();
    PhysicsSystem& physics = PhysicsSystem::Of(GetEngine());
    // Bodies that are due must be built first, or Handle() would still be null for a Rigidbody
    // enabled since the last step.
    physics.Flush();
    RigidBody* body = rb && rb->IsActiveAndEnabled() ? rb->Handle() : nullptr;
    // Parked with a chassis that is not back yet: kept for it.
    if (!body && _vehicle && physics.World().IsParked(_vehicle) && _vehicle->Chassis()) return;
    Bind(body);
}

void VehicleBody::LateUpdate() {
    Vehicle* v = Acting();
    if (!v) return;
    for (int i = 0; i < WheelCount(); ++i) {
        SceneObject* visual = _wheels[i].visual.Get();
        if (!visual) continue;
        const WheelState s = v->WheelPose(i);
        visual->GetTransform().SetPositionAndRotation(s.position, s.rotation);
    }
}

void VehicleBody::OnDisable() {
    // Kept for when it comes back (its chassis, on the same object, is parked too).
    if (!_vehicle) return;
    if (PhysicsSystem* s = GetEngine().GetSystem<PhysicsSystem>()) s->World().ParkVehicle(_vehicle);
}

void VehicleBody::OnDestroy() {
    // Destroys the vehicle whether it is running or parked.
    Drop();
}

}  // namespace engine
