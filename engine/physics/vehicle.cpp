// Raycast vehicles: Bullet's btRaycastVehicle on a chassis body, wheels cast with our
// layer rules so they never ride on triggers, the chassis itself or ignored layers.

#include "engine/core/log.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace engine {

using namespace physics_internal;

namespace physics_internal {

// Answers Bullet's question of what lies under one wheel. A null return means no ground, so the
// wheel counts as airborne for that cast. Otherwise the object hit is returned and the point,
// normal and fraction are written to result, which is left untouched on a miss.
void* VehicleRaycaster::castRay(const btVector3& from, const btVector3& to,
                                btVehicleRaycasterResult& result) {
    VehicleImpl& v = *_vehicle;
    // Bullet casts each wheel from its hard point: a disabled wheel finds no ground.
    for (int i = 0; i < int(v.wheels.size()); ++i) {
        // Exact equality is enough here: Bullet passes the wheel's own stored hard point as the
        // start of the ray, so no arithmetic separates the two values.
        if (!v.wheelEnabled[i] && v.vehicle->getWheelInfo(i).m_raycastInfo.m_hardPointWS == from)
            return nullptr;
    }
    // The override replaces Bullet's own group and mask test, so the layer rules alone decide
    // which objects the ray may hit.
    struct Closest : btCollisionWorld::ClosestRayResultCallback {
        using ClosestRayResultCallback::ClosestRayResultCallback;
        QueryRules rules;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return rules.Accept(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        }
    } cb(from, to);
    // Wheels ride on the layers the chassis itself collides with, so a change to the chassis'
    // layer also changes what its wheels stand on.
    cb.rules.mask = v.world->layers.CollisionMask(v.chassis->layer);
    cb.rules.triggers = false;
    cb.rules.collidingOnly = true;
    cb.rules.ignore = v.chassis;
    v.world->world.rayTest(from, to, cb);
    if (!cb.hasHit()) return nullptr;
    result.m_hitPointInWorld = cb.m_hitPointWorld;
    result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
    // The fraction runs from 0 at the hard point to 1 at the ray's end, and Bullet derives the
    // suspension length from it. With rest length 0.3 and radius 0.4 the ray is 0.7 long; a hit at
    // 0.9 is 0.63 away, which leaves 0.23 of suspension once the radius is taken off.
    result.m_distFraction = cb.m_closestHitFraction;
    return const_cast<btCollisionObject*>(cb.m_collisionObject);
}

}  // namespace physics_internal

