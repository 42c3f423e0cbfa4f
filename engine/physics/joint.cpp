// Joints: cone-twist (ragdolls), hinge, 6-DOF and fixed, breakable by force.

#include "engine/core/log.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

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

}  // namespace

Joint* PhysicsWorld::CreateJoint(const JointDesc& d) {
    Impl& w = *_impl;
    auto* a = static_cast<BodyImpl*>(d.bodyA);
    auto* b = static_cast<BodyImpl*>(d.bodyB);
    if (!a) {
        Log::Error("PhysicsWorld::CreateJoint: bodyA is required");
        return nullptr;
    }
    if (a->world != &w || (b && b->world != &w)) {
        Log::Error("PhysicsWorld::CreateJoint: a body belongs to another world");
        return nullptr;
    }
    if (a == b) {
        Log::Error("PhysicsWorld::CreateJoint: bodyA and bodyB are the same body");
        return nullptr;
    }
    if (w.stepping) {
        Log::Error("PhysicsWorld::CreateJoint called during a step; ignored");
        return nullptr;
    }
    btTransform frame;
    if (!JointFrame(d, frame)) {
        Log::Error(
            "PhysicsWorld::CreateJoint: axis and swingAxis must be non-zero and not "
            "parallel");
        return nullptr;
    }
    if (!(d.breakForce > 0.0f)) {
        Log::Error("PhysicsWorld::CreateJoint: breakForce {} must be > 0", d.breakForce);
        return nullptr;
    }
    if (d.type == JointType::ConeTwist &&
        (!(d.twistHigh >= d.twistLow) || d.swing1 < 0.0f || d.swing2 < 0.0f)) {
        Log::Error(
            "PhysicsWorld::CreateJoint: cone-twist needs twistLow <= twistHigh and "
            "swings >= 0 (got {}..{}, {}, {})",
            d.twistLow, d.twistHigh, d.swing1, d.swing2);
        return nullptr;
    }

    btRigidBody& ra = *a->rb;
    btRigidBody& rb = b ? *b->rb : btTypedConstraint::getFixedBody();
    btTransform frameA = ra.getWorldTransform().inverse() * frame;
    btTransform frameB = rb.getWorldTransform().inverse() * frame;

    auto joint = std::make_unique<JointImpl>();
    joint->world = &w;
    joint->type = d.type;
    joint->a = a;
    joint->b = b;
    joint->breakForce = d.breakForce;
    joint->collideConnected = d.collideConnected;
    joint->userData = d.userData;

    switch (d.type) {
        case JointType::ConeTwist: {
            // Bullet's twist limit is symmetric and measures B against A: turn B's frame so
            // the range of A against B is centred.
            float centre = 0.5f * (d.twistLow + d.twistHigh);
            float span = 0.5f * (d.twistHigh - d.twistLow);
            btTransform turn(btQuaternion(btVector3(1, 0, 0), centre));
            auto c = std::make_unique<btConeTwistConstraint>(ra, rb, frameA, frameB * turn);
            // Bullet: span 1 limits rotation about z, span 2 about y (the swing axis).
            c->setLimit(d.swing2, d.swing1, span);
            joint->constraint = std::move(c);
            break;
        }
        case JointType::Hinge: {
            // Bullet hinges turn about the frame's z: build it with z = axis.
            btMatrix3x3 basis = frame.getBasis();
            btVector3 x = basis.getColumn(0), y = basis.getColumn(1), z = basis.getColumn(2);
            btMatrix3x3 hingeBasis(y.x(), z.x(), x.x(), y.y(), z.y(), x.y(), y.z(), z.z(), x.z());
            btTransform hingeFrame(hingeBasis, frame.getOrigin());
            auto c = std::make_unique<btHingeConstraint>(
                ra, rb, ra.getWorldTransform().inverse() * hingeFrame,
                rb.getWorldTransform().inverse() * hingeFrame);
            if (d.hingeLow <= d.hingeHigh) c->setLimit(d.hingeLow, d.hingeHigh);
            joint->constraint = std::move(c);
            break;
        }
        case JointType::SixDof:
        case JointType::Fixed: {
            auto c = std::make_unique<btGeneric6DofSpring2Constraint>(ra, rb, frameA, frameB);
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
            joint->constraint = std::move(c);
            break;
        }
    }
    a->joints.push_back(joint.get());
    if (b) b->joints.push_back(joint.get());
    JointImpl& j = *joint;
    w.joints.push_back(std::move(joint));
    if (a->inWorld && (!b || b->inWorld)) {
        w.world.addConstraint(j.constraint.get(), !j.collideConnected);
        j.inWorld = true;
    }
    // A joint made between sleeping bodies must wake them or it would not act.
    if (a->type == BodyType::Dynamic) ra.activate(true);
    if (b && b->type == BodyType::Dynamic) rb.activate(true);
    return &j;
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
    if (j.broken) return;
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
