/*
 * Mirrors colliders, rigidbodies and joints into a PhysicsWorld, steps it, writes poses back,
 * delivers contact callbacks and answers ray, sphere and overlap queries. Components are queued,
 * and Flush makes them real in the order bodies, colliders, joints, as each kind may need the one
 * before it. FixedStep syncs transforms in, steps, pulls poses out and turns the world's events
 * into PendingEvents, which PostFixedStep later hands to the behaviours. A component that is
 * switched off can leave its physics object parked, and binding tries to restore that before
 * making a new one. User data on a collider handle leads back to its component, and queries and
 * events depend on it.
 */
#include "engine/world/physics_system.h"

#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/world/collider.h"
#include "engine/world/joints.h"
#include "engine/world/rigidbody.h"
#include "engine/world/vehicle_body.h"
#include "engine/world/world_internal.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <utility>

namespace engine {

namespace {

// Keeps the order of the remaining items, and leaves the list unchanged when the item is not in
// it.
template <class T>
void Erase(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Counts ancestors: a root gives 0, its grandchild 2. PullPoses sorts by this to write parents
// before children.
int Depth(const Transform& t) {
    int depth = 0;
    for (const Transform* p = t.Parent(); p; p = p->Parent()) ++depth;
    return depth;
}

// An out-of-range layer becomes layer 0, not the nearest valid one: 40 and -1 both give 0 when
// there are 32 layers.
int ClampLayer(int layer) {
    return layer >= 0 && layer < kLayerCount ? layer : 0;
}

QueryFilter MakeFilter(LayerMask mask, QueryTriggerInteraction triggers) {
    QueryFilter f;
    f.layerMask = mask;
    switch (triggers) {
        case QueryTriggerInteraction::UseGlobal:
            f.triggers = TriggerRule::UseWorldDefault;
            break;
        case QueryTriggerInteraction::Ignore:
            f.triggers = TriggerRule::Ignore;
            break;
        case QueryTriggerInteraction::Collide:
            f.triggers = TriggerRule::Include;
            break;
    }
    return f;
}

// Null for a null handle and for one whose user data was cleared when it was parked; callers take
// null as "no component".
Collider* ComponentOf(const PhysicsCollider* handle) {
    return handle ? static_cast<Collider*>(handle->UserData()) : nullptr;
}

// What a component kept parked while it was off comes back as, when `desc` still fits it;
// otherwise the kept one goes and a new one is made. Takes the kept one from `parked`.
RigidBody* RestoreOrCreate(PhysicsWorld& world, RigidBody*& parked, const BodyDesc& desc) {
    // The exchange empties the caller's slot first, so whether the kept body is restored or
    // destroyed, the slot does not go on pointing at it.
    if (RigidBody* kept = std::exchange(parked, nullptr)) {
        if (world.RestoreBody(kept, desc)) return kept;
        world.DestroyBody(kept);
    }
    return world.CreateBody(desc);
}
Joint* RestoreOrCreate(PhysicsWorld& world, Joint*& parked, const JointDesc& desc) {
    if (Joint* kept = std::exchange(parked, nullptr)) {
        if (world.RestoreJoint(kept, desc)) return kept;
        world.DestroyJoint(kept);
    }
    return world.CreateJoint(desc);
}

}  // namespace

// One contact or trigger event, copied out of the world to last until PostFixedStep. It holds Refs
// because earlier callbacks may destroy what it names. The rigidbodies are those attached when the
// event was translated, so it still knows them if a collider is unbound before delivery.
struct PhysicsSystem::PendingEvent {
    ContactEventType type = ContactEventType::ContactBegin;
    Ref<Collider> a, b;
    Ref<Rigidbody> rbA, rbB;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};  // from B towards A
    glm::vec3 relativeVelocity{0.0f};
    float impulse = 0.0f;
};

SceneObject& Collision::GetSceneObject() const {
    return transform->GetSceneObject();
}

PhysicsSystem::PhysicsSystem(Engine& engine)
    : _engine(engine), _world(std::make_unique<PhysicsWorld>()) {
    _world->Layers().Register("EnemyRagdoll");
    // Room for a crowded station's ragdoll colliders in reach of one sphere, so that the
    // search does not grow the list during play.
    _overlapScratch.reserve(256);
    _rayScratch.reserve(64);
    // Both this list and _delivering get room, because PostFixedStep swaps the two.
    _events.reserve(64);
    _delivering.reserve(64);
    // Cones of sight keep rays for later until the scenery changes (FieldOfView).
    _sceneryCalls.reserve(64);
    _sceneryDue.reserve(64);
    // Starts out watching no layers; WatchSceneryCalls sets the real mask once somebody asks for a
    // call.
    _world->WatchScenery(0, [this](LayerMask changing) { RunSceneryCalls(changing); });
    // Sight rays against the scenery ("Default") walk a tree of the scenery alone; ragdoll
    // bodies move every step, and a tree of them costs the step more than it saves the rays.
    _world->SetLayerTrees(LayerBit(0));
}

PhysicsSystem::~PhysicsSystem() = default;

PhysicsSystem& PhysicsSystem::Of(Engine& engine) {
    if (PhysicsSystem* s = engine.GetSystem<PhysicsSystem>()) return *s;
    return engine.AddSystem<PhysicsSystem>(engine);
}

// Queues ---------------------------------------------------------------------------------------

void PhysicsSystem::Queue(Collider* c) {
    // Keeps a component on the list once however often it is queued. Flush clears the flag before
    // it binds, so binding may queue the component again.
    if (c->_queued) return;
    c->_queued = true;
    _dueColliders.emplace_back(c);
}

void PhysicsSystem::Queue(Rigidbody* rb) {
    if (rb->_queued) return;
    rb->_queued = true;
    _dueBodies.emplace_back(rb);
}

void PhysicsSystem::QueueJoint(JointComponent* j) {
    // Set even when the joint is already waiting, because Flush looks at this flag and not at
    // whether the waiting list is empty.
    _jointsDue = true;
    if (j->_waiting) return;
    j->_waiting = true;
    _waitingJoints.emplace_back(j);
}

void PhysicsSystem::Flush() {
    // A nested call returns at once; whatever was queued for it is picked up by a later round of
    // the outer loop.
    if (_flushing) return;
    _flushing = true;
    // Work can reappear while it is being done: a failed body queues its colliders again, and
    // attaching those tries the body once more. The limit ends such a cycle, and what is left
    // stays queued for the next Flush.
    for (int round = 0; round < 8; ++round) {
        if (_dueBodies.empty() && _dueColliders.empty() && !_jointsDue) break;
        // The lists swap with kept ones, so that neither loses its room.
        std::vector<Ref<Rigidbody>>& bodies = _flushBodies;
        // Anything queued while this loop runs lands in _dueBodies and waits for the next round,
        // so the list being walked does not change.
        bodies.swap(_dueBodies);
        for (const auto& ref : bodies) {
            Rigidbody* rb = ref.Get();
            if (!rb) continue;
            rb->_queued = false;
            // Checked again here because the component may have been switched off since it was
            // queued, or its body already built by way of AttachCollider.
            if (rb->IsActiveAndEnabled() && !rb->_body) BuildBody(rb);
        }
        bodies.clear();
        std::vector<Ref<Collider>>& colliders = _flushColliders;
        colliders.swap(_dueColliders);
        for (const auto& ref : colliders) {
            Collider* c = ref.Get();
            if (!c) continue;
            c->_queued = false;
            if (c->IsActiveAndEnabled() && !c->_handle) AttachCollider(c);
        }
        colliders.clear();
        if (_jointsDue) {
            // Lowered before the pass. A joint that must go on waiting does not raise it again, so
            // a joint whose body is absent does not use up the remaining rounds.
            _jointsDue = false;
            std::vector<Ref<JointComponent>>& joints = _flushJoints;
            joints.swap(_waitingJoints);
            for (const auto& ref : joints) {
                JointComponent* j = ref.Get();
                if (!j) continue;
                j->_waiting = false;
                // A broken joint leaves the waiting list here and is not made again.
                if (j->IsActiveAndEnabled() && !j->_joint && !j->_broken) MakeJoint(j);
            }
            joints.clear();
        }
    }
    _flushing = false;
}

// Binding --------------------------------------------------------------------------------------

namespace {

// The collider's shape in the body's space.
bool DescribeAttached(const Collider& c, const Rigidbody& rb, ColliderDesc& out) {
    const Transform& ct = c.GetTransform();
    const Transform& bt = rb.GetTransform();
    if (!c.Describe(AbsScale(ct), out)) return false;
    const glm::quat inv = glm::inverse(bt.Rotation());
    // Goes through world space, with the scale already handed to Describe. With an unturned body
    // at (10, 0, 0), an unturned collider object at (12, 0, 0) and center (0, 1, 0), the world
    // center is (12, 1, 0) and the result (2, 1, 0).
    const glm::vec3 worldCenter = ct.Position() + ct.Rotation() * out.center;
    out.center = inv * (worldCenter - bt.Position());
    // Normalized because products of quaternions drift from unit length through rounding.
    out.rotation = glm::normalize(inv * ct.Rotation() * out.rotation);
    return true;
}

}  // namespace

// Makes the physics body from the component's settings and the enabled colliders below it that
// belong to it, then links both sides to each other. Callers make sure there is no live _body yet.
// On failure _body stays null and the colliders are queued again.
void PhysicsSystem::BuildBody(Rigidbody* rb) {
    Transform& t = rb->GetTransform();
    SceneObject& o = rb->GetSceneObject();
    BodyDesc& d = _buildDesc;
    d.type = rb->_isKinematic ? BodyType::Kinematic : BodyType::Dynamic;
    d.position = t.Position();
    d.rotation = t.Rotation();
    d.mass = rb->_mass;
    d.drag = rb->_drag;
    d.angularDrag = rb->_angularDrag;
    d.maxAngularSpeed = rb->_maxAngularVelocity;
    d.useGravity = rb->_useGravity;
    d.detectCollisions = rb->_detectCollisions;
    d.layer = ClampLayer(o.Layer());
    d.userData = rb;
    // The description is a kept member, so the previous build's entries are still in it; clearing
    // keeps their room for this one.
    d.colliders.clear();

    std::vector<Collider*>& found = _buildFound;
    std::vector<Collider*>& taken = _buildTaken;
    found.clear();
    taken.clear();
    o.GetComponentsInChildren(found);
    for (Collider* c : found) {
        // Children include colliders under a nested Rigidbody; those belong to that body and are
        // left to its own build.
        if (!c->IsActiveAndEnabled() || FindAttachedRigidbody(*c) != rb) continue;
        ColliderDesc cd;
        if (!DescribeAttached(*c, *rb, cd)) continue;
        if (cd.shape == ColliderShape::Mesh && d.type == BodyType::Dynamic) {
            Log::Error(
                "MeshCollider on \"{}\": a mesh cannot be part of the dynamic Rigidbody on "
                "\"{}\"; make the body kinematic or use other shapes",
                c->GetSceneObject().Name(), o.Name());
            // Only this collider is left out; the body is still made with the others.
            continue;
        }
        if (c->_handle) UnbindCollider(c);  // was static, or on a body further up
        // A static body kept from when the collider stood alone would otherwise linger beside its
        // new place on this body.
        DropParkedStatic(c);
        d.colliders.push_back(std::move(cd));
        taken.push_back(c);
    }
    // The body kept since the component went away comes back when its shape still fits.
    RigidBody* body = RestoreOrCreate(*_world, rb->_parked, d);
    // Nothing kept that would hold a mesh or a stale pointer until the next build.
    for (ColliderDesc& cd : d.colliders) cd.mesh.reset();
    if (!body) {
        Log::Error("Rigidbody on \"{}\": the physics body could not be made", o.Name());
        // These colliders may have been unbound from an earlier place above, so they are queued
        // again rather than left bound to nothing.
        for (Collider* c : taken) Queue(c);
        return;
    }
    rb->_body = body;
    // Relies on the body listing its colliders in the order of d.colliders, which taken follows
    // entry for entry. If the second of three found is skipped, both lists hold the first and
    // third, and index 1 means the third in each.
    for (size_t i = 0; i < taken.size(); ++i) {
        Collider* c = taken[i];
        c->_handle = body->Colliders()[i];
        c->_handle->SetUserData(c);
        c->_attached = rb;
        c->_bakedScale = AbsScale(c->GetTransform());
        rb->_colliders.push_back(c);
    }
    // UnbindBody saved these velocities, so a body that was taken out and built again carries on
    // moving. A kinematic body does not get them, and they are cleared either way so that they
    // apply to one build only.
    if (d.type == BodyType::Dynamic) {
        body->SetVelocity(rb->_pendingVelocity);
        body->SetAngularVelocity(rb->_pendingAngularVelocity);
    }
    rb->_pendingVelocity = glm::vec3(0.0f);
    rb->_pendingAngularVelocity = glm::vec3(0.0f);
    // The version and pose recorded here are what SyncTransforms and PullPoses compare against, so
    // a fresh body is not seen as moved by either.
    rb->_seenVersion = t.Version();
    rb->_writtenPosition = body->Position();
    rb->_writtenRotation = body->Rotation();
    rb->_moveQueued = false;
    rb->HoldPose();
    // The body's slot in _bodies, which lets UnbindBody remove it without a search.
    rb->_index = static_cast<int>(_bodies.size());
    rb->_depth = Depth(t);
    _bodies.push_back(rb);
    _jointsDue = true;  // joints waiting for this body
    // Done last, when the body, its colliders and its place in the list are all set.
    if (VehicleBody* vehicle = o.GetComponent<VehicleBody>()) vehicle->ChassisBuilt(body);
}

// Binds one enabled collider: to the body of its Rigidbody when it has one, otherwise to a static
// body of its own. On failure _handle stays null, and the collider is not tried again until
// something queues it.
void PhysicsSystem::AttachCollider(Collider* c) {
    Transform& t = c->GetTransform();
    SceneObject& o = c->GetSceneObject();
    if (Rigidbody* rb = FindAttachedRigidbody(*c)) {
        if (!rb->_body) {
            // The body's build gathers this collider.
            if (!rb->_queued) BuildBody(rb);
            // Ends here in both cases: a queued body gets its turn in Flush, and one that was not
            // queued has just been built.
            return;
        }
        ColliderDesc cd;
        if (!DescribeAttached(*c, *rb, cd)) return;
        if (cd.shape == ColliderShape::Mesh && !rb->_isKinematic) {
            Log::Error(
                "MeshCollider on \"{}\": a mesh cannot be part of the dynamic Rigidbody on "
                "\"{}\"; make the body kinematic or use other shapes",
                o.Name(), rb->GetSceneObject().Name());
            return;
        }
        DropParkedStatic(c);
        PhysicsCollider* handle = rb->_body->AddCollider(cd);
        // Nothing on the component has been changed yet, so a refused shape leaves it cleanly
        // unbound.
        if (!handle) return;
        handle->SetUserData(c);
        c->_handle = handle;
        c->_attached = rb;
        c->_bakedScale = AbsScale(t);
        rb->_colliders.push_back(c);
        return;
    }
    // The static body takes the transform's own pose, so the shape can stay in the collider's
    // local space and needs no conversion as in DescribeAttached.
    const glm::vec3 scale = AbsScale(t);
    ColliderDesc cd;
    if (!c->Describe(scale, cd)) return;
    BodyDesc& d = _staticDesc;
    d.type = BodyType::Static;
    d.position = t.Position();
    d.rotation = t.Rotation();
    d.layer = ClampLayer(o.Layer());
    d.colliders.clear();
    d.colliders.push_back(std::move(cd));
    // The body kept since the collider was switched off comes back when its shape fits.
    RigidBody* body = RestoreOrCreate(*_world, c->_parkedStatic, d);
    // Cleared straight away so that the kept description does not hold on to a mesh.
    d.colliders.clear();
    if (!body) {
        Log::Error("Collider on \"{}\": the static body could not be made", o.Name());
        return;
    }
    c->_staticBody = body;
    // Exactly one collider was put into the description, so it is at index 0.
    c->_handle = body->Colliders()[0];
    c->_handle->SetUserData(c);
    // The shape was made for this scale; SyncTransforms compares against it to tell when the shape
    // has to be made again.
    c->_bakedScale = scale;
    c->_seenVersion = t.Version();
    c->_staticIndex = static_cast<int>(_statics.size());
    _statics.push_back(c);
}

// Makes the joint once the bodies it needs exist, and otherwise puts it back on the waiting list.
// When it is made, the component is entered in the _joints list of each body, so that either one
// can take it out before leaving.
void PhysicsSystem::MakeJoint(JointComponent* j) {
    auto wait = [&] {
        // Done by hand rather than through QueueJoint, which would raise _jointsDue and have Flush
        // retry each round with nothing changed. BuildBody raises it when a new body appears.
        j->_waiting = true;
        _waitingJoints.emplace_back(j);
    };
    Rigidbody* a = j->GetSceneObject().GetComponent<Rigidbody>();
    Rigidbody* b = j->_connected.Get();
    if (!a || !a->_body) return wait();
    // Raw tells a reference that was set from one that is empty. One that is set but no longer
    // resolves waits here, so that losing the connected body does not turn the joint into one to
    // the world.
    if (j->_connected.Raw() && (!b || !b->_body)) return wait();
    if (a == b) {
        Log::Error("Joint on \"{}\": the connected body is the joint's own body",
                   j->GetSceneObject().Name());
        return;
    }
    JointDesc d;
    // A joint that cannot be described is not put back on the waiting list; it is tried again only
    // when something queues it.
    if (!j->Describe(d)) return;
    // Filled in after Describe, so these values stand whatever it wrote to the same fields.
    d.bodyA = a->_body;
    d.bodyB = b ? b->_body : nullptr;
    d.collideConnected = j->_enableCollision;
    d.breakForce = j->_breakForce;
    d.userData = j;
    // A joint kept since it went out comes back remade in place when it joins the same bodies.
    Joint* joint = RestoreOrCreate(*_world, j->_parked, d);
    if (!joint) {
        Log::Error("Joint on \"{}\": the physics joint could not be made",
                   j->GetSceneObject().Name());
        return;
    }
    j->_joint = joint;
    j->_boundA = a;
    j->_boundB = b;
    a->_joints.push_back(j);
    if (b) b->_joints.push_back(j);
}

void PhysicsSystem::DropParkedStatic(Collider* c) {
    if (!c->_parkedStatic) return;
    _world->DestroyBody(c->_parkedStatic);
    c->_parkedStatic = nullptr;
}

// Takes the collider out of the physics world. On a Rigidbody that stays, just its shape is
// removed; a collider standing alone has its static body parked or destroyed, as park says.
void PhysicsSystem::UnbindCollider(Collider* c, bool park) {
    if (!c->_handle) return;
    if (Rigidbody* rb = c->_attached;
        rb && rb->_body && !rb->GetSceneObject().ActiveInHierarchy()) {
        // Its body is leaving too (the object is being switched off, this component first):
        // the body is kept whole, with this collider, for when they come back.
        UnbindBody(rb, true);
        // UnbindBody clears the handle of each collider on the body's list, so as a rule the work
        // is done by now.
        if (!c->_handle) return;
    }
    if (Rigidbody* rb = c->_attached) {
        if (rb->_body) rb->_body->RemoveCollider(c->_handle);
        Erase(rb->_colliders, c);
    } else if (c->_staticBody) {
        if (park) {
            // A collider keeps at most one parked body, so an older one goes before this one takes
            // the slot.
            DropParkedStatic(c);
            // The parked body may outlast the component, so its handle must not go on pointing at
            // it.
            c->_handle->SetUserData(nullptr);
            _world->ParkBody(c->_staticBody);
            c->_parkedStatic = c->_staticBody;
        } else {
            _world->DestroyBody(c->_staticBody);
        }
        const int i = c->_staticIndex;
        // Fills the hole with the last entry: with four statics and i = 1, entry 3 moves to slot 1
        // and the list shrinks to three. When c is itself the last entry it is assigned to itself
        // and popped, and its index is reset below.
        if (i >= 0 && i < static_cast<int>(_statics.size()) && _statics[i] == c) {
            _statics[i] = _statics.back();
            _statics[i]->_staticIndex = i;
            _statics.pop_back();
        }
    }
    // A null _handle is what Flush takes as "not bound", so it is reset on every path that gets
    // here.
    c->_handle = nullptr;
    c->_staticBody = nullptr;
    c->_attached = nullptr;
    c->_staticIndex = -1;
}

void PhysicsSystem::UnbindJoint(JointComponent* j, bool park) {
    // Comes before the early return because a joint can be parked with no live one; a full unbind
    // has to destroy the parked one too.
    if (!park && j->_parked) {
        _world->DestroyJoint(j->_parked);
        j->_parked = nullptr;
    }
    if (!j->_joint) return;
    if (park) {
        _world->ParkJoint(j->_joint);
        j->_parked = j->_joint;
    } else {
        _world->DestroyJoint(j->_joint);
    }
    j->_joint = nullptr;
    // Both lists have to let go of the joint, or the other body would later try to unbind it
    // again.
    if (j->_boundA) Erase(j->_boundA->_joints, j);
    if (j->_boundB) Erase(j->_boundB->_joints, j);
    j->_boundA = nullptr;
    j->_boundB = nullptr;
}

// Takes the body out of the world along with its joints and colliders. With park the body is kept
// for BuildBody to restore; without it, the body and any parked one are destroyed. Joints and
// colliders still enabled are queued to find a new place.
void PhysicsSystem::UnbindBody(Rigidbody* rb, bool park) {
    if (!park && rb->_parked) {
        _world->DestroyBody(rb->_parked);
        rb->_parked = nullptr;
    }
    if (!rb->_body) return;
    // Joints go before their bodies, and wait to come back with them (kept, when the body is).
    while (!rb->_joints.empty()) {
        // The front is read anew each time because UnbindJoint shortens this very list, which an
        // ordinary loop over it would not survive.
        JointComponent* j = rb->_joints.front();
        UnbindJoint(j, park);  // takes it off the list
        if (j->IsActiveAndEnabled() && !j->_broken) QueueJoint(j);
    }
    // The colliders leave with the body; those still enabled become static or join a body
    // further up on the next flush.
    for (Collider* c : rb->_colliders) {
        // Needed only when parking: the handles then live on with the body, whereas otherwise they
        // go with it.
        if (park) c->_handle->SetUserData(nullptr);
        c->_handle = nullptr;
        c->_attached = nullptr;
        if (c->IsActiveAndEnabled()) Queue(c);
    }
    rb->_colliders.clear();
    // Read while the body is still in the world; BuildBody gives the values to the next dynamic
    // body made for this component.
    rb->_pendingVelocity = rb->_body->Velocity();
    rb->_pendingAngularVelocity = rb->_body->AngularVelocity();
    if (park) {
        _world->ParkBody(rb->_body);
        rb->_parked = rb->_body;
    } else {
        _world->DestroyBody(rb->_body);
    }
    rb->_body = nullptr;
    const int i = rb->_index;
    if (i >= 0 && i < static_cast<int>(_bodies.size()) && _bodies[i] == rb) {
        // Moving the last body into the hole may break the parents-first order; PullPoses checks
        // for that and sorts again.
        _bodies[i] = _bodies.back();
        _bodies[i]->_index = i;
        _bodies.pop_back();
    }
    rb->_index = -1;
}

// The step ---------------------------------------------------------------------------------------

void PhysicsSystem::SyncTransforms() {
    // Comes first so that components enabled since the last step are bound and listed before the
    // loops below go through the lists.
    Flush();
    bool rebuilt = false;
    // The index advances only at the end of the body: when a collider is unbound, another one
    // moves into slot i and has to be looked at too.
    for (size_t i = 0; i < _statics.size();) {
        Collider* c = _statics[i];
        Transform& t = c->GetTransform();
        const int layer = ClampLayer(c->GetSceneObject().Layer());
        // Compared outside the version test, since the layer belongs to the object and not to its
        // transform.
        if (c->_staticBody->Layer() != layer) c->_staticBody->SetLayer(layer);
        if (t.Version() != c->_seenVersion) {
            c->_seenVersion = t.Version();
            // Scale is built into the shape, so a new scale needs a new body, while a mere move or
            // turn just sets the pose. Going from scale 1 to 2 rebuilds the collider; moving it at
            // scale 1 does not.
            if (AbsScale(t) != c->_bakedScale) {
                UnbindCollider(c);  // the last static moves into slot i
                Queue(c);
                rebuilt = true;
                continue;
            }
            c->_staticBody->SetPose(t.Position(), t.Rotation());
        }
        ++i;
    }
    // Without this second flush the rebuilt colliders would be absent from the step that follows.
    if (rebuilt) Flush();
    for (Rigidbody* rb : _bodies) {
        Transform& t = rb->GetTransform();
        const int layer = ClampLayer(rb->GetSceneObject().Layer());
        if (rb->_body->Layer() != layer) rb->_body->SetLayer(layer);
        if (t.Version() != rb->_seenVersion) {
            // Marked as seen even when a queued move keeps the pose from being set below, so the
            // same change is not looked at again.
            rb->_seenVersion = t.Version();
            // A kinematic body moves there during the step; a dynamic one jumps.
            if (!rb->_moveQueued) {
                rb->_body->SetPose(t.Position(), t.Rotation());
                rb->HoldPose();
            }
        }
        rb->ApplyConstraints(false);
    }
}

// One physics step, in an order that matters: transforms changed by the game go in before the
// step, and results come out after it. Events are only translated here; callbacks wait for
// PostFixedStep, so they do not run while the lists are being walked.
void PhysicsSystem::FixedStep(float dt) {
    const auto t0 = std::chrono::steady_clock::now();
    SyncTransforms();
    _world->Step(dt);
    PullPoses();
    TranslateEvents();
    // Adds up real time spent across steps, not the simulated dt.
    _stepWallSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void PhysicsSystem::PullPoses() {
    // Parents first, so that writing a parent does not undo a child written before it.
    bool sorted = true;
    for (size_t i = 0; i < _bodies.size(); ++i) {
        // Worked out again each step because an object may have been given another parent since.
        _bodies[i]->_depth = Depth(_bodies[i]->GetTransform());
        if (i > 0 && _bodies[i]->_depth < _bodies[i - 1]->_depth) sorted = false;
    }
    if (!sorted) {
        // Stable, in place: the list is sorted but for the bodies built since, and
        // std::stable_sort would take a buffer from the heap each time.
        for (size_t i = 1; i < _bodies.size(); ++i) {
            // Insertion sort: depths 0, 1, 2, 0 become 0, 0, 1, 2 by shifting the 2 and the 1 up
            // one slot. The strict comparison in the loop leaves bodies of equal depth in their
            // old order.
            Rigidbody* rb = _bodies[i];
            size_t j = i;
            for (; j > 0 && _bodies[j - 1]->_depth > rb->_depth; --j) _bodies[j] = _bodies[j - 1];
            _bodies[j] = rb;
        }
        // Sorting moved the bodies, and UnbindBody finds its slot through _index.
        for (size_t i = 0; i < _bodies.size(); ++i) _bodies[i]->_index = static_cast<int>(i);
    }
    for (Rigidbody* rb : _bodies) {
        rb->ApplyConstraints(true);
        Transform& t = rb->GetTransform();
        RigidBody* body = rb->_body;
        const bool moved = rb->_moveQueued;
        // A queued move lasts for one step; it is read into moved first because the test below
        // still needs it.
        rb->_moveQueued = false;
        // A kinematic body without a queued move takes its pose from the transform, so there is
        // nothing to write back.
        if (body->IsKinematic() && !moved) continue;
        const glm::vec3 p = body->Position();
        const glm::quat q = body->Rotation();
        // Written again when a parent's write moved this transform.
        if (p == rb->_writtenPosition && q == rb->_writtenRotation &&
            t.Version() == rb->_seenVersion)
            continue;
        t.SetPositionAndRotation(p, q);
        rb->_writtenPosition = p;
        rb->_writtenRotation = q;
        // Read after the write, so that the next SyncTransforms does not push this same pose back
        // into the body as a change by the game.
        rb->_seenVersion = t.Version();
    }
}

// Turns the world's events for this step into PendingEvents that no longer depend on the world's
// handles. Joint breaks make no PendingEvent; they are collected and carried out at the end.
void PhysicsSystem::TranslateEvents() {
    std::vector<JointComponent*> broken;
    for (const ContactEvent& e : _world->Events()) {
        if (e.type == ContactEventType::JointBreak) {
            if (e.joint && e.joint->UserData())
                broken.push_back(static_cast<JointComponent*>(e.joint->UserData()));
            continue;
        }
        Collider* a = ComponentOf(e.colliderA);
        Collider* b = ComponentOf(e.colliderB);
        // An event with a handle that has no component is dropped, as there would be nobody to
        // tell or to name.
        if (!a || !b) continue;
        PendingEvent p;
        p.type = e.type;
        p.a = a;
        p.b = b;
        p.rbA = a->_attached;
        p.rbB = b->_attached;
        p.point = e.point;
        p.normal = e.normal;
        p.relativeVelocity = e.relativeVelocity;
        p.impulse = e.impulse;
        _events.push_back(std::move(p));
    }
    // Done after the loop because unbinding takes the joint out of the world, while the events
    // being walked still refer to joints. A joint listed twice does no harm: the second
    // UnbindJoint finds no live joint.
    for (JointComponent* j : broken) {
        j->_broken = true;
        UnbindJoint(j);
    }
}

void PhysicsSystem::PostFixedStep() {
    // Callbacks never step the world, so nothing is added to the list while it is delivered.
    _delivering.swap(_events);
    for (const PendingEvent& e : _delivering) {
        // Side A is told before side B. Callbacks for A may destroy or switch off B, so each call
        // resolves the Refs and checks them afresh.
        Deliver(e, true);
        Deliver(e, false);
    }
    _delivering.clear();
}

// Tells one side of an event about the other. The behaviours on the collider's own object hear it
// first, then those on its Rigidbody's object when that is a different one.
void PhysicsSystem::Deliver(const PendingEvent& e, bool sideA) {
    Collider* self = (sideA ? e.a : e.b).Get();
    Collider* other = (sideA ? e.b : e.a).Get();
    // The event is dropped for this side when either collider is gone or the receiving one is
    // switched off, which applies to exit events as well.
    if (!self || !other || !self->IsActiveAndEnabled()) return;
    Rigidbody* selfBody = (sideA ? e.rbA : e.rbB).Get();
    Rigidbody* otherBody = (sideA ? e.rbB : e.rbA).Get();
    Ref<SceneObject> targets[2] = {&self->GetSceneObject(), nullptr};
    // When body and collider share one object the second target stays empty, or its behaviours
    // would hear the event twice.
    if (selfBody && &selfBody->GetSceneObject() != &self->GetSceneObject())
        targets[1] = &selfBody->GetSceneObject();

    const bool contact =
        e.type == ContactEventType::ContactBegin || e.type == ContactEventType::ContactEnd;
    const bool enter =
        e.type == ContactEventType::ContactBegin || e.type == ContactEventType::TriggerBegin;
    Collision collision;
    if (contact) {
        // The stored normal points from B towards A, so A gets it as it is and B gets it reversed.
        // For box A resting on floor B with normal (0, 1, 0) and impulse 5, A receives (0, 5, 0)
        // and B (0, -5, 0).
        const float sign = sideA ? 1.0f : -1.0f;
        collision.collider = other;
        collision.rigidbody = otherBody;
        collision.transform = otherBody ? &otherBody->GetTransform() : &other->GetTransform();
        collision.point = e.point;
        collision.normal = e.normal * sign;
        collision.relativeVelocity = e.relativeVelocity * sign;
        collision.impulse = e.normal * (e.impulse * sign);
    }
    for (const Ref<SceneObject>& target : targets) {
        SceneObject* o = target.Get();
        if (!o || !o->ActiveInHierarchy()) continue;
        // Callbacks may add components: deliver to those present now.
        const size_t first = _receivers.size();
        o->GetComponents(_receivers);
        const size_t end = _receivers.size();
        for (size_t i = first; i < end; ++i) {
            Behaviour* b = _receivers[i];
            // A callback may have destroyed or switched off either side meanwhile.
            if (!b->IsAlive() || !o->ActiveInHierarchy() || !e.a || !e.b) break;
            if (contact) {
                if (enter)
                    b->OnCollisionEnter(collision);
                else
                    b->OnCollisionExit(collision);
            } else {
                if (enter)
                    b->OnTriggerEnter(*other);
                else
                    b->OnTriggerExit(*other);
            }
        }
        _receivers.resize(first);
    }
}

// Queries --------------------------------------------------------------------------------------

namespace {

// Turns a world hit into one that names components. The transform is the body's when there is one,
// otherwise the collider's; if the handle has no component, these three fields keep their
// defaults.
PhysicsHit MapHit(const RaycastHit& h) {
    PhysicsHit out;
    out.point = h.point;
    out.normal = h.normal;
    out.distance = h.distance;
    out.triangleIndex = h.triangleIndex;
    out.collider = ComponentOf(h.collider);
    if (out.collider) {
        out.rigidbody = out.collider->AttachedRigidbody();
        out.transform =
            out.rigidbody ? &out.rigidbody->GetTransform() : &out.collider->GetTransform();
    }
    return out;
}

}  // namespace

bool PhysicsSystem::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                            PhysicsHit* hit, LayerMask mask, QueryTriggerInteraction triggers) {
    // Builds only what is queued. A transform moved since the last SyncTransforms is still hit at
    // its old pose.
    Flush();
    RaycastHit h;
    if (!_world->Raycast(origin, direction, maxDistance, h, MakeFilter(mask, triggers)))
        return false;
    // The caller may pass null when only the yes or no matters; on a miss *hit is left untouched.
    if (hit) *hit = MapHit(h);
    return true;
}

int PhysicsSystem::RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                              std::vector<PhysicsHit>& hits, LayerMask mask,
                              QueryTriggerInteraction triggers) {
    Flush();
    // Into kept lists: a caller's list that keeps its room makes the query allocation-free.
    std::vector<RaycastHit>& raw = _rayScratch;
    _world->RaycastAll(origin, direction, maxDistance, raw, MakeFilter(mask, triggers));
    hits.clear();
    for (const RaycastHit& h : raw) hits.push_back(MapHit(h));
    // Clearing keeps the room for the next query but leaves no handles of this one behind.
    raw.clear();
    return static_cast<int>(hits.size());
}

