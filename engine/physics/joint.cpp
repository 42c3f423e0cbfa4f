// Joints: cone-twist (ragdolls), hinge, 6-DOF and fixed, breakable by force.

#include "engine/core/log.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace engine {

using namespace physics_internal;

namespace {

JointImpl* Self(Joint* j) {
    return static_cast<JointImpl*>(j);
}
const JointImpl* Self(const Joint* j) {
    return static_cast<const JointImpl*>(j);
}

// World frame of the joint: columns x = axis, y = swing axis made normal to it, z = x cross y.
bool JointFrame(const JointDesc& d, btTransform& frame) {
    glm::vec3 x = d.axis;
    if (glm::length(x) < 1e-6f) return false;
    x = glm::normalize(x);
    glm::vec3 y = d.swingAxis - x * glm::dot(d.swingAxis, x);
    if (glm::length(y) < 1e-6f) return false;
    y = glm::normalize(y);
    glm::vec3 z = glm::cross(x, y);
    btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
    frame = btTransform(basis, ToBt(d.anchor));
    return true;
}

// Checks a description as CreateJoint does (errors named after `what`), and its world frame.
bool ValidJoint(const PhysicsWorld::Impl& w, const JointDesc& d, const char* what,
                btTransform& frame) {
    auto* a = static_cast<BodyImpl*>(d.bodyA);
    auto* b = static_cast<BodyImpl*>(d.bodyB);
    if (!a) {
        Log::Error("PhysicsWorld::{}: bodyA is required", what);
        return false;
    }
    if (a->world != &w || (b && b->world != &w)) {
        Log::Error("PhysicsWorld::{}: a body belongs to another world", what);
        return false;
    }
    if (a == b) {
        Log::Error("PhysicsWorld::{}: bodyA and bodyB are the same body", what);
        return false;
    }
    if (w.stepping) {
        Log::Error("PhysicsWorld::{} called during a step; ignored", what);
        return false;
    }
    if (!JointFrame(d, frame)) {
        Log::Error("PhysicsWorld::{}: axis and swingAxis must be non-zero and not parallel", what);
        return false;
    }
    if (!(d.breakForce > 0.0f)) {
        Log::Error("PhysicsWorld::{}: breakForce {} must be > 0", what, d.breakForce);
        return false;
    }
    if (d.type == JointType::ConeTwist &&
        (!(d.twistHigh >= d.twistLow) || d.swing1 < 0.0f || d.swing2 < 0.0f)) {
        Log::Error(
            "PhysicsWorld::{}: cone-twist needs twistLow <= twistHigh and swings >= 0 (got "
            "{}..{}, {}, {})",
            what, d.twistLow, d.twistHigh, d.swing1, d.swing2);
        return false;
    }
    return true;
}

// The Bullet class behind a joint type: 6-DOF and fixed joints share one.
int ConstraintFamily(JointType type) {
    switch (type) {
        case JointType::ConeTwist:
            return 0;
        case JointType::Hinge:
            return 1;
        case JointType::SixDof:
        case JointType::Fixed:
            return 2;
    }
    return -1;
}

// A new object of class T: in `place` (the storage of a destroyed T) when given, else on the
// heap (Bullet's aligned allocator, as T's own operator new).
template <class T, class... Args>
T* Make(void* place, Args&&... args) {
    if (place) return new (place) T(std::forward<Args>(args)...);
    return new T(std::forward<Args>(args)...);
}

// The constraint of `d` between ra and rb, the poses of the bodies now giving its frames.
btTypedConstraint* BuildConstraint(const JointDesc& d, const btTransform& frame, btRigidBody& ra,
                                   btRigidBody& rb, void* place) {
    btTransform frameA = ra.getWorldTransform().inverse() * frame;
    btTransform frameB = rb.getWorldTransform().inverse() * frame;
    switch (d.type) {
        case JointType::ConeTwist: {
            // Bullet's twist limit is symmetric and measures B against A: turn B's frame so
            // the range of A against B is centred.
            float centre = 0.5f * (d.twistLow + d.twistHigh);
            float span = 0.5f * (d.twistHigh - d.twistLow);
            btTransform turn(btQuaternion(btVector3(1, 0, 0), centre));
            auto* c = Make<btConeTwistConstraint>(place, ra, rb, frameA, frameB * turn);
            // Bullet: span 1 limits rotation about z, span 2 about y (the swing axis).
            c->setLimit(d.swing2, d.swing1, span);
            return c;
        }
        case JointType::Hinge: {
            // Bullet hinges turn about the frame's z: build it with z = axis.
            btMatrix3x3 basis = frame.getBasis();
            btVector3 x = basis.getColumn(0), y = basis.getColumn(1), z = basis.getColumn(2);
            btMatrix3x3 hingeBasis(y.x(), z.x(), x.x(), y.y(), z.y(), x.y(), y.z(), z.z(), x.z());
            btTransform hingeFrame(hingeBasis, frame.getOrigin());
            auto* c = Make<btHingeConstraint>(place, ra, rb,
                                              ra.getWorldTransform().inverse() * hingeFrame,
                                              rb.getWorldTransform().inverse() * hingeFrame);
            if (d.hingeLow <= d.hingeHigh) c->setLimit(d.hingeLow, d.hingeHigh);
            return c;
        }
        case JointType::SixDof:
        case JointType::Fixed: {
            auto* c = Make<btGeneric6DofSpring2Constraint>(place, ra, rb, frameA, frameB);
            if (d.type == JointType::Fixed) {
                c->setLinearLowerLimit(btVector3(0, 0, 0));
                c->setLinearUpperLimit(btVector3(0, 0, 0));
                c->setAngularLowerLimit(btVector3(0, 0, 0));
                c->setAngularUpperLimit(btVector3(0, 0, 0));
            } else {
                c->setLinearLowerLimit(ToBt(d.linearLower));
                c->setLinearUpperLimit(ToBt(d.linearUpper));
                c->setAngularLowerLimit(ToBt(d.angularLower));
                c->setAngularUpperLimit(ToBt(d.angularUpper));
            }
            return c;
        }
    }
    return nullptr;
}

// What CreateJoint and RestoreJoint do once the constraint is made: the joint's fields from
// `d`, and into the world when both bodies are in it.
void Join(PhysicsWorld::Impl& w, JointImpl& j, const JointDesc& d) {
    j.type = d.type;
    j.breakForce = d.breakForce;
    j.collideConnected = d.collideConnected;
    j.userData = d.userData;
    j.enabled = true;
    j.broken = false;
    j.parked = false;
    BodyImpl* a = j.a;
    BodyImpl* b = j.b;
    if (a->inWorld && (!b || b->inWorld)) {
        w.world.addConstraint(j.constraint.get(), !j.collideConnected);
        j.inWorld = true;
    }
    // A joint made between sleeping bodies must wake them or it would not act.
    if (a->type == BodyType::Dynamic) a->rb->activate(true);
    if (b && b->type == BodyType::Dynamic) b->rb->activate(true);
}

// Moves `item` to the end of `list`, keeping the order of the others.
template <class List, class Pred>
void MoveToBack(List& list, Pred is) {
    auto it = std::find_if(list.begin(), list.end(), is);
    if (it != list.end()) std::rotate(it, it + 1, list.end());
}

}  // namespace

