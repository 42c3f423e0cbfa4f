/*
 * Holds a scene object's physics settings and passes them to its body while one exists. Setters of
 * settings store the value and forward it through _body, which is only read here, so a value set
 * early is still there when the body is built. Calls that must act on the body go through Built(),
 * which has the system build what is due. Calls that change the pose also update the bookkeeping
 * that tells the game's transform changes from the body's own, and retake the pose that frozen
 * axes are held to.
 */
#include "engine/world/rigidbody.h"

#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/world/collider.h"
#include "engine/world/physics_system.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace engine {

Rigidbody::~Rigidbody() = default;

void Rigidbody::Awake() {
    _system = &PhysicsSystem::Of(GetEngine());
}

void Rigidbody::OnEnable() {
    _system->Queue(this);
}

void Rigidbody::OnDisable() {
    _system->UnbindBody(this, true);
}

void Rigidbody::OnDestroy() {
    if (_system) _system->UnbindBody(this, false);
}

RigidBody* Rigidbody::Built() const {
    // Flush works through everything that is due, not this body alone. A disabled or inactive
    // component skips it and gets nullptr, so callers must cope without a body.
    if (!_body && _system && IsActiveAndEnabled()) _system->Flush();
    return _body;
}

void Rigidbody::SetMass(float kg) {
    // The negated comparison also refuses NaN, which fails every ordered comparison; isfinite then
    // turns away infinity.
    if (!(kg > 0.0f) || !std::isfinite(kg)) {
        Log::Error("Rigidbody on \"{}\": mass {} must be > 0", GetSceneObject().Name(), kg);
        return;
    }
    _mass = kg;
    if (_body) _body->SetMass(kg);
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    if (_isKinematic == kinematic) return;
    RigidBody* b = _body;
    if (!b) {
        _isKinematic = kinematic;
        return;
    }
    // A version not seen yet means the transform was moved since the last sync. With a move queued
    // the body is ahead of the transform, and teleporting would undo that move.
    Transform& t = GetTransform();
    // Start from where the transform is now (an animated bone), at rest.
    if (t.Version() != _seenVersion && !_moveQueued) b->Teleport(t.Position(), t.Rotation());
    // SetType can refuse, so _isKinematic changes only once the body reports the new type, and the
    // two stay in agreement.
    b->SetType(kinematic ? BodyType::Kinematic : BodyType::Dynamic);
    if (b->IsKinematic() != kinematic) return;  // refused (logged), e.g. a mesh collider
    _isKinematic = kinematic;
    _moveQueued = false;
    _seenVersion = t.Version();
    _writtenPosition = b->Position();
    _writtenRotation = b->Rotation();
    HoldPose();
}

void Rigidbody::SetUseGravity(bool use) {
    _useGravity = use;
    if (_body) _body->SetUseGravity(use);
}

void Rigidbody::SetDrag(float perSecond) {
    if (!(perSecond >= 0.0f)) {
        Log::Error("Rigidbody on \"{}\": drag {} must be >= 0", GetSceneObject().Name(), perSecond);
        return;
    }
    _drag = perSecond;
    if (_body) _body->SetDrag(perSecond);
}

void Rigidbody::SetAngularDrag(float perSecond) {
    if (!(perSecond >= 0.0f)) {
        Log::Error("Rigidbody on \"{}\": angular drag {} must be >= 0", GetSceneObject().Name(),
                   perSecond);
        return;
    }
    _angularDrag = perSecond;
    if (_body) _body->SetAngularDrag(perSecond);
}

void Rigidbody::SetMaxAngularVelocity(float radPerSecond) {
    if (!(radPerSecond > 0.0f)) {
        Log::Error("Rigidbody on \"{}\": max angular velocity {} must be > 0",
                   GetSceneObject().Name(), radPerSecond);
        return;
    }
    _maxAngularVelocity = radPerSecond;
    if (_body) _body->SetMaxAngularSpeed(radPerSecond);
}

