// Bodies and colliders: creation, validation and the RigidBody/PhysicsCollider handle methods.

#include "engine/core/log.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace engine {

using namespace physics_internal;

namespace {

// The casts below need no check at run time: a handle's constructor is protected, and CreateBody
// and BuildCollider only make the Impl types, so a RigidBody is a BodyImpl and a PhysicsCollider a
// ColliderImpl.
BodyImpl* Self(RigidBody* b) {
    return static_cast<BodyImpl*>(b);
}
const BodyImpl* Self(const RigidBody* b) {
    return static_cast<const BodyImpl*>(b);
}
ColliderImpl* Self(PhysicsCollider* c) {
    return static_cast<ColliderImpl*>(c);
}
const ColliderImpl* Self(const PhysicsCollider* c) {
    return static_cast<const ColliderImpl*>(c);
}

bool Finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Logs what is wrong with a collider description; `where` names it ("CreateBody: colliders[2]").
bool ValidCollider(const ColliderDesc& d, BodyType type, const std::string& where) {
    if (!Finite(d.center)) {
        Log::Error("PhysicsWorld::{}: center is not finite", where);
        return false;
    }
    // BuildCollider normalizes the rotation, which a near-zero length would ruin. Any other length
    // is accepted: a quaternion of length 2 is simply scaled to 1.
    if (glm::length(d.rotation) < 1e-6f) {
        Log::Error("PhysicsWorld::{}: rotation is a zero quaternion", where);
        return false;
    }
    switch (d.shape) {
        case ColliderShape::Box:
            // The !(x > 0) form also turns away NaN, which compares false with everything; Finite
            // then catches infinity.
            if (!(d.size.x > 0.0f && d.size.y > 0.0f && d.size.z > 0.0f) || !Finite(d.size)) {
                Log::Error("PhysicsWorld::{}: box size ({}, {}, {}) must be > 0 on every axis",
                           where, d.size.x, d.size.y, d.size.z);
                return false;
            }
            break;
        case ColliderShape::Sphere:
        case ColliderShape::Capsule:
            if (!(d.radius > 0.0f) || !std::isfinite(d.radius)) {
                Log::Error("PhysicsWorld::{}: radius {} must be > 0", where, d.radius);
                return false;
            }
            // Spheres and capsules share the radius test above; only capsules go on to axis and
            // height. A height below two radii passes, and BuildCollider makes it a capsule with
            // no cylinder.
            if (d.shape == ColliderShape::Capsule) {
                if (d.axis < 0 || d.axis > 2) {
                    Log::Error("PhysicsWorld::{}: capsule axis {} must be 0, 1 or 2", where,
                               d.axis);
                    return false;
                }
                if (!std::isfinite(d.height) || d.height < 0.0f) {
                    Log::Error("PhysicsWorld::{}: capsule height {} must be >= 0", where, d.height);
                    return false;
                }
            }
            break;
        case ColliderShape::Mesh: {
            // Bullet's triangle mesh shape is meant for objects that the solver does not move.
            // SetType holds to the same rule when a body with a mesh is switched to dynamic.
            if (type == BodyType::Dynamic) {
                Log::Error("PhysicsWorld::{}: mesh colliders need a static or kinematic body",
                           where);
                return false;
            }
            if (!d.mesh || d.mesh->indices.empty() || d.mesh->vertices.empty()) {
                Log::Error("PhysicsWorld::{}: mesh has no triangles", where);
                return false;
            }
            if (d.mesh->indices.size() % 3 != 0) {
                Log::Error("PhysicsWorld::{}: mesh indices count {} is not a multiple of 3", where,
                           d.mesh->indices.size());
                return false;
            }
            // Bullet reads vertices through these indices with no bounds check of its own, so each
            // one is tested here, before the mesh reaches it.
            for (size_t i = 0; i < d.mesh->indices.size(); ++i) {
                if (d.mesh->indices[i] >= d.mesh->vertices.size()) {
                    Log::Error(
                        "PhysicsWorld::{}: mesh indices[{}] = {} is not below the {} "
                        "vertices",
                        where, i, d.mesh->indices[i], d.mesh->vertices.size());
                    return false;
                }
            }
            break;
        }
    }
    return true;
}

// Makes the collider and its Bullet shape but does not attach them: the caller puts the result in
// both lists of the body and then calls RebuildShape. The description must have passed
// ValidCollider, as nothing is tested again here.
std::unique_ptr<ColliderImpl> BuildCollider(BodyImpl* body, const ColliderDesc& d) {
    auto c = std::make_unique<ColliderImpl>();
    c->body = body;
    c->desc = d;
    // The stored copy has a unit rotation, whatever length the caller gave. SameCollider relies on
    // that when it compares this copy with a later description.
    c->desc.rotation = glm::normalize(d.rotation);
    c->tag = ObjectTag{body, c.get()};
    switch (d.shape) {
        case ColliderShape::Box: {
            btVector3 half = ToBt(d.size * 0.5f);
            auto box = std::make_unique<btBoxShape>(half);
            // Bullet keeps its margin inside the box; thin boxes need a thinner one.
            float minHalf = std::min({half.x(), half.y(), half.z()});
            // The margin is a quarter of the smallest half extent, up to 0.04. A box 0.1 thick has
            // a half extent of 0.05 and gets 0.0125; from a half extent of 0.16 upwards it is
            // 0.04.
            box->setMargin(std::min(0.04f, minHalf * 0.25f));
            c->shape = std::move(box);
            break;
        }
        case ColliderShape::Sphere:
            c->shape = std::make_unique<btSphereShape>(d.radius);
            break;
        case ColliderShape::Capsule: {
            // `height` is measured from end to end with the caps, while Bullet wants the cylinder
            // between them. Height 2 with radius 0.5 gives 1; height 0.8 with radius 0.5 would
            // give -0.2 and becomes 0, a plain sphere.
            float cylinder = std::max(0.0f, d.height - 2.0f * d.radius);
            if (d.axis == 0)
                c->shape = std::make_unique<btCapsuleShapeX>(d.radius, cylinder);
            else if (d.axis == 2)
                c->shape = std::make_unique<btCapsuleShapeZ>(d.radius, cylinder);
            else
                c->shape = std::make_unique<btCapsuleShape>(d.radius, cylinder);
            break;
        }
        case ColliderShape::Mesh: {
            const TriangleMesh& m = *d.mesh;
            static_assert(sizeof(glm::vec3) == 3 * sizeof(btScalar));
            // Bullet reads the indices and vertices in place and copies neither. The shared
            // pointer in c->desc keeps the mesh alive for as long as the collider, and the arrays
            // must not be changed or resized meanwhile. The const_casts are there only because
            // Bullet's interface takes non-const pointers.
            c->meshArray = std::make_unique<btTriangleIndexVertexArray>(
                int(m.indices.size() / 3),
                reinterpret_cast<int*>(const_cast<uint32_t*>(m.indices.data())),
                int(3 * sizeof(uint32_t)), int(m.vertices.size()),
                reinterpret_cast<btScalar*>(const_cast<glm::vec3*>(m.vertices.data())),
                int(sizeof(glm::vec3)));
            c->shape = std::make_unique<btBvhTriangleMeshShape>(c->meshArray.get(), true);
            break;
        }
    }
    // Leads from a Bullet shape back to its collider. The pointer stays good when the unique_ptr
    // is moved into the body's list, since the collider itself does not move.
    c->shape->setUserPointer(c.get());
    return c;
}

}  // namespace