bool PhysicsSystem::SphereCast(glm::vec3 origin, float radius, glm::vec3 direction,
                               float maxDistance, PhysicsHit* hit, LayerMask mask,
                               QueryTriggerInteraction triggers) {
    Flush();
    RaycastHit h;
    if (!_world->SphereCast(origin, radius, direction, maxDistance, h, MakeFilter(mask, triggers)))
        return false;
    if (hit) *hit = MapHit(h);
    return true;
}

int PhysicsSystem::SphereCastAll(glm::vec3 origin, float radius, glm::vec3 direction,
                                 float maxDistance, std::vector<PhysicsHit>& hits, LayerMask mask,
                                 QueryTriggerInteraction triggers) {
    Flush();
    std::vector<RaycastHit> raw;
    _world->SphereCastAll(origin, radius, direction, maxDistance, raw, MakeFilter(mask, triggers));
    hits.clear();
    for (const RaycastHit& h : raw) hits.push_back(MapHit(h));
    return static_cast<int>(hits.size());
}

namespace {

// The caller's test of a collider's component, for the world's prefilter (none: all pass).
struct ComponentTest {
    PhysicsSystem::ColliderTest accept;
    const void* context;
};
// The returned prefilter points at test, so test has to outlive the query; the callers hold it in
// a local variable for that time.
PhysicsWorld::ColliderPrefilter PrefilterFor(const ComponentTest& test) {
    PhysicsWorld::ColliderPrefilter prefilter;
    if (!test.accept) return prefilter;
    prefilter.context = &test;
    // Captures nothing: the caller's test travels through the context pointer and is cast back
    // inside.
    prefilter.accept = [](const void* c, const PhysicsCollider& handle) {
        const ComponentTest& t = *static_cast<const ComponentTest*>(c);
        const Collider* component = ComponentOf(&handle);
        // A handle without a component is refused before the caller's test runs, so that test gets
        // a real component.
        return component && t.accept(t.context, *component);
    };
    return prefilter;
}

// Gives one entry per collider, so an object with several colliders can appear several times. The
// count leaves out handles without a component and may be lower than what the world found.
int ToComponents(const std::vector<PhysicsCollider*>& found, std::vector<Collider*>& out) {
    out.clear();
    for (PhysicsCollider* c : found)
        if (Collider* component = ComponentOf(c)) out.push_back(component);
    return static_cast<int>(out.size());
}

}  // namespace