namespace {

// The downcast is unchecked. It holds because CreateVehicle makes every vehicle it hands out as a
// VehicleImpl.
VehicleImpl* Self(Vehicle* v) {
    return static_cast<VehicleImpl*>(v);
}
const VehicleImpl* Self(const Vehicle* v) {
    return static_cast<const VehicleImpl*>(v);
}

// Guards the per-wheel calls and logs the caller's name with the allowed range: wheel 4 of a
// four-wheeled vehicle reports "outside 0..3". Only the size of wheels is tested, so the torque
// and enabled lists must keep that same length.
bool ValidWheel(const VehicleImpl& v, int wheel, const char* what) {
    if (wheel >= 0 && wheel < int(v.wheels.size())) return true;
    Log::Error("Vehicle::{}: wheel {} outside 0..{}", what, wheel, int(v.wheels.size()) - 1);
    return false;
}

// Stops at the first bad field and logs it with the wheel's index. Each test is written as a
// negated comparison so that NaN, for which every comparison is false, is refused as well.
bool ValidWheelDesc(const WheelDesc& w, size_t i) {
    auto bad = [i](const char* field, float value, const char* rule) {
        Log::Error("PhysicsWorld::CreateVehicle: wheels[{}].{} {} {}", i, field, value, rule);
        return false;
    };
    if (!(w.radius > 0.0f)) return bad("radius", w.radius, "must be > 0");
    if (!(w.suspensionRestLength > 0.0f))
        return bad("suspensionRestLength", w.suspensionRestLength, "must be > 0");
    if (!(w.suspensionTravel > 0.0f))
        return bad("suspensionTravel", w.suspensionTravel, "must be > 0");
    if (!(w.suspensionStiffness > 0.0f))
        return bad("suspensionStiffness", w.suspensionStiffness, "must be > 0");
    if (!(w.dampingCompression >= 0.0f))
        return bad("dampingCompression", w.dampingCompression, "must be >= 0");
    if (!(w.dampingRelaxation >= 0.0f))
        return bad("dampingRelaxation", w.dampingRelaxation, "must be >= 0");
    if (!(w.maxSuspensionForce >= 0.0f))
        return bad("maxSuspensionForce", w.maxSuspensionForce, "must be >= 0");
    if (!(w.frictionSlip >= 0.0f)) return bad("frictionSlip", w.frictionSlip, "must be >= 0");
    if (!(w.rollInfluence >= 0.0f && w.rollInfluence <= 1.0f))
        return bad("rollInfluence", w.rollInfluence, "must be within 0..1");
    return true;
}

// A wheel as the vehicle is told of it: down the chassis' y, axle along -x, so that a
// positive engine force drives along +z.
btWheelInfoConstructionInfo WheelInfo(const WheelDesc& wd) {
    btWheelInfoConstructionInfo ci;
    ci.m_chassisConnectionCS = ToBt(wd.connection);
    ci.m_wheelDirectionCS = btVector3(0, -1, 0);
    ci.m_wheelAxleCS = btVector3(-1, 0, 0);
    ci.m_suspensionRestLength = wd.suspensionRestLength;
    ci.m_wheelRadius = wd.radius;
    ci.m_suspensionStiffness = wd.suspensionStiffness;
    ci.m_wheelsDampingCompression = wd.dampingCompression;
    ci.m_wheelsDampingRelaxation = wd.dampingRelaxation;
    ci.m_frictionSlip = wd.frictionSlip;
    ci.m_bIsFrontWheel = wd.steering;
    // Bullet takes the travel in centimetres while the description uses metres: 0.2 becomes 20.
    ci.m_maxSuspensionTravelCm = wd.suspensionTravel * 100.0f;
    // Zero stands for no limit and becomes a force too large to be reached; passed on as it is, it
    // would cap the suspension at no force at all.
    ci.m_maxSuspensionForce = wd.maxSuspensionForce > 0.0f ? wd.maxSuspensionForce : 1e30f;
    return ci;
}

// addWheel takes the suspension and friction values only as a tuning, so they are carried over
// here. Mind the names: compression damping goes to m_suspensionCompression and relaxation damping
// to m_suspensionDamping.
btRaycastVehicle::btVehicleTuning Tuning(const btWheelInfoConstructionInfo& ci) {
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = ci.m_suspensionStiffness;
    tuning.m_suspensionCompression = ci.m_wheelsDampingCompression;
    tuning.m_suspensionDamping = ci.m_wheelsDampingRelaxation;
    tuning.m_maxSuspensionTravelCm = ci.m_maxSuspensionTravelCm;
    tuning.m_frictionSlip = ci.m_frictionSlip;
    tuning.m_maxSuspensionForce = ci.m_maxSuspensionForce;
    return tuning;
}

// The wheels of `d`, undriven, unbraked and enabled (the lists keep their room when the
// count is the same).
void TakeWheels(VehicleImpl& v, const VehicleDesc& d) {
    v.wheels = d.wheels;
    v.motorTorque.assign(d.wheels.size(), 0.0f);
    v.brakeTorque.assign(d.wheels.size(), 0.0f);
    v.wheelEnabled.assign(d.wheels.size(), 1);
}

// The last steps of a new vehicle: its chassis kept awake, into the world with it, the wheel
// poses of the chassis' pose.
void Launch(PhysicsWorld::Impl& w, VehicleImpl& v) {
    w.ApplyActivation(*v.chassis);  // a sleeping chassis would ignore its wheels
    // Bullet updates a vehicle during a step only while it is registered as an action, so one
    // whose chassis is outside the world is not registered here.
    if (v.chassis->inWorld) w.world.addAction(v.vehicle.get());
    for (int i = 0; i < v.vehicle->getNumWheels(); ++i) {
        // Bullet leaves a new wheel's ray result unset until the first step casts it: until
        // then the wheel hangs at its rest length, touching nothing.
        btWheelInfo::RaycastInfo& ray = v.vehicle->getWheelInfo(i).m_raycastInfo;
        // This also clears the hard point and the directions in world space; updateWheelTransform
        // below fills them in again from the chassis.
        ray = btWheelInfo::RaycastInfo();  // all zero: no contact, no ground
        // Must be set before the transform is updated, because the wheel's centre is placed this
        // far down from the hard point. The false below takes the chassis' actual pose instead of
        // the interpolated one of its motion state.
        ray.m_suspensionLength = v.vehicle->getWheelInfo(i).getSuspensionRestLength();
        v.vehicle->updateWheelTransform(i, false);
    }
}

}  // namespace

