/*
 * Runs a Bullet world in fixed steps and turns its contact manifolds into begin and end events.
 * Each body has one rigid body whose shape holds its core colliders, while colliders that need
 * their own collision object become parts, which are moved along with the body. A step refreshes
 * filters and per-step limits, lets Bullet simulate, corrects spin and poses, then compares the
 * manifolds with the pairs remembered from earlier steps. Events gathered this way stay in one
 * list until the next step, and a callback may destroy bodies while that list is being delivered.
 * Bodies, joints and vehicles point at each other, so they must be unlinked before one of them
 * goes away.
 */
#include "engine/physics/physics_world.h"

#include "engine/core/log.h"
#include "engine/physics/physics_internal.h"

#include <algorithm>
#include <cmath>

namespace engine {

using namespace physics_internal;

namespace {

// A new pair begins only when its closest points are this close (m); it then lasts while
// Bullet keeps any contact point, which it drops beyond its breaking threshold (2 cm). The
// gap keeps resting bodies from flickering between begin and end.
constexpr float kTouchDistance = 0.001f;

// A trigger has a collision object of its own, so its tag names a part; a tag without a part
// stands for the body's core shape and is never a trigger.
bool IsTriggerObject(const ObjectTag* tag) {
    return tag && tag->part && tag->part->desc.isTrigger;
}

// Velocity of a point on the body, v + w x r. Dynamic bodies use the values PreStep saved, because
// by now the solver has changed the live ones. For example, spin (0, 0, 2) with r = (1, 0, 0) adds
// (0, 2, 0). No body counts as standing still.
btVector3 PreStepVelocityAt(const BodyImpl* body, const btVector3& point) {
    if (!body) return btVector3(0, 0, 0);
    const btRigidBody& rb = *body->rb;
    btVector3 r = point - rb.getCenterOfMassPosition();
    switch (body->type) {
        case BodyType::Dynamic:
            return body->preLinear + body->preAngular.cross(r);
        case BodyType::Kinematic:
            return rb.getLinearVelocity() + rb.getAngularVelocity().cross(r);
        case BodyType::Static:
            break;
    }
    return btVector3(0, 0, 0);
}

}  // namespace

namespace physics_internal {

// Runs dt as equal substeps: dt 0.02 with 2 substeps gives h = 0.01. Gravity and user forces are
// applied once, act through all substeps, and are cleared only after the last.
void SteppedWorld::StepFixed(btScalar dt, int substeps) {
    // The same sequence as Bullet's own fixed stepping, without its time accumulator.
    btScalar h = dt / btScalar(substeps);
    // Takes the whole dt, not h: Bullet divides a kinematic body's movement since the last step by
    // this time to get its velocity.
    saveKinematicState(dt);
    applyGravity();
    for (int i = 0; i < substeps; ++i) internalSingleStepSimulation(h);
    synchronizeMotionStates();
    clearForces();
}

// Both sides must accept each other's layer. After that the body types decide whether Bullet makes
// a pair at all; a pair refused here yields neither contacts nor events.
bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0) return false;
    if ((p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0) return false;
    auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    auto* t0 = static_cast<const ObjectTag*>(o0->getUserPointer());
    auto* t1 = static_cast<const ObjectTag*>(o1->getUserPointer());
    // Objects without a tag are filtered by their layers alone.
    if (!t0 || !t1) return true;
    // The core shape and the parts of one body overlap freely and must not collide with each
    // other.
    if (t0->body == t1->body) return false;
    BodyType a = t0->body->type, b = t1->body->type;
    if (a == BodyType::Dynamic || b == BodyType::Dynamic) return true;
    // Kinematic and static solids never touch; triggers still see kinematic bodies.
    bool trigger = IsTriggerObject(t0) || IsTriggerObject(t1);
    // Two static bodies never pair, even when one is a trigger; a kinematic body and a static
    // trigger do.
    return trigger && (a != BodyType::Static || b != BodyType::Static);
}

// Decides whether a query may report this object. Untagged objects, the ignored body and disabled
// bodies are refused before layers and triggers are looked at.
bool QueryRules::Accept(const btCollisionObject* object) const {
    auto* tag = static_cast<const ObjectTag*>(object->getUserPointer());
    if (!tag || !tag->body) return false;
    const BodyImpl* body = tag->body;
    if (body == ignore || !body->enabled) return false;
    if ((mask & LayerBit(body->layer)) == 0) return false;
    if (collidingOnly && !body->detectCollisions) return false;
    if (tag->part) return triggers || !tag->part->desc.isTrigger;
    // Without core colliders the rigid body carries only the placeholder shape, which queries must
    // not hit.
    return !body->core.empty();
}

// Finds the collider behind a hit. A part names it directly; otherwise the shape's user pointer is
// tried, then the child index, then the first core collider. The index works because RebuildShape
// adds compound children in the order of core. A lone shape reported with index -1 ends at
// core[0].
PhysicsCollider* ColliderOf(const ObjectTag& tag, int childIndex, const btCollisionShape* shape) {
    if (tag.part) return tag.part;
    const auto& core = tag.body->core;
    if (core.empty()) return nullptr;
    if (shape && shape->getUserPointer()) {
        for (ColliderImpl* c : core)
            if (c == shape->getUserPointer()) return c;
    }
    if (childIndex >= 0 && childIndex < int(core.size())) return core[childIndex];
    return core[0];
}

}  // namespace physics_internal