// The overlaps fill kept scratch lists: cones of view search every physics step and must not
// allocate.
int PhysicsSystem::OverlapSphere(glm::vec3 center, float radius, std::vector<Collider*>& out,
                                 LayerMask mask, QueryTriggerInteraction triggers) {
    Flush();
    _world->OverlapSphere(center, radius, _overlapScratch, MakeFilter(mask, triggers));
    return ToComponents(_overlapScratch, out);
}

int PhysicsSystem::OverlapSphere(glm::vec3 center, float radius, std::vector<Collider*>& out,
                                 LayerMask mask, QueryTriggerInteraction triggers,
                                 ColliderTest accept, const void* context) {
    // With no test to apply, the plain overload does the same without a prefilter.
    if (!accept) return OverlapSphere(center, radius, out, mask, triggers);
    Flush();
    const ComponentTest test{accept, context};
    _world->OverlapSphere(center, radius, _overlapScratch, MakeFilter(mask, triggers),
                          PrefilterFor(test));
    return ToComponents(_overlapScratch, out);
}

int PhysicsSystem::OverlapSphere(glm::vec3 center, float radius, std::vector<Collider*>& out,
                                 LayerMask mask, QueryTriggerInteraction triggers,
                                 ColliderTest accept, const void* context,
                                 std::span<CentreRay> rays) {
    Flush();
    const ComponentTest test{accept, context};
    // (The world's ray type is not named in our header, so the kept list lives here.)
    static std::vector<PhysicsWorld::CentreRay> raw;
    raw.resize(rays.size());
    // Only directions go in; results come back under the same index, which is how they are matched
    // to the caller's rays below.
    for (size_t i = 0; i < rays.size(); ++i) raw[i].direction = rays[i].direction;
    _world->OverlapSphere(center, radius, _overlapScratch, MakeFilter(mask, triggers),
                          PrefilterFor(test), raw);
    for (size_t i = 0; i < rays.size(); ++i) {
        rays[i].found = raw[i].found;
        // A ray that found nothing gets a blank hit, so that a result from the caller's earlier
        // use of the span does not remain.
        rays[i].hit = raw[i].found ? MapHit(raw[i].hit) : PhysicsHit{};
    }
    return ToComponents(_overlapScratch, out);
}