// `size` holds full edge lengths, which BuildCollider halves for Bullet: (2, 1, 4) becomes half
// extents (1, 0.5, 2). Nothing is checked in these makers; a bad value is reported when the
// description is used.
ColliderDesc ColliderDesc::Box(glm::vec3 size, glm::vec3 center) {
    ColliderDesc d;
    d.shape = ColliderShape::Box;
    d.size = size;
    d.center = center;
    return d;
}

ColliderDesc ColliderDesc::Sphere(float radius, glm::vec3 center) {
    ColliderDesc d;
    d.shape = ColliderShape::Sphere;
    d.radius = radius;
    d.center = center;
    return d;
}

// `height` includes both round caps, and `axis` is 0 for x, 1 for y and 2 for z.
ColliderDesc ColliderDesc::Capsule(float radius, float height, int axis, glm::vec3 center) {
    ColliderDesc d;
    d.shape = ColliderShape::Capsule;
    d.radius = radius;
    d.height = height;
    d.axis = axis;
    d.center = center;
    return d;
}

// The description shares ownership of the mesh, and so does each collider built from it, so the
// caller may let go of its own pointer.
ColliderDesc ColliderDesc::Mesh(std::shared_ptr<const TriangleMesh> mesh) {
    ColliderDesc d;
    d.shape = ColliderShape::Mesh;
    d.mesh = std::move(mesh);
    return d;
}

// ---------------------------------------------------------------------------------------------
// Creation