// ---------------------------------------------------------------------------------------------
// World membership

PhysicsWorld::Impl::Impl(PhysicsWorld* o) : owner(o) {
    // Has to be in place before the first body is added, since Bullet asks the filter as
    // overlapping pairs are created.
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
    world.getSolverInfo().m_numIterations = 10;
    // Records the current layer version so that the first PreStep does not re-add every body for
    // nothing.
    appliedLayers = layers.Version();
    // Room for a busy step's contact and trigger events, so that play does not grow it.
    events.reserve(64);
}

PhysicsWorld::Impl::~Impl() {
    // A world going away tells no watcher: whoever set the hook may be gone already.
    sceneryHook = nullptr;
    watchedLayers = 0;
    // Vehicles and constraints refer to rigid bodies, so they leave the world before the bodies
    // do.
    for (auto& v : vehicles)
        if (v->vehicle) world.removeAction(v->vehicle.get());
    for (auto& j : joints)
        if (j->inWorld) world.removeConstraint(j->constraint.get());
    for (auto& b : bodies) RemoveFromWorld(*b);
}

// Puts the body and its parts into the world; does nothing for a disabled body or one already
// there. With detectCollisions off, group and mask are 0, so the pair filter refuses everything,
// yet the objects remain in the broadphase for queries.
void PhysicsWorld::Impl::AddToWorld(BodyImpl& b) {
    if (!b.enabled || b.inWorld) return;
    SceneryWillChange(b);
    int group = 0, mask = 0;
    if (b.detectCollisions) {
        group = int(LayerBit(b.layer));
        mask = int(layers.CollisionMask(b.layer));
    }
    bool coreCollides = !b.core.empty();
    // A body without core colliders is still added so that it can move, but with group and mask 0
    // its placeholder shape pairs with nothing.
    world.addRigidBody(b.rb.get(), coreCollides ? group : 0, coreCollides ? mask : 0);
    // inWorld is still false here, so this only places the parts; Bullet computes their bounds
    // when they are added below.
    SyncParts(b);
    for (auto& c : b.owned) {
        if (!c->part) continue;
        world.addCollisionObject(c->part.get(), group, mask);
        if (b.type == BodyType::Static) c->part->forceActivationState(ISLAND_SLEEPING);
    }
    b.inWorld = true;
}

// Takes the parts and the rigid body out, and may be called twice. The remembered contact pairs
// are left alone: a pair that finds no contact in the next step ends normally, while DestroyBody
// drops them without an event.
void PhysicsWorld::Impl::RemoveFromWorld(BodyImpl& b) {
    if (!b.inWorld) return;
    SceneryWillChange(b);
    for (auto& c : b.owned)
        if (c->part) world.removeCollisionObject(c->part.get());
    world.removeRigidBody(b.rb.get());
    b.inWorld = false;
}

// Bullet fixes group and mask when an object is added, so a changed filter means taking the body
// out and adding it again. A body outside the world picks up the new filter when it is next added.
void PhysicsWorld::Impl::Refilter(BodyImpl& b) {
    if (!b.inWorld) return;
    RemoveFromWorld(b);
    AddToWorld(b);
}

// Moves the parts to the body's current pose, as Bullet does not know they belong to it. Bounds
// are refreshed only in the world, since outside it a part has no broadphase entry.
void PhysicsWorld::Impl::SyncParts(BodyImpl& b) {
    SceneryBeforeSyncParts(b);
    const btTransform& t = b.rb->getWorldTransform();
    for (auto& c : b.owned) {
        if (!c->part) continue;
        c->part->setWorldTransform(t * c->Local());
        if (b.inWorld) world.updateSingleAabb(c->part.get());
    }
}