void Rigidbody::SetDetectCollisions(bool detect) {
    _detectCollisions = detect;
    if (_body) _body->SetDetectCollisions(detect);
}

void Rigidbody::SetConstraints(unsigned constraints) {
    // Only the defined flags, bits 1 to 6, are kept. Each call retakes the held pose, so axes that
    // were already frozen are now held at the current pose too.
    _constraints = constraints & kFreezeAll;
    HoldPose();
}

void Rigidbody::HoldPose() {
    _heldPosition = Position();
    _heldRotation = Rotation();
}

namespace {

// The turn about +Y of a rotation (its forward's heading).
glm::quat Yaw(const glm::quat& q) {
    const glm::vec3 f = q * glm::vec3(0.0f, 0.0f, 1.0f);
    // Looking almost straight up or down leaves no usable heading, so no turn is returned.
    if (f.x * f.x + f.z * f.z < 1e-8f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    return glm::angleAxis(std::atan2(f.x, f.z), glm::vec3(0.0f, 1.0f, 0.0f));
}

}  // namespace

void Rigidbody::ApplyConstraints(bool afterStep) {
    RigidBody* b = _body;
    if (!b || _constraints == kFreezeNone || b->IsKinematic()) return;
    const glm::vec3 v0 = b->Velocity();
    const glm::vec3 w0 = b->AngularVelocity();
    glm::vec3 v = v0, w = w0;
    for (int i = 0; i < 3; ++i) {
        // Both flag groups run in X, Y, Z order, so shifting the X flag by i picks the axis:
        // kFreezeRotationX << 2 is kFreezeRotationZ.
        if (_constraints & (kFreezePositionX << i)) v[i] = 0.0f;
        if (_constraints & (kFreezeRotationX << i)) w[i] = 0.0f;
    }
    if (afterStep) {
        glm::vec3 p = b->Position();
        glm::quat q = b->Rotation();
        for (int i = 0; i < 3; ++i)
            if (_constraints & (kFreezePositionX << i)) p[i] = _heldPosition[i];
        const unsigned rot = _constraints & kFreezeRotation;
        if (rot == kFreezeRotation) {
            q = _heldRotation;
        } else if (rot == (kFreezeRotationX | kFreezeRotationZ)) {
            // Takes the held heading out of the held rotation and puts the current one in, which
            // keeps the held tilt. Held at a heading of 30 degrees and now at 50, the result is
            // the held rotation turned 20 further about Y.
            q = glm::normalize(Yaw(q) * glm::inverse(Yaw(_heldRotation)) * _heldRotation);
        }
        if (p != b->Position() || q != b->Rotation()) b->SetPose(p, q);
    }
    // Only when changed: setting a velocity wakes the body.
    if (v != v0) b->SetVelocity(v);
    if (w != w0) b->SetAngularVelocity(w);
}

glm::vec3 Rigidbody::Velocity() const {
    return _body ? _body->Velocity() : _pendingVelocity;
}

void Rigidbody::SetVelocity(const glm::vec3& velocity) {
    if (RigidBody* b = Built())
        b->SetVelocity(velocity);
    else
        _pendingVelocity = velocity;
}

glm::vec3 Rigidbody::AngularVelocity() const {
    return _body ? _body->AngularVelocity() : _pendingAngularVelocity;
}

void Rigidbody::SetAngularVelocity(const glm::vec3& velocity) {
    if (RigidBody* b = Built())
        b->SetAngularVelocity(velocity);
    else
        _pendingAngularVelocity = velocity;
}

glm::vec3 Rigidbody::GetPointVelocity(const glm::vec3& point) const {
    return _body ? _body->VelocityAt(point) : _pendingVelocity;
}

// Without a body the force is dropped, not kept for later as a velocity is.
void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
    if (RigidBody* b = Built()) b->AddForce(force, mode);
}