namespace {

// Logs what is wrong with a body's own fields (not its colliders); `who` names the call.
bool ValidBody(const BodyDesc& d, const char* who) {
    // Returns false in every case, so that a check can log and leave in one statement. The value
    // is a float for all fields, which is why the layer is converted below.
    auto fail = [who](const char* field, float value, const char* rule) {
        Log::Error("PhysicsWorld::{}: {} {} {}", who, field, value, rule);
        return false;
    };
    // These tests are written as !(good range) so that NaN fails them too; a plain `mass <= 0`
    // would let it through.
    if (!(d.mass > 0.0f) || !std::isfinite(d.mass)) return fail("mass", d.mass, "must be > 0");
    if (!(d.drag >= 0.0f)) return fail("drag", d.drag, "must be >= 0");
    if (!(d.angularDrag >= 0.0f)) return fail("angularDrag", d.angularDrag, "must be >= 0");
    if (!(d.friction >= 0.0f)) return fail("friction", d.friction, "must be >= 0");
    if (!(d.restitution >= 0.0f && d.restitution <= 1.0f))
        return fail("restitution", d.restitution, "must be within 0..1");
    if (!(d.maxAngularSpeed > 0.0f))
        return fail("maxAngularSpeed", d.maxAngularSpeed, "must be > 0");
    if (d.layer < 0 || d.layer >= kLayerCount)
        return fail("layer", float(d.layer), "must be within 0..31");
    if (!Finite(d.position)) {
        Log::Error("PhysicsWorld::{}: position is not finite", who);
        return false;
    }
    if (glm::length(d.rotation) < 1e-6f) {
        Log::Error("PhysicsWorld::{}: rotation is a zero quaternion", who);
        return false;
    }
    return true;
}

// The body's fields of a description, for a body being made or restored.
void TakeFields(BodyImpl& b, const BodyDesc& d) {
    // Only the BodyImpl is written here. Bullet's object learns of the values when the caller goes
    // on to ApplyMassAndFlags and ApplyActivation. The pose and the colliders are left to the
    // caller as well.
    b.type = d.type;
    b.mass = d.mass;
    b.drag = d.drag;
    b.angularDrag = d.angularDrag;
    b.friction = d.friction;
    b.restitution = d.restitution;
    b.maxAngularSpeed = d.maxAngularSpeed;
    b.useGravity = d.useGravity;
    b.detectCollisions = d.detectCollisions;
    b.canSleep = d.canSleep;
    b.ccd = d.continuousCollision;
    b.layer = d.layer;
    b.userData = d.userData;
}

// The tolerance is absolute for values up to 1 and relative above. With 1e-5, 200 and 200.001 are
// near (0.002 is allowed), while 0.5 and 0.501 are not (0.00001 is allowed).
bool Near(float a, float b, float tolerance) {
    return std::fabs(a - b) <= tolerance * std::max(1.0f, std::max(std::fabs(a), std::fabs(b)));
}

// The same collider but for rounding: a body's relative poses are worked out from world
// poses, which differ in the last bits from one placement to the next.
bool SameCollider(const ColliderDesc& a, const ColliderDesc& b) {
    constexpr float kTolerance = 1e-5f;
    // Meshes are compared by pointer, so an equal copy of the same triangles counts as a different
    // collider.
    if (a.shape != b.shape || a.isTrigger != b.isTrigger || a.axis != b.axis || a.mesh != b.mesh)
        return false;
    for (int i = 0; i < 3; ++i)
        if (!Near(a.center[i], b.center[i], kTolerance) || !Near(a.size[i], b.size[i], kTolerance))
            return false;
    // q and -q are the same turn.
    const float dot = std::fabs(glm::dot(a.rotation, b.rotation));
    // For unit quaternions the dot product is the cosine of half the angle between them. A
    // shortfall of 1e-5 from 1 is a half angle of about 0.0045 rad, so turns up to roughly half a
    // degree apart still count as the same.
    return Near(dot, 1.0f, kTolerance) && Near(a.radius, b.radius, kTolerance) &&
           Near(a.height, b.height, kTolerance);
}

}  // namespace

// Everything is validated before anything is made, so a refused description leaves the world as it
// was. The world owns the body; the pointer returned is only a handle to it.
RigidBody* PhysicsWorld::CreateBody(const BodyDesc& d) {
    Impl& w = *_impl;
    if (w.stepping) {
        Log::Error("PhysicsWorld::CreateBody called during a step; ignored");
        return nullptr;
    }
    if (!ValidBody(d, "CreateBody")) return nullptr;
    for (size_t i = 0; i < d.colliders.size(); ++i)
        if (!ValidCollider(d.colliders[i], d.type,
                           "CreateBody: colliders[" + std::to_string(i) + "]"))
            return nullptr;

    auto body = std::make_unique<BodyImpl>();
    BodyImpl& b = *body;
    b.world = &w;
    TakeFields(b, d);
    // A tag with no collider stands for the body as a whole; the tags made in BuildCollider name
    // both the body and the collider.
    b.tag = ObjectTag{&b, nullptr};

    // The Bullet body starts with mass 0, no motion state and a placeholder shape. RebuildShape
    // and ApplyMassAndFlags below set it up from the description before it enters the world.
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, &w.placeholder);
    b.rb = std::make_unique<btRigidBody>(info);
    b.rb->setUserPointer(&b.tag);
    btTransform t = ToBt(d.position, glm::normalize(d.rotation));
    b.rb->setWorldTransform(t);
    // Bullet works out a kinematic body's velocity from the interpolation pose to the world pose.
    // Making both equal keeps the first step from seeing a jump from the origin.
    b.rb->setInterpolationWorldTransform(t);

    for (const ColliderDesc& cd : d.colliders) {
        // `owned` holds the colliders and `colliders` the same ones as plain pointers, in the same
        // order, for the span Colliders() returns. Whatever changes one list must change the
        // other.
        b.owned.push_back(BuildCollider(&b, cd));
        b.colliders.push_back(b.owned.back().get());
    }
    // The shape comes first, then mass and flags, then activation, and the world last, so that
    // Bullet gets a finished body. The other methods that rebuild a shape keep this order.
    w.RebuildShape(b);
    w.ApplyMassAndFlags(b);
    w.ApplyActivation(b);
    // The index is the body's place in w.bodies, so it is read before the push. `b` stays valid
    // after the move, because only the owning pointer moves and not the body.
    b.index = w.bodies.size();
    w.bodies.push_back(std::move(body));
    w.AddToWorld(b);
    return &b;
}