// Sorts the colliders into core and parts again and builds the matching Bullet shape. The body
// must be out of the world: parts are created and destroyed here without adding them to it or
// removing them from it.
void PhysicsWorld::Impl::RebuildShape(BodyImpl& b) {
    b.core.clear();
    for (auto& c : b.owned)
        if (!c->OwnObject()) b.core.push_back(c.get());
    btCollisionShape* shape = &placeholder;
    std::unique_ptr<btCompoundShape> compound;
    // A single collider without offset or rotation is used directly, which saves the compound
    // layer. Otherwise a compound carries the offsets, with a bounding tree only above 8 children:
    // 8 go without, 9 get one.
    if (b.core.size() == 1 && b.core[0]->desc.center == glm::vec3(0.0f) &&
        b.core[0]->desc.rotation == glm::quat(1.0f, 0.0f, 0.0f, 0.0f)) {
        shape = b.core[0]->shape.get();
    } else if (!b.core.empty()) {
        compound = std::make_unique<btCompoundShape>(b.core.size() > 8, int(b.core.size()));
        for (ColliderImpl* c : b.core) compound->addChildShape(c->Local(), c->shape.get());
        shape = compound.get();
    }
    // The rigid body holds a plain pointer to its shape, so it must get the new one before the
    // assignment below frees the old compound.
    b.rb->setCollisionShape(shape);
    b.compound = std::move(compound);

    for (auto& c : b.owned) {
        if (c->OwnObject() && !c->part) {
            c->part = std::make_unique<btCollisionObject>();
            c->part->setCollisionShape(c->shape.get());
            c->part->setUserPointer(&c->tag);
        } else if (!c->OwnObject()) {
            c->part.reset();
        }
        if (c->part) {
            int flags = c->part->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT |
                                                         btCollisionObject::CF_KINEMATIC_OBJECT |
                                                         btCollisionObject::CF_NO_CONTACT_RESPONSE);
            // Parts of dynamic bodies are flagged kinematic too: SyncParts places them and the
            // solver must not move them.
            flags |= b.type == BodyType::Static ? btCollisionObject::CF_STATIC_OBJECT
                                                : btCollisionObject::CF_KINEMATIC_OBJECT;
            if (c->desc.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            c->part->setCollisionFlags(flags);
            c->part->setFriction(b.friction);
            c->part->setRestitution(b.restitution);
            c->part->forceActivationState(b.type == BodyType::Static ? ISLAND_SLEEPING
                                                                     : DISABLE_DEACTIVATION);
        }
    }
}