bool PhysicsSystem::WalksLayerTrees(LayerMask mask) const {
    // True when the mask is not empty, names only layers that have a tree, and names at most
    // three. With a tree for layer 0 alone, as the constructor sets up, a mask of layer 0 passes,
    // while layers 0 and 2 together fail.
    return mask != 0 && (mask & ~_world->LayerTrees()) == 0 && std::popcount(mask) <= 3;
}

// Like Raycast but without Flush, which lets it be const: colliders still in the queue are not
// seen. Call it after something has flushed if those matter.
bool PhysicsSystem::RaycastAsBuilt(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                   PhysicsHit* hit, LayerMask mask,
                                   QueryTriggerInteraction triggers) const {
    RaycastHit h;
    if (!_world->Raycast(origin, direction, maxDistance, h, MakeFilter(mask, triggers)))
        return false;
    if (hit) *hit = MapHit(h);
    return true;
}

// Scenery calls ----------------------------------------------------------------------------------

void PhysicsSystem::CallBeforeSceneryChange(const void* key, LayerMask layers,
                                            void (*call)(const void* key)) {
    // One entry per key: asking again replaces the layers and the function instead of adding a
    // second call.
    for (SceneryCall& c : _sceneryCalls)
        if (c.key == key) {
            const bool same = c.layers == layers;
            c = SceneryCall{key, layers, call};
            // The watched mask depends on layers alone, so a repeat with the same ones skips
            // working it out again.
            if (!same) WatchSceneryCalls();
            return;
        }
    _sceneryCalls.push_back(SceneryCall{key, layers, call});
    WatchSceneryCalls();
}