void PhysicsWorld::ParkBody(RigidBody* body) {
    if (!body) return;
    Impl& w = *_impl;
    auto* b = static_cast<BodyImpl*>(body);
    if (b->world != &w) {
        Log::Error("PhysicsWorld::ParkBody: the body belongs to another world");
        return;
    }
    if (w.stepping) {
        Log::Error("PhysicsWorld::ParkBody called during a step; ignored");
        return;
    }
    if (b->parked) return;
    // As DestroyBody: the joints attached to it go (parked ones stay parked), its vehicles
    // leave the world with it, its pairs end without events.
    for (size_t i = 0; i < b->joints.size();) {
        if (b->joints[i]->parked)
            ++i;
        else
            w.DetachJoint(*b->joints[i]);  // takes it off the list
    }
    // ParkVehicle must leave b->vehicles as it is, because this loop is walking it; the vehicles
    // stay tied to the parked chassis for RestoreVehicle.
    for (VehicleImpl* v : b->vehicles) w.ParkVehicle(*v);
    // Pairs and waiting events are dropped before the body leaves, so that no later bookkeeping
    // finds a pair to report as ended.
    w.DropPairsOf(b, nullptr);
    w.DropEventsOf(b, nullptr, nullptr);
    w.RemoveFromWorld(*b);
    b->enabled = false;
    // The body stays in w.bodies and keeps its colliders and shapes; only this flag and the
    // counter tell it from a live one.
    b->parked = true;
    ++w.parkedBodies;
}

bool PhysicsWorld::RestoreBody(RigidBody* body, const BodyDesc& d) {
    if (!body) return false;
    Impl& w = *_impl;
    auto* b = static_cast<BodyImpl*>(body);
    if (b->world != &w || !b->parked) {
        Log::Error("PhysicsWorld::RestoreBody: the body is not parked in this world");
        return false;
    }
    if (w.stepping) {
        Log::Error("PhysicsWorld::RestoreBody called during a step; ignored");
        return false;
    }
    // All refusals come before the first write, so on false the body is still parked and
    // unchanged. A mismatch of type or colliders is not logged, as the caller is expected to
    // destroy the body and create another.
    if (d.type != b->type || d.colliders.size() != b->owned.size()) return false;
    for (size_t i = 0; i < d.colliders.size(); ++i)
        if (!SameCollider(b->owned[i]->desc, d.colliders[i])) return false;
    if (!ValidBody(d, "RestoreBody")) return false;
    // There is no RebuildShape here: the colliders were just found to match, so the shapes already
    // built are used again. Differences within the tolerance are not taken over.
    TakeFields(*b, d);
    btRigidBody& rb = *b->rb;
    const btTransform t = ToBt(d.position, glm::normalize(d.rotation));
    // From here to clearForces, all motion left from the body's earlier life is wiped. Both poses
    // are set so that no velocity is derived from the old place to the new one.
    rb.setWorldTransform(t);
    rb.setInterpolationWorldTransform(t);
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
    rb.setInterpolationLinearVelocity(btVector3(0, 0, 0));
    rb.setInterpolationAngularVelocity(btVector3(0, 0, 0));
    rb.clearForces();
    b->preLinear = btVector3(0, 0, 0);
    b->preAngular = btVector3(0, 0, 0);
    w.ApplyMassAndFlags(*b);
    w.ApplyActivation(*b);
    b->parked = false;
    b->enabled = true;
    --w.parkedBodies;
    // Last, once pose, flags and activation are in place, as in CreateBody.
    w.AddToWorld(*b);
    return true;
}

bool PhysicsWorld::IsParked(const RigidBody* body) const {
    // A null body counts as not parked.
    return body && static_cast<const BodyImpl*>(body)->parked;
}

int PhysicsWorld::ParkedBodyCount() const {
    return _impl->parkedBodies;
}

PhysicsCollider* RigidBody::AddCollider(const ColliderDesc& desc) {
    BodyImpl& b = *Self(this);
    PhysicsWorld::Impl& w = *b.world;
    if (w.stepping) {
        Log::Error("RigidBody::AddCollider called during a step; ignored");
        return nullptr;
    }
    if (!ValidCollider(desc, b.type, "AddCollider")) return nullptr;
    // A disabled or parked body is out of the world already and must not be put back by adding a
    // collider, so its state is remembered and AddToWorld runs only if it was in.
    bool was = b.inWorld;
    w.RemoveFromWorld(b);
    b.owned.push_back(BuildCollider(&b, desc));
    b.colliders.push_back(b.owned.back().get());
    w.RebuildShape(b);
    w.ApplyMassAndFlags(b);
    if (was) w.AddToWorld(b);
    return b.colliders.back();
}