Joint* PhysicsWorld::CreateJoint(const JointDesc& d) {
    Impl& w = *_impl;
    btTransform frame;
    if (!ValidJoint(w, d, "CreateJoint", frame)) return nullptr;
    auto* a = static_cast<BodyImpl*>(d.bodyA);
    auto* b = static_cast<BodyImpl*>(d.bodyB);
    btRigidBody& ra = *a->rb;
    btRigidBody& rb = b ? *b->rb : btTypedConstraint::getFixedBody();

    auto joint = std::make_unique<JointImpl>();
    joint->world = &w;
    joint->a = a;
    joint->b = b;
    joint->constraint.reset(BuildConstraint(d, frame, ra, rb, nullptr));
    a->joints.push_back(joint.get());
    if (b) b->joints.push_back(joint.get());
    JointImpl& j = *joint;
    w.joints.push_back(std::move(joint));
    Join(w, j, d);
    return &j;
}

void PhysicsWorld::ParkJoint(Joint* joint) {
    if (!joint) return;
    Impl& w = *_impl;
    auto* j = Self(joint);
    if (j->world != &w) {
        Log::Error("PhysicsWorld::ParkJoint: the joint belongs to another world");
        return;
    }
    if (w.stepping) {
        Log::Error("PhysicsWorld::ParkJoint called during a step; ignored");
        return;
    }
    if (j->parked || j->broken) return;
    if (j->inWorld) w.world.removeConstraint(j->constraint.get());
    j->inWorld = false;
    j->parked = true;
    w.DropEventsOf(nullptr, nullptr, j);
}