// Carries the body's settings over to Bullet. It reads the collision shape for inertia and bounds,
// so RebuildShape must have run first when colliders changed.
void PhysicsWorld::Impl::ApplyMassAndFlags(BodyImpl& b) {
    btRigidBody& rb = *b.rb;
    if (b.type == BodyType::Dynamic) {
        btVector3 inertia(0, 0, 0);
        if (b.core.empty()) {
            // With no core shape to measure, a substitute inertia lets the body still turn under
            // torque; Bullet treats zero inertia as no rotation at all. At 10 kg this gives 0.4 *
            // 10 * 0.25 = 1 kg m^2.
            float i = 0.4f * b.mass * 0.25f;  // a solid ball of 0.5 m radius
            inertia = btVector3(i, i, i);
        } else {
            rb.getCollisionShape()->calculateLocalInertia(b.mass, inertia);
        }
        rb.setMassProps(b.mass, inertia);
    } else {
        rb.setMassProps(0.0f, btVector3(0, 0, 0));
    }
    // Comes after setMassProps, which marks any zero-mass body as static; a kinematic body needs
    // that flag cleared again.
    int flags = rb.getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (b.type == BodyType::Static) flags |= btCollisionObject::CF_STATIC_OBJECT;
    if (b.type == BodyType::Kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rb.setCollisionFlags(flags);
    rb.updateInertiaTensor();
    // Bullet scales velocity by (1 - damping)^t, so this choice yields exp(-drag t) whatever the
    // step length. Drag 1 gives damping 0.632, and after half a second 0.368^0.5 = 0.607 of the
    // speed is left.
    rb.setDamping(1.0f - std::exp(-b.drag), 1.0f - std::exp(-b.angularDrag));
    rb.setFriction(b.friction);
    rb.setRestitution(b.restitution);
    if (b.type == BodyType::Dynamic && b.useGravity) {
        rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(world.getGravity());
    } else {
        // The flag keeps Bullet from handing world gravity to this body later, when it is added or
        // when the world's gravity changes.
        rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(btVector3(0, 0, 0));
    }
    if (b.ccd && b.type == BodyType::Dynamic && !b.core.empty()) {
        btVector3 lo, hi;
        rb.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 ext = hi - lo;
        // The smallest extent decides when a body could skip through something in one substep. At
        // 0.2 m, swept tests start above 0.1 m of motion, with a sphere of 0.05 m radius. A
        // threshold of 0 turns them off.
        float minExtent = std::min({ext.x(), ext.y(), ext.z()});
        rb.setCcdMotionThreshold(minExtent * 0.5f);
        rb.setCcdSweptSphereRadius(minExtent * 0.25f);
    } else {
        rb.setCcdMotionThreshold(0.0f);
        rb.setCcdSweptSphereRadius(0.0f);
    }
}

// Chooses whether Bullet may put the body to sleep. Forcing the state is needed because the
// ordinary setter does not leave DISABLE_DEACTIVATION. A chassis with an unparked vehicle has to
// stay awake.
void PhysicsWorld::Impl::ApplyActivation(BodyImpl& b) {
    btRigidBody& rb = *b.rb;
    if (b.type == BodyType::Kinematic ||
        (b.type == BodyType::Dynamic && (!b.canSleep || Carries(b)))) {
        rb.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        rb.forceActivationState(ACTIVE_TAG);
        rb.setDeactivationTime(0.0f);
    }
}

// Unlinks the joint from both bodies and frees its constraint, but the JointImpl itself remains,
// marked broken. Clearing inWorld makes PreStep and CollectJointBreaks skip it, so they never
// touch the freed constraint. It edits the bodies' joint lists, so a caller looping over such a
// list needs a copy.
void PhysicsWorld::Impl::DetachJoint(JointImpl& j) {
    if (j.inWorld) world.removeConstraint(j.constraint.get());
    j.inWorld = false;
    for (BodyImpl* body : {j.a, j.b}) {
        if (!body) continue;
        auto& list = body->joints;
        list.erase(std::remove(list.begin(), list.end(), &j), list.end());
    }
    j.a = nullptr;
    j.b = nullptr;
    j.broken = true;
    j.constraint.reset();
}

bool PhysicsWorld::Impl::Carries(const BodyImpl& b) {
    for (const VehicleImpl* v : b.vehicles)
        if (!v->parked) return true;
    return false;
}

void PhysicsWorld::Impl::ParkVehicle(VehicleImpl& v) {
    if (v.parked || !v.vehicle) return;
    world.removeAction(v.vehicle.get());
    // Set before ApplyActivation, which asks Carries; otherwise this vehicle would still keep the
    // chassis awake.
    v.parked = true;
    if (v.chassis) ApplyActivation(*v.chassis);
}

// Removes the action before freeing it, then leaves the chassis' list before ApplyActivation, so
// that the vehicle no longer counts as carried. The VehicleImpl stays, and stepping skips it
// because its vehicle is null.
void PhysicsWorld::Impl::DetachVehicle(VehicleImpl& v) {
    if (v.vehicle) world.removeAction(v.vehicle.get());
    v.vehicle.reset();
    if (v.chassis) {
        auto& list = v.chassis->vehicles;
        list.erase(std::remove(list.begin(), list.end(), &v), list.end());
        ApplyActivation(*v.chassis);
    }
    v.chassis = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Stepping and events

void PhysicsWorld::Impl::PreStep(float dt, int substeps) {
    // Collision masks are copied into Bullet when a body is added, so a change in the layer table
    // reaches existing bodies only by adding them again.
    if (layers.Version() != appliedLayers) {
        for (auto& b : bodies) Refilter(*b);
        appliedLayers = layers.Version();
    }
    for (auto& bp : bodies) {
        BodyImpl& b = *bp;
        if (!b.inWorld) continue;
        btRigidBody& rb = *b.rb;
        if (b.type == BodyType::Dynamic) {
            btVector3 w = rb.getAngularVelocity();
            float speed = w.length();
            // Clamped before the velocities are saved, so events report the speed the step really
            // started with. With a limit of 7, a spin of 14 is scaled by 0.5 and keeps its axis.
            if (speed > b.maxAngularSpeed) rb.setAngularVelocity(w * (b.maxAngularSpeed / speed));
            b.preLinear = rb.getLinearVelocity();
            b.preAngular = rb.getAngularVelocity();
        }
        // The sizes differ exactly when some collider has its own object, so bodies with only core
        // colliders skip this work.
        if (b.type != BodyType::Static && b.owned.size() != b.core.size()) SyncParts(b);
    }
    float h = dt / float(substeps);
    for (auto& j : joints) {
        if (!j->inWorld) continue;
        // Bullet compares the impulse of one substep with the threshold, so the force limit is
        // multiplied by h: 600 N at h = 0.01 breaks above 6 N s.
        j->constraint->setBreakingImpulseThreshold(std::isfinite(j->breakForce) ? j->breakForce * h
                                                                                : SIMD_INFINITY);
    }
    for (auto& v : vehicles) {
        if (!v->vehicle || v->parked) continue;
        for (int i = 0; i < int(v->wheels.size()); ++i) {
            bool on = v->wheelEnabled[i] != 0;
            float r = v->wheels[i].radius;
            // Torque over radius gives the force at the tyre: 350 N m on a 0.35 m wheel is 1000 N.
            // Bullet keeps the last value set, so a disabled wheel must be given 0 explicitly.
            v->vehicle->applyEngineForce(on ? v->motorTorque[i] / r : 0.0f, i);
            // Bullet's brake is the most impulse a wheel may take per step to stop rolling.
            v->vehicle->setBrake(on ? v->brakeTorque[i] / r * h : 0.0f, i);
        }
    }
}

void PhysicsWorld::Impl::PostStep() {
    for (auto& bp : bodies) {
        BodyImpl& b = *bp;
        if (!b.inWorld || b.type == BodyType::Static) continue;
        if (b.type == BodyType::Dynamic) {
            // The solver may have raised the spin during the step, so the limit is enforced again
            // on the result.
            btVector3 w = b.rb->getAngularVelocity();
            float speed = w.length();
            if (speed > b.maxAngularSpeed)
                b.rb->setAngularVelocity(w * (b.maxAngularSpeed / speed));
        }
        if (b.owned.size() != b.core.size()) SyncParts(b);
    }
    for (auto& v : vehicles) {
        if (!v->vehicle || v->parked) continue;
        for (int i = 0; i < v->vehicle->getNumWheels(); ++i) {
            // Bullet's pose update forgets the step's ground contact; keep it for readers.
            btWheelInfo::RaycastInfo contact = v->vehicle->getWheelInfo(i).m_raycastInfo;
            // Recomputes the wheel pose from the chassis' final transform, without interpolation,
            // so that drawn wheels match the body.
            v->vehicle->updateWheelTransform(i, false);
            btWheelInfo::RaycastInfo& now = v->vehicle->getWheelInfo(i).m_raycastInfo;
            now.m_isInContact = contact.m_isInContact;
            now.m_contactPointWS = contact.m_contactPointWS;
            now.m_contactNormalWS = contact.m_contactNormalWS;
            now.m_suspensionLength = contact.m_suspensionLength;
            now.m_groundObject = contact.m_groundObject;
        }
    }
}

// Builds a sorted list of keys pointing at positions in pairs. Those positions shift whenever
// pairs is compacted, so the index is rebuilt whole rather than patched.
void PhysicsWorld::Impl::RebuildPairIndex() {
    pairIndex.clear();
    for (size_t i = 0; i < pairs.size(); ++i)
        pairIndex.push_back(PairSlot{MakePairKey(pairs[i].objA, pairs[i].objB), i});
    std::sort(pairIndex.begin(), pairIndex.end(),
              [](const PairSlot& x, const PairSlot& y) { return PairKeyLess(x.key, y.key); });
}

// Returns a position in pairs, or -1. Older pairs are found by binary search; those from firstNew
// on are scanned one by one. The key has to be the same for either order of the two objects, as
// Bullet may swap them.
ptrdiff_t PhysicsWorld::Impl::FindPair(const PairKey& key, size_t firstNew) const {
    auto at = std::lower_bound(
        pairIndex.begin(), pairIndex.end(), key,
        [](const PairSlot& slot, const PairKey& k) { return PairKeyLess(slot.key, k); });
    if (at != pairIndex.end() && at->key == key) return static_cast<ptrdiff_t>(at->index);
    // Pairs begun in this step are not indexed yet; there are few of them.
    for (size_t i = firstNew; i < pairs.size(); ++i)
        if (MakePairKey(pairs[i].objA, pairs[i].objB) == key) return static_cast<ptrdiff_t>(i);
    return -1;
}

// Compares this step's manifolds with the remembered pairs. Each pair starts as unseen; manifolds
// mark it seen or create it, and whatever stays unseen has ended.
void PhysicsWorld::Impl::CollectPairs() {
    for (PairState& p : pairs) {
        p.seen = false;
        p.impulse = 0.0f;
    }
    size_t firstNew = pairs.size();
    int manifolds = dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        int count = manifold->getNumContacts();
        // Bullet keeps a manifold while only the bounds overlap. Skipping an empty one leaves its
        // pair unseen, which is how a contact ends.
        if (count == 0) continue;
        const btCollisionObject* o0 = manifold->getBody0();
        const btCollisionObject* o1 = manifold->getBody1();
        auto* t0 = static_cast<const ObjectTag*>(o0->getUserPointer());
        auto* t1 = static_cast<const ObjectTag*>(o1->getUserPointer());
        if (!t0 || !t1) continue;

        // Impulses are summed over the points, while the closest or deepest point stands for the
        // manifold in the event.
        int closest = 0;
        float impulse = 0.0f;
        for (int i = 0; i < count; ++i) {
            const btManifoldPoint& pt = manifold->getContactPoint(i);
            impulse += pt.getAppliedImpulse();
            if (pt.getDistance() < manifold->getContactPoint(closest).getDistance()) closest = i;
        }
        const btManifoldPoint& pt = manifold->getContactPoint(closest);

        ptrdiff_t found = FindPair(MakePairKey(o0, o1), firstNew);
        PairState* state = nullptr;
        if (found >= 0) {
            state = &pairs[static_cast<size_t>(found)];
        } else {
            // Only new pairs must pass this gap: at 5 mm a known pair goes on, but an unknown one
            // does not begin.
            if (pt.getDistance() > kTouchDistance) continue;
            PairState fresh;
            fresh.trigger = IsTriggerObject(t0) || IsTriggerObject(t1);
            // Puts the trigger on side A. If both are triggers, Bullet's order is kept.
            bool swap = fresh.trigger && !IsTriggerObject(t0);
            fresh.objA = swap ? o1 : o0;
            fresh.objB = swap ? o0 : o1;
            const ObjectTag* ta = swap ? t1 : t0;
            const ObjectTag* tb = swap ? t0 : t1;
            int ia = swap ? pt.m_index1 : pt.m_index0;
            int ib = swap ? pt.m_index0 : pt.m_index1;
            fresh.last.bodyA = ta->body;
            fresh.last.bodyB = tb->body;
            // The colliders are looked up once, at the start of the pair; later steps refresh only
            // the point and the normal.
            fresh.last.colliderA = ColliderOf(*ta, ia, nullptr);
            fresh.last.colliderB = ColliderOf(*tb, ib, nullptr);
            pairs.push_back(fresh);
            // Valid only until the next push_back, which may move the whole vector, so it is not
            // kept past this manifold.
            state = &pairs.back();
        }
        state->seen = true;
        // Compound shapes can give one pair several manifolds, so their impulses add up.
        state->impulse += impulse;
        // Bullet's normal points from its second object to its first. When the pair stores them
        // the other way round the sign is turned: (0, 1, 0) becomes (0, -1, 0), which again points
        // from B towards A.
        bool flipped = state->objA != o0;
        btVector3 point = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f;
        btVector3 normal = flipped ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
        state->last.point = ToGlm(point);
        state->last.normal = ToGlm(normal);
    }

    // Begins, in the order Bullet reported them.
    for (size_t i = firstNew; i < pairs.size(); ++i) {
        PairState& p = pairs[i];
        ContactEvent e = p.last;
        e.type = p.trigger ? ContactEventType::TriggerBegin : ContactEventType::ContactBegin;
        auto* a = static_cast<const BodyImpl*>(e.bodyA);
        auto* b = static_cast<const BodyImpl*>(e.bodyB);
        btVector3 point = ToBt(e.point);
        // Uses velocities from before the step, since the solver has already removed the approach
        // speed. A falling at 5 m/s onto a static B gives (0, -5, 0).
        e.relativeVelocity = ToGlm(PreStepVelocityAt(a, point) - PreStepVelocityAt(b, point));
        e.impulse = p.trigger ? 0.0f : p.impulse;
        events.push_back(e);
    }
    // Ends, in the order the pairs began.
    size_t kept = 0;
    // Pairs that are still seen move down over the ended ones, which keeps their order. An ended
    // pair reports the last point and normal it had.
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (!pairs[i].seen) {
            ContactEvent e = pairs[i].last;
            e.type = pairs[i].trigger ? ContactEventType::TriggerEnd : ContactEventType::ContactEnd;
            e.relativeVelocity = glm::vec3(0.0f);
            e.impulse = 0.0f;
            events.push_back(e);
            continue;
        }
        if (kept != i) pairs[kept] = pairs[i];
        ++kept;
    }
    // Must be worked out before the resize, which changes pairs.size(). Scenes whose contacts stay
    // the same skip the sort.
    const bool changed = firstNew != pairs.size() || kept != pairs.size();
    pairs.resize(kept);
    if (changed) RebuildPairIndex();
}