void RigidBody::RemoveCollider(PhysicsCollider* collider) {
    BodyImpl& b = *Self(this);
    PhysicsWorld::Impl& w = *b.world;
    // The search compares addresses only, so a pointer to another body's collider, or null, is
    // refused without being read.
    auto it = std::find_if(b.owned.begin(), b.owned.end(),
                           [&](const auto& c) { return c.get() == collider; });
    if (it == b.owned.end()) {
        Log::Error("RigidBody::RemoveCollider: the collider is not on this body");
        return;
    }
    if (w.stepping) {
        Log::Error("RigidBody::RemoveCollider called during a step; ignored");
        return;
    }
    // Pairs and events that name the collider go first, while it still exists, so that no event is
    // later delivered with a dead pointer.
    w.DropPairsOf(nullptr, collider);
    w.DropEventsOf(nullptr, collider, nullptr);
    bool was = b.inWorld;
    w.RemoveFromWorld(b);
    // Keeps the collider and its Bullet shape alive until the function returns. The body's old
    // shape may still refer to them until RebuildShape has made a new one.
    std::unique_ptr<ColliderImpl> doomed = std::move(*it);
    b.owned.erase(it);
    b.colliders.erase(std::find(b.colliders.begin(), b.colliders.end(), collider));
    w.RebuildShape(b);
    w.ApplyMassAndFlags(b);
    if (was) w.AddToWorld(b);
}

// ---------------------------------------------------------------------------------------------
// PhysicsCollider

RigidBody* PhysicsCollider::Body() const {
    return Self(this)->body;
}
const ColliderDesc& PhysicsCollider::Desc() const {
    return Self(this)->desc;
}
ColliderShape PhysicsCollider::Shape() const {
    return Self(this)->desc.shape;
}
bool PhysicsCollider::IsTrigger() const {
    return Self(this)->desc.isTrigger;
}
void* PhysicsCollider::UserData() const {
    return Self(this)->desc.userData;
}
void PhysicsCollider::SetUserData(void* data) {
    // What a hit maps to.
    if (data != Self(this)->desc.userData)
        Self(this)->body->world->SceneryWillChange(*Self(this)->body);
    Self(this)->desc.userData = data;
}

void PhysicsCollider::SetTrigger(bool isTrigger) {
    ColliderImpl& c = *Self(this);
    // Setting the same value costs nothing; a real change takes the body out of the world,
    // rebuilds its shape and puts it back if it was in.
    if (c.desc.isTrigger == isTrigger) return;
    BodyImpl& b = *c.body;
    PhysicsWorld::Impl& w = *b.world;
    if (w.stepping) {
        Log::Error("PhysicsCollider::SetTrigger called during a step; ignored");
        return;
    }
    bool was = b.inWorld;
    w.RemoveFromWorld(b);
    c.desc.isTrigger = isTrigger;
    w.RebuildShape(b);
    w.ApplyMassAndFlags(b);
    if (was) w.AddToWorld(b);
}

// ---------------------------------------------------------------------------------------------
// RigidBody

PhysicsWorld& RigidBody::World() const {
    return *Self(this)->world->owner;
}
BodyType RigidBody::Type() const {
    return Self(this)->type;
}

void RigidBody::SetType(BodyType type) {
    BodyImpl& b = *Self(this);
    if (b.type == type) return;
    PhysicsWorld::Impl& w = *b.world;
    if (w.stepping) {
        Log::Error("RigidBody::SetType called during a step; ignored");
        return;
    }
    // Checked before anything is touched, so a refused switch leaves the body in the world with
    // its old type and velocities.
    if (type == BodyType::Dynamic) {
        for (auto& c : b.owned) {
            if (c->desc.shape == ColliderShape::Mesh) {
                Log::Error("RigidBody::SetType: a body with mesh colliders cannot be dynamic");
                return;
            }
        }
    }
    bool was = b.inWorld;
    w.RemoveFromWorld(b);
    b.type = type;
    b.rb->setLinearVelocity(btVector3(0, 0, 0));
    b.rb->setAngularVelocity(btVector3(0, 0, 0));
    // Makes the current pose the start of the next move as well; otherwise a body turned kinematic
    // could get a velocity from an older interpolation pose.
    b.rb->setInterpolationWorldTransform(b.rb->getWorldTransform());
    b.rb->clearForces();
    w.RebuildShape(b);  // part objects change their static/kinematic flags
    w.ApplyMassAndFlags(b);
    w.ApplyActivation(b);
    if (was) w.AddToWorld(b);
}

void RigidBody::SetKinematic(bool kinematic) {
    // SetKinematic(false) makes a static body dynamic too, not only a kinematic one.
    SetType(kinematic ? BodyType::Kinematic : BodyType::Dynamic);
}