void PhysicsSystem::ForgetSceneryCall(const void* key) {
    for (size_t i = 0; i < _sceneryCalls.size(); ++i)
        if (_sceneryCalls[i].key == key) {
            // Order in the list does not matter, so the last entry fills the hole. A key that is
            // not listed changes nothing.
            _sceneryCalls[i] = _sceneryCalls.back();
            _sceneryCalls.pop_back();
            WatchSceneryCalls();
            return;
        }
}

void PhysicsSystem::WatchSceneryCalls() {
    // The union of what all entries ask for: one entry on layer 0 and another on layers 0 and 3
    // give a watch on 0 and 3, and an empty list gives no watch.
    LayerMask layers = 0;
    for (const SceneryCall& c : _sceneryCalls) layers |= c.layers;
    _world->SetWatchedLayers(layers);
}

void PhysicsSystem::RunSceneryCalls(LayerMask changing) {
    // Taken off the list before any runs: a call may ask again or forget another.
    _sceneryDue.clear();
    size_t kept = 0;
    // Splits the list in place: entries touched by the change go to _sceneryDue and the rest close
    // up towards the front. With masks 1, 2, 1 and changing 1, the middle entry moves to slot 0,
    // kept is 1 and two calls are due.
    for (size_t i = 0; i < _sceneryCalls.size(); ++i) {
        if (_sceneryCalls[i].layers & changing)
            _sceneryDue.push_back(_sceneryCalls[i]);
        else
            _sceneryCalls[kept++] = _sceneryCalls[i];
    }
    if (_sceneryDue.empty()) return;
    // Has to come before the calls: one that asks again appends to this list, and shrinking it
    // afterwards would cut that new entry off.
    _sceneryCalls.resize(kept);
    // Each call runs once and is then off the list; whoever wants the next change as well has to
    // ask again.
    for (const SceneryCall& c : _sceneryDue) c.call(c.key);
    // Re-entrant asks during the calls have already re-armed the watch.
    WatchSceneryCalls();
}