// Bullet disables a constraint whose impulse passes its threshold, so a disabled constraint still
// in the world is taken as broken. Unlike DetachJoint, this keeps the constraint object and the
// links to the bodies.
void PhysicsWorld::Impl::CollectJointBreaks() {
    for (auto& j : joints) {
        if (!j->inWorld || j->constraint->isEnabled()) continue;
        world.removeConstraint(j->constraint.get());
        j->inWorld = false;
        j->broken = true;
        ContactEvent e;
        e.type = ContactEventType::JointBreak;
        e.joint = j.get();
        e.bodyA = j->a;
        e.bodyB = j->b;
        events.push_back(e);
    }
}

// Hands out the events one by one. The callback may destroy things, so DropEventsOf only flags
// entries meanwhile, and positions in the list hold still. Without a callback the events just wait
// to be read through Events().
void PhysicsWorld::Impl::Deliver() {
    if (!callback || events.empty()) return;
    EventCallback cb = callback;  // the callback may replace itself
    eventDropped.assign(events.size(), 0);
    delivering = true;
    for (size_t i = 0; i < events.size(); ++i) {
        if (eventDropped[i]) continue;
        ContactEvent e = events[i];
        cb(e);
    }
    delivering = false;
    // Removes the flagged entries afterwards, so that Events() does not keep pointers to destroyed
    // objects.
    size_t kept = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        if (eventDropped[i]) continue;
        events[kept++] = events[i];
    }
    events.resize(kept);
    eventDropped.clear();
}