void Rigidbody::AddRelativeForce(const glm::vec3& localForce, ForceMode mode) {
    if (RigidBody* b = Built()) b->AddForce(b->Rotation() * localForce, mode);
}

void Rigidbody::AddForceAtPosition(const glm::vec3& force, const glm::vec3& point, ForceMode mode) {
    if (RigidBody* b = Built()) b->AddForceAtPosition(force, point, mode);
}

void Rigidbody::AddTorque(const glm::vec3& torque, ForceMode mode) {
    if (RigidBody* b = Built()) b->AddTorque(torque, mode);
}

void Rigidbody::AddExplosionForce(float force, const glm::vec3& center, float radius,
                                  float upwardsModifier, ForceMode mode) {
    RigidBody* b = Built();
    if (!b || !(radius > 0.0f)) return;
    // The lowered centre sets direction and falloff, while the range test uses the real one. Force
    // 100, radius 10, upwardsModifier 4 and a body 3 m along +X from the centre give delta (3, 4,
    // 0), distance 5 and falloff 0.5, so (30, 40, 0) is added.
    const glm::vec3 from = center - glm::vec3(0.0f, upwardsModifier, 0.0f);
    const glm::vec3 delta = b->Position() - from;
    const float distance = glm::length(delta);
    if (glm::length(b->Position() - center) > radius) return;
    const glm::vec3 dir = distance > 1e-5f ? delta / distance : glm::vec3(0.0f, 1.0f, 0.0f);
    // The lowered centre can be farther away than radius while the real one is within it; the
    // clamp keeps the push from becoming a pull.
    const float falloff = std::max(0.0f, 1.0f - distance / radius);
    b->AddForce(dir * (force * falloff), mode);
}

glm::vec3 Rigidbody::Position() const {
    return _body ? _body->Position() : GetTransform().Position();
}

glm::quat Rigidbody::Rotation() const {
    return _body ? _body->Rotation() : GetTransform().Rotation();
}

void Rigidbody::SetPosition(const glm::vec3& position) {
    Transform& t = GetTransform();
    t.SetPosition(position);
    if (RigidBody* b = Built()) {
        b->Teleport(position, b->Rotation());
        // Read after the transform was written, so the next sync does not take this change for a
        // new move. Any queued MovePosition or MoveRotation is cancelled.
        _seenVersion = t.Version();
        _writtenPosition = position;
        _moveQueued = false;
        HoldPose();
    }
}

void Rigidbody::SetRotation(const glm::quat& rotation) {
    Transform& t = GetTransform();
    t.SetRotation(rotation);
    if (RigidBody* b = Built()) {
        b->Teleport(b->Position(), rotation);
        _seenVersion = t.Version();
        _writtenRotation = b->Rotation();
        _moveQueued = false;
        HoldPose();
    }
}

void Rigidbody::MovePosition(const glm::vec3& position) {
    RigidBody* b = Built();
    if (!b) {
        GetTransform().SetPosition(position);
        return;
    }
    b->SetPose(position, b->Rotation());
    _moveQueued = true;
    HoldPose();
}

void Rigidbody::MoveRotation(const glm::quat& rotation) {
    RigidBody* b = Built();
    if (!b) {
        GetTransform().SetRotation(rotation);
        return;
    }
    b->SetPose(b->Position(), rotation);
    _moveQueued = true;
    HoldPose();
}

bool Rigidbody::IsSleeping() const {
    return _body && _body->IsSleeping();
}

void Rigidbody::Sleep() {
    if (_body) _body->Sleep();
}

void Rigidbody::WakeUp() {
    if (_body) _body->WakeUp();
}

void Rigidbody::RefreshColliders() {
    if (!_system || !_body) return;
    // Loops over a copy, so the loop holds even if Refresh takes colliders off _colliders and
    // attaches them again.
    std::vector<Collider*> colliders = _colliders;
    for (Collider* c : colliders) c->Refresh();
}

}  // namespace engine