// Physics facade -------------------------------------------------------------------------------

PhysicsSystem& Physics::System() {
    // Makes the system on the current engine if it has none yet, so even reading a setting through
    // Physics can create it.
    return PhysicsSystem::Of(Engine::Current());
}

bool Physics::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, LayerMask layerMask,
                      QTI triggers) {
    return System().Raycast(origin, direction, maxDistance, nullptr, layerMask, triggers);
}

bool Physics::Raycast(glm::vec3 origin, glm::vec3 direction, PhysicsHit& hit, float maxDistance,
                      LayerMask layerMask, QTI triggers) {
    return System().Raycast(origin, direction, maxDistance, &hit, layerMask, triggers);
}

std::vector<PhysicsHit> Physics::RaycastAll(glm::vec3 origin, glm::vec3 direction,
                                            float maxDistance, LayerMask layerMask, QTI triggers) {
    std::vector<PhysicsHit> hits;
    System().RaycastAll(origin, direction, maxDistance, hits, layerMask, triggers);
    return hits;
}

int Physics::RaycastNonAlloc(glm::vec3 origin, glm::vec3 direction, std::vector<PhysicsHit>& hits,
                             float maxDistance, LayerMask layerMask, QTI triggers) {
    // hits is cleared and refilled, so a list the caller keeps stops growing once it has held the
    // largest result.
    return System().RaycastAll(origin, direction, maxDistance, hits, layerMask, triggers);
}