bool RigidBody::IsEnabled() const {
    return Self(this)->enabled;
}

void RigidBody::SetEnabled(bool enabled) {
    BodyImpl& b = *Self(this);
    if (b.enabled == enabled) return;
    PhysicsWorld::Impl& w = *b.world;
    if (w.stepping) {
        Log::Error("RigidBody::SetEnabled called during a step; ignored");
        return;
    }
    w.SceneryWillChange(b);  // before the flag, which queries read
    b.enabled = enabled;
    if (enabled) {
        w.ApplyActivation(b);
        w.AddToWorld(b);
    } else {
        w.RemoveFromWorld(b);
    }
    // Joints and vehicles act only while all their bodies are in the world.
    for (JointImpl* j : b.joints) {
        // A joint to the world has no body b, so only a must be in. Comparing `want` with
        // j->inWorld keeps a constraint from being added or removed twice: enabling one of two
        // disabled bodies adds nothing, and enabling the second adds the joint once.
        bool want =
            j->enabled && !j->broken && !j->parked && j->a->inWorld && (!j->b || j->b->inWorld);
        // Bullet's second argument turns collisions between the joined bodies off, hence the
        // negation.
        if (want && !j->inWorld) w.world.addConstraint(j->constraint.get(), !j->collideConnected);
        if (!want && j->inWorld) w.world.removeConstraint(j->constraint.get());
        j->inWorld = want;
    }
    for (VehicleImpl* v : b.vehicles) {
        // A parked vehicle has already left the world, and only RestoreVehicle brings it back.
        if (v->parked) continue;
        if (enabled)
            w.world.addAction(v->vehicle.get());
        else
            w.world.removeAction(v->vehicle.get());
    }
}

glm::vec3 RigidBody::Position() const {
    return ToGlm(Self(this)->rb->getWorldTransform().getOrigin());
}

glm::quat RigidBody::Rotation() const {
    return ToGlm(Self(this)->rb->getWorldTransform().getRotation());
}

void RigidBody::SetPosition(glm::vec3 position) {
    SetPose(position, Rotation());
}
void RigidBody::SetRotation(glm::quat rotation) {
    SetPose(Position(), rotation);
}

void RigidBody::SetPose(glm::vec3 position, glm::quat rotation) {
    BodyImpl& b = *Self(this);
    if (!Finite(position) || glm::length(rotation) < 1e-6f) {
        Log::Error("RigidBody::SetPose: position is not finite or rotation is zero");
        return;
    }
    btTransform t = ToBt(position, glm::normalize(rotation));
    // `was` refers to the live transform and not to a copy, so the comparison must come before
    // setWorldTransform. It is exact: a difference in the last bit counts as a change.
    const btTransform& was = b.rb->getWorldTransform();
    if (!(t.getOrigin() == was.getOrigin()) || !(t.getBasis() == was.getBasis()))
        b.world->SceneryWillChange(b);
    b.rb->setWorldTransform(t);
    // A kinematic body keeps its previous pose as the start of the next step's move, so Bullet
    // gives it the velocity of the move.
    if (b.type != BodyType::Kinematic) b.rb->setInterpolationWorldTransform(t);
    if (b.type == BodyType::Dynamic) b.rb->activate(true);
    // Refreshes the broad phase box now, so that queries find the body at its new pose without
    // waiting for a step.
    if (b.inWorld) b.world->world.updateSingleAabb(b.rb.get());
    b.world->SyncParts(b);
}

void RigidBody::Teleport(glm::vec3 position, glm::quat rotation) {
    SetPose(position, rotation);
    BodyImpl& b = *Self(this);
    // SetPose left a kinematic body's start pose behind to give it a velocity. Moving it up to the
    // new pose makes the next step's move zero. A dynamic body keeps the velocity it had.
    b.rb->setInterpolationWorldTransform(b.rb->getWorldTransform());
    if (b.type == BodyType::Kinematic) {
        b.rb->setLinearVelocity(btVector3(0, 0, 0));
        b.rb->setAngularVelocity(btVector3(0, 0, 0));
    }
}

glm::vec3 RigidBody::Velocity() const {
    return ToGlm(Self(this)->rb->getLinearVelocity());
}

void RigidBody::SetVelocity(glm::vec3 velocity) {
    BodyImpl& b = *Self(this);
    if (b.type != BodyType::Dynamic || !Finite(velocity)) return;
    b.rb->setLinearVelocity(ToBt(velocity));
    b.rb->activate(true);
}

glm::vec3 RigidBody::AngularVelocity() const {
    return ToGlm(Self(this)->rb->getAngularVelocity());
}

void RigidBody::SetAngularVelocity(glm::vec3 velocity) {
    BodyImpl& b = *Self(this);
    if (b.type != BodyType::Dynamic || !Finite(velocity)) return;
    btVector3 w = ToBt(velocity);
    float speed = w.length();
    // Scales the whole vector, so the axis is kept: (0, 20, 0) with a limit of 10 becomes (0, 10,
    // 0).
    if (speed > b.maxAngularSpeed) w *= b.maxAngularSpeed / speed;
    b.rb->setAngularVelocity(w);
    b.rb->activate(true);
}