// Forgets pairs without sending end events. Given a body, all its pairs go. Given a collider, the
// pairs of its own object go, while pairs of the core shape belong to the whole body and only lose
// their pointer to the collider.
void PhysicsWorld::Impl::DropPairsOf(const BodyImpl* body, const PhysicsCollider* collider) {
    const btCollisionObject* part = nullptr;
    if (collider) part = static_cast<const ColliderImpl*>(collider)->part.get();
    size_t kept = 0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        PairState& p = pairs[i];
        bool drop = body && (p.last.bodyA == body || p.last.bodyB == body);
        if (collider) {
            if (part && (p.objA == part || p.objB == part)) drop = true;
            if (p.last.colliderA == collider) p.last.colliderA = nullptr;
            if (p.last.colliderB == collider) p.last.colliderB = nullptr;
        }
        if (drop) continue;
        if (kept != i) pairs[kept] = pairs[i];
        ++kept;
    }
    if (kept != pairs.size()) {
        pairs.resize(kept);
        RebuildPairIndex();
    }
}

// Removes events that mention any of the given objects; a null argument matches nothing. During
// delivery they are flagged instead of erased, because Deliver is walking the list by index.
void PhysicsWorld::Impl::DropEventsOf(const RigidBody* body, const PhysicsCollider* collider,
                                      const Joint* joint) {
    auto matches = [&](const ContactEvent& e) {
        if (body && (e.bodyA == body || e.bodyB == body)) return true;
        if (collider && (e.colliderA == collider || e.colliderB == collider)) return true;
        return joint && e.joint == joint;
    };
    if (delivering) {
        for (size_t i = 0; i < events.size(); ++i)
            if (matches(events[i])) eventDropped[i] = 1;
        return;
    }
    events.erase(std::remove_if(events.begin(), events.end(), matches), events.end());
}