bool PhysicsWorld::RestoreJoint(Joint* joint, const JointDesc& d) {
    if (!joint) return false;
    Impl& w = *_impl;
    auto* j = Self(joint);
    if (j->world != &w || !j->parked) {
        Log::Error("PhysicsWorld::RestoreJoint: the joint is not parked in this world");
        return false;
    }
    // Broken: a body was destroyed while it was parked.
    if (j->broken || !j->constraint) return false;
    if (d.bodyA != j->a || d.bodyB != j->b) return false;
    if (ConstraintFamily(d.type) != ConstraintFamily(j->type)) return false;
    btTransform frame;
    if (!ValidJoint(w, d, "RestoreJoint", frame)) return false;
    btRigidBody& ra = *j->a->rb;
    btRigidBody& rb = j->b ? *j->b->rb : btTypedConstraint::getFixedBody();
    // The old constraint is ended and a new one begun in its storage: nothing of the old
    // one's state (limits met, motors, applied impulses) carries over.
    btTypedConstraint* storage = j->constraint.release();
    storage->~btTypedConstraint();
    j->constraint.reset(BuildConstraint(d, frame, ra, rb, storage));
    // Last in every list, as a joint made now would be.
    const auto self = [j](const auto& p) { return &*p == j; };
    MoveToBack(w.joints, self);
    MoveToBack(j->a->joints, self);
    if (j->b) MoveToBack(j->b->joints, self);
    Join(w, *j, d);
    return true;
}

bool PhysicsWorld::IsParked(const Joint* joint) const {
    return joint && Self(joint)->parked;
}

void PhysicsWorld::DestroyJoint(Joint* joint) {
    if (!joint) return;
    Impl& w = *_impl;
    auto* j = Self(joint);
    if (j->world != &w) {
        Log::Error("PhysicsWorld::DestroyJoint: the joint belongs to another world");
        return;
    }
    if (w.stepping) {
        Log::Error("PhysicsWorld::DestroyJoint called during a step; ignored");
        return;
    }
    w.DetachJoint(*j);
    w.DropEventsOf(nullptr, nullptr, j);
    auto it =
        std::find_if(w.joints.begin(), w.joints.end(), [&](const auto& p) { return p.get() == j; });
    if (it != w.joints.end()) w.joints.erase(it);
}

JointType Joint::Type() const {
    return Self(this)->type;
}
RigidBody* Joint::BodyA() const {
    return Self(this)->a;
}
RigidBody* Joint::BodyB() const {
    return Self(this)->b;
}
bool Joint::IsBroken() const {
    return Self(this)->broken;
}
bool Joint::IsEnabled() const {
    return Self(this)->enabled;
}
float Joint::BreakForce() const {
    return Self(this)->breakForce;
}
void* Joint::UserData() const {
    return Self(this)->userData;
}
void Joint::SetUserData(void* data) {
    Self(this)->userData = data;
}

void Joint::SetBreakForce(float newtons) {
    if (!(newtons > 0.0f)) {
        Log::Error("Joint::SetBreakForce: {} must be > 0", newtons);
        return;
    }
    Self(this)->breakForce = newtons;
}

void Joint::SetEnabled(bool enabled) {
    JointImpl& j = *Self(this);
    PhysicsWorld::Impl& w = *j.world;
    if (j.enabled == enabled || w.stepping) return;
    j.enabled = enabled;
    if (j.broken || j.parked) return;
    bool want = enabled && j.a->inWorld && (!j.b || j.b->inWorld);
    if (want && !j.inWorld) {
        w.world.addConstraint(j.constraint.get(), !j.collideConnected);
        if (j.a->type == BodyType::Dynamic) j.a->rb->activate(true);
        if (j.b && j.b->type == BodyType::Dynamic) j.b->rb->activate(true);
    }
    if (!want && j.inWorld) w.world.removeConstraint(j.constraint.get());
    j.inWorld = want;
}

}  // namespace engine