// Every check comes before the first change, so a refused call returns null and leaves the world
// and the chassis as they were.
Vehicle* PhysicsWorld::CreateVehicle(const VehicleDesc& d) {
    Impl& w = *_impl;
    auto* chassis = static_cast<BodyImpl*>(d.chassis);
    if (!chassis || chassis->world != &w || chassis->type != BodyType::Dynamic) {
        Log::Error("PhysicsWorld::CreateVehicle: chassis must be a dynamic body of this world");
        return nullptr;
    }
    if (d.wheels.empty()) {
        Log::Error("PhysicsWorld::CreateVehicle: wheels is empty");
        return nullptr;
    }
    for (size_t i = 0; i < d.wheels.size(); ++i)
        if (!ValidWheelDesc(d.wheels[i], i)) return nullptr;
    if (w.stepping) {
        Log::Error("PhysicsWorld::CreateVehicle called during a step; ignored");
        return nullptr;
    }

    auto v = std::make_unique<VehicleImpl>();
    v->world = &w;
    v->chassis = chassis;
    TakeWheels(*v, d);
    // The raycaster keeps a pointer to the VehicleImpl, which stays valid when the unique_ptr is
    // moved into the world's list, since the object itself does not move.
    v->raycaster = std::make_unique<VehicleRaycaster>(v.get());
    // Only fills the constructor's parameter; each wheel gets its own tuning in the loop below.
    btRaycastVehicle::btVehicleTuning tuning;
    v->vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis->rb.get(), v->raycaster.get());
    // The axis indices for right, up and forward: x, y and z. ForwardSpeed relies on the same
    // choice when it reads column 2 of the chassis' basis.
    v->vehicle->setCoordinateSystem(0, 1, 2);
    for (const WheelDesc& wd : d.wheels) {
        const btWheelInfoConstructionInfo ci = WheelInfo(wd);
        // addWheel makes the same construction info again from these.
        btWheelInfo& info = v->vehicle->addWheel(ci.m_chassisConnectionCS, ci.m_wheelDirectionCS,
                                                 ci.m_wheelAxleCS, ci.m_suspensionRestLength,
                                                 ci.m_wheelRadius, Tuning(ci), ci.m_bIsFrontWheel);
        // The tuning has no field for roll influence, so it is set on the finished wheel. The
        // reference is good only until the next addWheel, which may move the wheel array.
        info.m_rollInfluence = wd.rollInfluence;
    }
    // Taken before the move below, which leaves v empty. The world's list owns the vehicle; the
    // chassis' list holds a plain pointer.
    VehicleImpl& ref = *v;
    chassis->vehicles.push_back(v.get());
    w.vehicles.push_back(std::move(v));
    Launch(w, ref);
    return &ref;
}

void PhysicsWorld::ParkVehicle(Vehicle* vehicle) {
    if (!vehicle) return;
    Impl& w = *_impl;
    auto* v = Self(vehicle);
    if (v->world != &w || w.stepping) {
        Log::Error("PhysicsWorld::ParkVehicle: not this world's vehicle, or during a step");
        return;
    }
    w.ParkVehicle(*v);
}