bool PhysicsWorld::Impl::TriggersFor(const QueryFilter& filter) const {
    switch (filter.triggers) {
        case TriggerRule::Ignore:
            return false;
        case TriggerRule::Include:
            return true;
        case TriggerRule::UseWorldDefault:
            break;
    }
    return queriesHitTriggers;
}

QueryRules PhysicsWorld::Impl::RulesFor(const QueryFilter& filter) const {
    QueryRules rules;
    rules.mask = filter.layerMask;
    rules.triggers = TriggersFor(filter);
    rules.ignore = static_cast<const BodyImpl*>(filter.ignoreBody);
    return rules;
}

// ---------------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld() : _impl(std::make_unique<Impl>(this)) {}
// Defined here because unique_ptr can delete Impl only where its full type is known.
PhysicsWorld::~PhysicsWorld() = default;

PhysicsLayers& PhysicsWorld::Layers() {
    return _impl->layers;
}
const PhysicsLayers& PhysicsWorld::Layers() const {
    return _impl->layers;
}

glm::vec3 PhysicsWorld::Gravity() const {
    return ToGlm(_impl->world.getGravity());
}
void PhysicsWorld::SetGravity(glm::vec3 gravity) {
    // Bullet hands the new gravity to every dynamic body without its own.
    _impl->world.setGravity(ToBt(gravity));
}