glm::vec3 RigidBody::VelocityAt(glm::vec3 point) const {
    const btRigidBody& rb = *Self(this)->rb;
    // Bullet takes the offset from the centre of mass in world axes and returns v + w x r. At rest
    // but spinning at (0, 1, 0), a point 2 m along +z moves at (2, 0, 0).
    return ToGlm(rb.getVelocityInLocalPoint(ToBt(point) - rb.getCenterOfMassPosition()));
}

void RigidBody::AddForce(glm::vec3 force, ForceMode mode) {
    // The body's position is its centre of mass in Bullet, so the lever arm is zero and the force
    // causes no spin.
    AddForceAtPosition(force, Position(), mode);
}

void RigidBody::AddForceAtPosition(glm::vec3 force, glm::vec3 point, ForceMode mode) {
    BodyImpl& b = *Self(this);
    if (b.type != BodyType::Dynamic || !Finite(force) || !Finite(point)) return;
    btRigidBody& rb = *b.rb;
    btVector3 f = ToBt(force);
    btVector3 r = ToBt(point) - rb.getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force:
            rb.applyForce(f, r);
            break;
        case ForceMode::Acceleration:
            // Multiplying by the mass cancels Bullet's division by it: 2 m/s^2 on 1000 kg is
            // applied as 2000 N. VelocityChange does the same with an impulse.
            rb.applyForce(f * b.mass, r);
            break;
        case ForceMode::Impulse:
            rb.applyImpulse(f, r);
            break;
        case ForceMode::VelocityChange:
            rb.applyImpulse(f * b.mass, r);
            break;
    }
    rb.activate(true);
}

void RigidBody::AddTorque(glm::vec3 torque, ForceMode mode) {
    BodyImpl& b = *Self(this);
    if (b.type != BodyType::Dynamic || !Finite(torque)) return;
    btRigidBody& rb = *b.rb;
    btVector3 t = ToBt(torque);
    switch (mode) {
        case ForceMode::Force:
            rb.applyTorque(t);
            break;
        case ForceMode::Impulse:
            rb.applyTorqueImpulse(t);
            break;
        // Mass-free modes scale by the inertia, so the spin change is what was asked.
        case ForceMode::Acceleration:
        case ForceMode::VelocityChange: {
            btVector3 world = t;
            // Bullet will multiply the torque by the inverse inertia, so it is multiplied by the
            // inertia first. With an inertia of 4 about y, a request for 3 rad/s^2 about y is
            // applied as 12 N m. The tensor is the one in world axes, as is the torque.
            btMatrix3x3 inertia = rb.getInvInertiaTensorWorld().inverse();
            btVector3 scaled = inertia * world;
            if (mode == ForceMode::Acceleration)
                rb.applyTorque(scaled);
            else
                rb.applyTorqueImpulse(scaled);
            break;
        }
    }
    rb.activate(true);
}

float RigidBody::Mass() const {
    return Self(this)->mass;
}

void RigidBody::SetMass(float kg) {
    BodyImpl& b = *Self(this);
    if (!(kg > 0.0f) || !std::isfinite(kg)) {
        Log::Error("RigidBody::SetMass: mass {} must be > 0", kg);
        return;
    }
    // The value is kept for every body type, so a static body given a mass has it when it is later
    // made dynamic.
    b.mass = kg;
    b.world->ApplyMassAndFlags(b);
}

bool RigidBody::UseGravity() const {
    return Self(this)->useGravity;
}
void RigidBody::SetUseGravity(bool use) {
    BodyImpl& b = *Self(this);
    b.useGravity = use;
    b.world->ApplyMassAndFlags(b);
    // Bullet does not move a sleeping body, so without this one at rest in mid-air would stay
    // there when its gravity is switched on.
    if (b.type == BodyType::Dynamic) b.rb->activate(true);
}

float RigidBody::Drag() const {
    return Self(this)->drag;
}
void RigidBody::SetDrag(float perSecond) {
    BodyImpl& b = *Self(this);
    if (!(perSecond >= 0.0f)) {
        Log::Error("RigidBody::SetDrag: drag {} must be >= 0", perSecond);
        return;
    }
    b.drag = perSecond;
    // Bullet scales velocity by (1 - damping)^dt each step, so this damping gives exp(-drag * dt)
    // whatever the step length. Drag 1 is a damping of about 0.632 and keeps about 98.3% of the
    // speed over 1/60 s. setDamping sets both values, so the angular one is passed again.
    b.rb->setDamping(1.0f - std::exp(-b.drag), 1.0f - std::exp(-b.angularDrag));
}