// Reuses a parked vehicle in place of making a new one, so pointers to it stay good. Misuse is
// logged, while a chassis or wheel count that does not fit returns false quietly. Nothing is
// changed until all checks have passed.
bool PhysicsWorld::RestoreVehicle(Vehicle* vehicle, const VehicleDesc& d) {
    if (!vehicle) return false;
    Impl& w = *_impl;
    auto* v = Self(vehicle);
    if (v->world != &w || !v->parked || w.stepping) {
        Log::Error(
            "PhysicsWorld::RestoreVehicle: not a parked vehicle of this world, or during a step");
        return false;
    }
    // The chassis was destroyed meanwhile (the vehicle is detached), or is still parked.
    BodyImpl* chassis = v->chassis;
    if (!v->vehicle || !chassis || chassis != d.chassis || chassis->parked ||
        chassis->type != BodyType::Dynamic)
        return false;
    // The Bullet vehicle is kept and its wheels are overwritten one by one, so the count must
    // match: a vehicle parked with four wheels cannot come back with six.
    if (d.wheels.size() != v->wheels.size() || int(d.wheels.size()) != v->vehicle->getNumWheels())
        return false;
    for (size_t i = 0; i < d.wheels.size(); ++i)
        if (!ValidWheelDesc(d.wheels[i], i)) return false;
    TakeWheels(*v, d);
    btRaycastVehicle& rv = *v->vehicle;
    for (int i = 0; i < rv.getNumWheels(); ++i) {
        // Each wheel as addWheel makes it: no spin, steering, drive or brake of before.
        btWheelInfoConstructionInfo ci = WheelInfo(d.wheels[size_t(i)]);
        btWheelInfo& info = rv.getWheelInfo(i);
        info = btWheelInfo(ci);
        rv.updateWheelTransformsWS(info, false);
        rv.updateWheelTransform(i, false);
        // Comes after the assignment above, which puts Bullet's default roll influence back.
        info.m_rollInfluence = d.wheels[size_t(i)].rollInfluence;
    }
    // Last in every list, as a vehicle made now would be.
    const auto self = [v](const auto& p) { return &*p == v; };
    if (auto it = std::find_if(w.vehicles.begin(), w.vehicles.end(), self); it != w.vehicles.end())
        std::rotate(it, it + 1, w.vehicles.end());
    auto& mine = chassis->vehicles;
    if (auto it = std::find_if(mine.begin(), mine.end(), self); it != mine.end())
        std::rotate(it, it + 1, mine.end());
    v->parked = false;
    Launch(w, *v);
    return true;
}

bool PhysicsWorld::IsParked(const Vehicle* vehicle) const {
    return vehicle && Self(vehicle)->parked;
}

void PhysicsWorld::DestroyVehicle(Vehicle* vehicle) {
    if (!vehicle) return;
    Impl& w = *_impl;
    auto* v = Self(vehicle);
    if (v->world != &w || w.stepping) {
        Log::Error("PhysicsWorld::DestroyVehicle: not this world's vehicle, or during a step");
        return;
    }
    // Detaching needs a living vehicle, and the erase below destroys it, so the order matters.
    w.DetachVehicle(*v);
    auto it = std::find_if(w.vehicles.begin(), w.vehicles.end(),
                           [&](const auto& p) { return p.get() == v; });
    if (it != w.vehicles.end()) w.vehicles.erase(it);
}

// May be null once the chassis has been destroyed, which is why ForwardSpeed tests for it.
RigidBody* Vehicle::Chassis() const {
    return Self(this)->chassis;
}
int Vehicle::WheelCount() const {
    return int(Self(this)->wheels.size());
}

// An index out of range gives the nearest wheel, without a log: of four wheels, 7 gives the last
// and -2 the first. CreateVehicle refuses an empty wheel list, so there is one to return.
// RestoreVehicle overwrites the list this reference points into.
const WheelDesc& Vehicle::Wheel(int wheel) const {
    const VehicleImpl& v = *Self(this);
    return v.wheels[std::clamp(wheel, 0, int(v.wheels.size()) - 1)];
}

// The angle is kept only in the Bullet vehicle. Without one the call does nothing and Steering
// reads 0; RestoreVehicle also sets it back to 0. Angles that are not finite are dropped without a
// log.
void Vehicle::SetSteering(int wheel, float radians) {
    VehicleImpl& v = *Self(this);
    if (!ValidWheel(v, wheel, "SetSteering") || !v.vehicle || !std::isfinite(radians)) return;
    v.vehicle->setSteeringValue(radians, wheel);
}

float Vehicle::Steering(int wheel) const {
    const VehicleImpl& v = *Self(this);
    if (!ValidWheel(v, wheel, "Steering") || !v.vehicle) return 0.0f;
    return v.vehicle->getSteeringValue(wheel);
}

// Only stores the torque, so it works even without a Bullet vehicle. Either sign is accepted,
// unlike for the brake.
void Vehicle::SetMotorTorque(int wheel, float newtonMetres) {
    VehicleImpl& v = *Self(this);
    if (!ValidWheel(v, wheel, "SetMotorTorque") || !std::isfinite(newtonMetres)) return;
    v.motorTorque[wheel] = newtonMetres;
}