bool PhysicsWorld::QueriesHitTriggers() const {
    return _impl->queriesHitTriggers;
}
void PhysicsWorld::SetQueriesHitTriggers(bool hit) {
    // The default decides which colliders queries may see, so a change is announced for all layers
    // before it takes effect.
    if (hit != _impl->queriesHitTriggers) _impl->SceneryWillChange(kAllLayers);
    _impl->queriesHitTriggers = hit;
}

int PhysicsWorld::SolverIterations() const {
    return _impl->world.getSolverInfo().m_numIterations;
}
void PhysicsWorld::SetSolverIterations(int iterations) {
    if (iterations < 1 || iterations > 100) {
        Log::Error("PhysicsWorld: solver iterations {} outside 1..100", iterations);
        return;
    }
    _impl->world.getSolverInfo().m_numIterations = iterations;
}

// The order matters: poses are corrected before pairs are read, and joint breaks follow the
// contact events in the list. The stepping flag covers only Bullet's own run, so bodies may be
// destroyed from the event callback, though a nested Step is refused.
void PhysicsWorld::Step(float dt, int substeps) {
    Impl& w = *_impl;
    if (w.stepping || w.delivering) {
        Log::Error("PhysicsWorld::Step called from inside a step or an event callback; ignored");
        return;
    }
    // Written as !(dt > 0) so that NaN is rejected too; infinity passes that test and needs
    // isfinite.
    if (!(dt > 0.0f) || !std::isfinite(dt) || substeps < 1) {
        Log::Error("PhysicsWorld::Step: dt {} must be > 0 and substeps {} >= 1", dt, substeps);
        return;
    }
    w.SceneryBeforeStep();
    w.events.clear();
    w.PreStep(dt, substeps);
    w.stepping = true;
    w.world.StepFixed(dt, substeps);
    w.stepping = false;
    w.lastStepDt = dt;
    w.PostStep();
    w.CollectPairs();
    w.CollectJointBreaks();
    w.Deliver();
}

bool PhysicsWorld::IsStepping() const {
    return _impl->stepping;
}

// A callback set from inside a callback takes effect at the next delivery, since Deliver calls its
// own copy.
void PhysicsWorld::SetEventCallback(EventCallback callback) {
    _impl->callback = std::move(callback);
}

// A view of the internal list, not a copy: the next Step clears it, and destroying a body removes
// entries from it.
std::span<const ContactEvent> PhysicsWorld::Events() const {
    return _impl->events;
}

void PhysicsWorld::SetLayerTrees(LayerMask layers) {
    if (layers != _impl->broadphase.treeLayers) _impl->SceneryWillChange(kAllLayers);
    _impl->broadphase.treeLayers = layers;
}

LayerMask PhysicsWorld::LayerTrees() const {
    return _impl->broadphase.treeLayers;
}

// Parked bodies stay in the list but are not counted.
int PhysicsWorld::BodyCount() const {
    return int(_impl->bodies.size()) - _impl->parkedBodies;
}

void PhysicsWorld::DestroyBody(RigidBody* body) {
    if (!body) return;
    Impl& w = *_impl;
    auto* b = static_cast<BodyImpl*>(body);
    if (b->world != &w) {
        Log::Error("PhysicsWorld::DestroyBody: the body belongs to another world");
        return;
    }
    if (w.stepping) {
        Log::Error("PhysicsWorld::DestroyBody called during a step; ignored");
        return;
    }
    // Loops over copies, because detaching erases entries from the body's own lists.
    for (JointImpl* j : std::vector<JointImpl*>(b->joints)) w.DetachJoint(*j);
    for (VehicleImpl* v : std::vector<VehicleImpl*>(b->vehicles)) w.DetachVehicle(*v);
    w.DropPairsOf(b, nullptr);
    // Pairs and events are dropped before the body goes, so that no later event or reader of
    // Events() sees its pointer.
    w.DropEventsOf(b, nullptr, nullptr);
    w.RemoveFromWorld(*b);
    if (b->parked) --w.parkedBodies;
    // Swaps with the last body to remove in constant time, so the order of bodies is not kept.
    // Destroying A in A, B, C leaves C, B, and C's index must become 0 for its own removal to work
    // later.
    size_t i = b->index;
    if (i + 1 != w.bodies.size()) {
        std::swap(w.bodies[i], w.bodies.back());
        w.bodies[i]->index = i;
    }
    w.bodies.pop_back();
}

}  // namespace engine