bool Physics::SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, PhysicsHit& hit,
                         float maxDistance, LayerMask layerMask, QTI triggers) {
    return System().SphereCast(origin, radius, direction, maxDistance, &hit, layerMask, triggers);
}

std::vector<PhysicsHit> Physics::SphereCastAll(glm::vec3 origin, float radius, glm::vec3 direction,
                                               float maxDistance, LayerMask layerMask,
                                               QTI triggers) {
    std::vector<PhysicsHit> hits;
    System().SphereCastAll(origin, radius, direction, maxDistance, hits, layerMask, triggers);
    return hits;
}

int Physics::SphereCastNonAlloc(glm::vec3 origin, float radius, glm::vec3 direction,
                                std::vector<PhysicsHit>& hits, float maxDistance,
                                LayerMask layerMask, QTI triggers) {
    return System().SphereCastAll(origin, radius, direction, maxDistance, hits, layerMask,
                                  triggers);
}

std::vector<Collider*> Physics::OverlapSphere(glm::vec3 center, float radius, LayerMask layerMask,
                                              QTI triggers) {
    std::vector<Collider*> out;
    System().OverlapSphere(center, radius, out, layerMask, triggers);
    return out;
}

int Physics::OverlapSphereNonAlloc(glm::vec3 center, float radius,
                                   std::vector<Collider*>& colliders, LayerMask layerMask,
                                   QTI triggers) {
    return System().OverlapSphere(center, radius, colliders, layerMask, triggers);
}