float Vehicle::MotorTorque(int wheel) const {
    const VehicleImpl& v = *Self(this);
    return ValidWheel(v, wheel, "MotorTorque") ? v.motorTorque[wheel] : 0.0f;
}

void Vehicle::SetBrakeTorque(int wheel, float newtonMetres) {
    VehicleImpl& v = *Self(this);
    if (!ValidWheel(v, wheel, "SetBrakeTorque")) return;
    // The first test refuses negative values and NaN, the second infinity.
    if (!(newtonMetres >= 0.0f) || !std::isfinite(newtonMetres)) {
        Log::Error("Vehicle::SetBrakeTorque: {} must be >= 0", newtonMetres);
        return;
    }
    v.brakeTorque[wheel] = newtonMetres;
}

float Vehicle::BrakeTorque(int wheel) const {
    const VehicleImpl& v = *Self(this);
    return ValidWheel(v, wheel, "BrakeTorque") ? v.brakeTorque[wheel] : 0.0f;
}

void Vehicle::SetFrictionSlip(int wheel, float grip) {
    VehicleImpl& v = *Self(this);
    if (!ValidWheel(v, wheel, "SetFrictionSlip") || !v.vehicle) return;
    if (!(grip >= 0.0f)) {
        Log::Error("Vehicle::SetFrictionSlip: {} must be >= 0", grip);
        return;
    }
    // Two copies are kept in step: FrictionSlip reads this one, and Bullet uses the one in its
    // wheel info for the tyre forces.
    v.wheels[wheel].frictionSlip = grip;
    v.vehicle->getWheelInfo(wheel).m_frictionSlip = grip;
}

float Vehicle::FrictionSlip(int wheel) const {
    const VehicleImpl& v = *Self(this);
    return ValidWheel(v, wheel, "FrictionSlip") ? v.wheels[wheel].frictionSlip : 0.0f;
}

// Takes effect at the wheel's next cast, when castRay reports no ground for it. The stored torques
// are left alone, so they are still there when the wheel is enabled again.
void Vehicle::SetWheelEnabled(int wheel, bool enabled) {
    VehicleImpl& v = *Self(this);
    if (!ValidWheel(v, wheel, "SetWheelEnabled")) return;
    v.wheelEnabled[wheel] = enabled ? 1 : 0;
}

bool Vehicle::IsWheelEnabled(int wheel) const {
    const VehicleImpl& v = *Self(this);
    return ValidWheel(v, wheel, "IsWheelEnabled") && v.wheelEnabled[wheel] != 0;
}

// Gives world-space values as last computed by Bullet, or by Launch before the first step. Check
// inContact before using the contact point or normal, which describe no real touch without it. A
// bad index or a missing Bullet vehicle gives a default WheelState.
WheelState Vehicle::WheelPose(int wheel) const {
    const VehicleImpl& v = *Self(this);
    WheelState s;
    if (!ValidWheel(v, wheel, "WheelPose") || !v.vehicle) return s;
    const btWheelInfo& info = v.vehicle->getWheelInfo(wheel);
    s.position = ToGlm(info.m_worldTransform.getOrigin());
    s.rotation = ToGlm(info.m_worldTransform.getRotation());
    s.inContact = info.m_raycastInfo.m_isInContact;
    s.contactPoint = ToGlm(info.m_raycastInfo.m_contactPointWS);
    s.contactNormal = ToGlm(info.m_raycastInfo.m_contactNormalWS);
    s.suspensionLength = info.m_raycastInfo.m_suspensionLength;
    s.spin = info.m_rotation;
    return s;
}

float Vehicle::ForwardSpeed() const {
    const VehicleImpl& v = *Self(this);
    if (!v.chassis) return 0.0f;
    const btRigidBody& rb = *v.chassis->rb;
    // Column 2 is the chassis' own z axis in world space and has unit length, so the dot product
    // is a signed speed. Facing world +x with velocity (3, 0, 4) gives 3; rolling backwards gives
    // a negative value.
    btVector3 forward = rb.getWorldTransform().getBasis().getColumn(2);
    return rb.getLinearVelocity().dot(forward);
}

}  // namespace engine