float RigidBody::AngularDrag() const {
    return Self(this)->angularDrag;
}
void RigidBody::SetAngularDrag(float perSecond) {
    BodyImpl& b = *Self(this);
    if (!(perSecond >= 0.0f)) {
        Log::Error("RigidBody::SetAngularDrag: drag {} must be >= 0", perSecond);
        return;
    }
    b.angularDrag = perSecond;
    b.rb->setDamping(1.0f - std::exp(-b.drag), 1.0f - std::exp(-b.angularDrag));
}

float RigidBody::MaxAngularSpeed() const {
    return Self(this)->maxAngularSpeed;
}
void RigidBody::SetMaxAngularSpeed(float radPerSecond) {
    if (!(radPerSecond > 0.0f)) {
        Log::Error("RigidBody::SetMaxAngularSpeed: {} must be > 0", radPerSecond);
        return;
    }
    // The current spin is not cut here; SetAngularVelocity uses the new limit from its next call
    // on.
    Self(this)->maxAngularSpeed = radPerSecond;
}

float RigidBody::Friction() const {
    return Self(this)->friction;
}
void RigidBody::SetFriction(float friction) {
    BodyImpl& b = *Self(this);
    if (!(friction >= 0.0f)) return;
    b.friction = friction;
    b.rb->setFriction(friction);
    // Some colliders have a Bullet object of their own (`part`), which must carry the same
    // friction as the body. Colliders without one are skipped.
    for (auto& c : b.owned)
        if (c->part) c->part->setFriction(friction);
}

float RigidBody::Restitution() const {
    return Self(this)->restitution;
}
void RigidBody::SetRestitution(float restitution) {
    BodyImpl& b = *Self(this);
    if (!(restitution >= 0.0f && restitution <= 1.0f)) return;
    b.restitution = restitution;
    b.rb->setRestitution(restitution);
    for (auto& c : b.owned)
        if (c->part) c->part->setRestitution(restitution);
}

bool RigidBody::DetectCollisions() const {
    return Self(this)->detectCollisions;
}
void RigidBody::SetDetectCollisions(bool detect) {
    BodyImpl& b = *Self(this);
    if (b.detectCollisions == detect) return;
    if (b.world->stepping) return;
    // The hook runs before the flag changes and Refilter after it, so that rays cast in the hook
    // still see the old state.
    b.world->SceneryWillChange(b);
    b.detectCollisions = detect;
    b.world->Refilter(b);
    // Wakes the body, so that one resting on something it no longer collides with starts to fall.
    if (b.type == BodyType::Dynamic) b.rb->activate(true);
}

int RigidBody::Layer() const {
    return Self(this)->layer;
}
void RigidBody::SetLayer(int layer) {
    BodyImpl& b = *Self(this);
    if (layer < 0 || layer >= kLayerCount) {
        Log::Error("RigidBody::SetLayer: layer {} outside 0..31", layer);
        return;
    }
    if (b.layer == layer || b.world->stepping) return;
    // Both layers are named, since rays against the old one lose the body and rays against the new
    // one gain it. A watch on either must hear of it.
    b.world->SceneryWillChange(LayerBit(b.layer) | LayerBit(layer));
    b.layer = layer;
    b.world->Refilter(b);
    if (b.type == BodyType::Dynamic) b.rb->activate(true);
}

bool RigidBody::IsSleeping() const {
    const BodyImpl& b = *Self(this);
    // Only a body that Bullet has really put to sleep counts; one that merely wants to be
    // deactivated is still awake.
    return b.type == BodyType::Dynamic && b.rb->getActivationState() == ISLAND_SLEEPING;
}

void RigidBody::Sleep() {
    BodyImpl& b = *Self(this);
    if (b.type != BodyType::Dynamic || !b.canSleep || PhysicsWorld::Impl::Carries(b)) return;
    // The velocities are cleared so that the body does not carry on with its old motion when it is
    // woken.
    b.rb->setLinearVelocity(btVector3(0, 0, 0));
    b.rb->setAngularVelocity(btVector3(0, 0, 0));
    b.rb->setActivationState(ISLAND_SLEEPING);
}

void RigidBody::WakeUp() {
    BodyImpl& b = *Self(this);
    if (b.type == BodyType::Dynamic) b.rb->activate(true);
}

bool RigidBody::CanSleep() const {
    return Self(this)->canSleep;
}
void RigidBody::SetCanSleep(bool canSleep) {
    BodyImpl& b = *Self(this);
    b.canSleep = canSleep;
    b.world->ApplyActivation(b);
}

void* RigidBody::UserData() const {
    return Self(this)->userData;
}
void RigidBody::SetUserData(void* data) {
    // As for a collider's user data, the watcher is told before the write and only if the pointer
    // differs.
    if (data != Self(this)->userData) Self(this)->world->SceneryWillChange(*Self(this));
    Self(this)->userData = data;
}

std::span<PhysicsCollider* const> RigidBody::Colliders() const {
    // A view of the body's own list, not a copy: AddCollider and RemoveCollider make it invalid,
    // so do not call them while looping over it.
    return Self(this)->colliders;
}

}  // namespace engine