int Physics::OverlapSphereNonAlloc(glm::vec3 center, float radius,
                                   std::vector<Collider*>& colliders, LayerMask layerMask,
                                   QTI triggers, PhysicsSystem::ColliderTest accept,
                                   const void* context) {
    return System().OverlapSphere(center, radius, colliders, layerMask, triggers, accept, context);
}

bool Physics::CheckSphere(glm::vec3 center, float radius, LayerMask layerMask, QTI triggers) {
    std::vector<Collider*> out;
    // Runs the full overlap and counts components, so a shape without a component does not make it
    // true.
    return System().OverlapSphere(center, radius, out, layerMask, triggers) > 0;
}

glm::vec3 Physics::Gravity() {
    return System().World().Gravity();
}

void Physics::SetGravity(const glm::vec3& gravity) {
    System().World().SetGravity(gravity);
}

bool Physics::QueriesHitTriggers() {
    return System().World().QueriesHitTriggers();
}

void Physics::SetQueriesHitTriggers(bool hit) {
    // Concerns queries made with UseGlobal, which MakeFilter passes on as the world's default;
    // Ignore and Collide state their own rule.
    System().World().SetQueriesHitTriggers(hit);
}

void Physics::SyncTransforms() {
    // Call this after moving transforms when a query has to see the new poses before the next
    // step, since queries themselves only flush.
    System().SyncTransforms();
}

int Physics::NameToLayer(std::string_view name) {
    return System().World().Layers().NameToLayer(name);
}

std::string_view Physics::LayerToName(int layer) {
    return System().World().Layers().LayerToName(layer);
}

int Physics::RegisterLayer(std::string_view name) {
    return System().World().Layers().Register(name);
}

LayerMask Physics::GetMask(std::initializer_list<std::string_view> names) {
    return System().World().Layers().GetMask(names);
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    // Held in the world's layer table, so it applies to the layer pair throughout this engine's
    // world and not to single colliders.
    System().World().Layers().SetIgnore(a, b, ignore);
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    return System().World().Layers().Ignores(a, b);
}

}  // namespace engine
