#pragma once
// The physics world: rigid bodies with colliders, joints, raycast vehicles, queries and
// contact/trigger events, stepped at a fixed rate by the engine loop. Bodies, colliders,
// joints and vehicles are handles owned by the world; a component layer maps them back to
// scene objects through their user data.
//
// Events: contacts and triggers are collected after each Bullet step (never inside it) and
// delivered when Step returns: to the callback if one is set, and kept in Events() until the
// next step. Each touching pair gets one begin and one end. Destroying a body (or a collider)
// drops its pairs silently: no end event, and its undelivered events vanish. Disabling a body,
// switching its collisions off, moving it to an ignored layer or making a collider a trigger
// ends its pairs normally on the next step.

#include "engine/physics/physics_layers.h"
#include "engine/physics/physics_types.h"

#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace engine {

using SceneryHook = std::function<void(LayerMask changing)>;

class PhysicsWorld;

// A collider on a body. Created by PhysicsWorld::CreateBody or RigidBody::AddCollider.
class PhysicsCollider {
public:
    PhysicsCollider(const PhysicsCollider&) = delete;
    PhysicsCollider& operator=(const PhysicsCollider&) = delete;

    RigidBody* Body() const;
    const ColliderDesc& Desc() const;
    ColliderShape Shape() const;
    bool IsTrigger() const;
    void SetTrigger(bool isTrigger);
    void* UserData() const;
    void SetUserData(void* data);

protected:
    PhysicsCollider() = default;
    ~PhysicsCollider() = default;
};

class RigidBody {
public:
    RigidBody(const RigidBody&) = delete;
    RigidBody& operator=(const RigidBody&) = delete;

    PhysicsWorld& World() const;

    BodyType Type() const;
    // Switching type keeps the pose and zeroes the velocities.
    void SetType(BodyType type);
    bool IsKinematic() const { return Type() == BodyType::Kinematic; }
    // Kinematic on, or back to dynamic.
    void SetKinematic(bool kinematic);

    // A disabled body is out of the simulation and of queries; its pairs end normally.
    bool IsEnabled() const;
    void SetEnabled(bool enabled);

    glm::vec3 Position() const;
    glm::quat Rotation() const;
    // Static and dynamic bodies jump there at once. A kinematic body is there at once for
    // queries, and moves there during the next step with the matching velocity, pushing
    // dynamic bodies on the way.
    void SetPosition(glm::vec3 position);
    void SetRotation(glm::quat rotation);
    void SetPose(glm::vec3 position, glm::quat rotation);
    // Jumps for every type, with no implied velocity.
    void Teleport(glm::vec3 position, glm::quat rotation);

    glm::vec3 Velocity() const;                   // m/s
    void SetVelocity(glm::vec3 velocity);         // ignored unless dynamic
    glm::vec3 AngularVelocity() const;            // rad/s, world axes
    void SetAngularVelocity(glm::vec3 velocity);  // ignored unless dynamic; clamped
    // Velocity of the body's material at a world point, m/s.
    glm::vec3 VelocityAt(glm::vec3 point) const;

    // Ignored unless dynamic; wakes the body.
    void AddForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(glm::vec3 force, glm::vec3 point, ForceMode mode = ForceMode::Force);
    void AddTorque(glm::vec3 torque, ForceMode mode = ForceMode::Force);

    float Mass() const;
    void SetMass(float kg);  // > 0
    bool UseGravity() const;
    void SetUseGravity(bool use);
    float Drag() const;
    void SetDrag(float perSecond);
    float AngularDrag() const;
    void SetAngularDrag(float perSecond);
    float MaxAngularSpeed() const;
    void SetMaxAngularSpeed(float radPerSecond);
    float Friction() const;
    void SetFriction(float friction);
    float Restitution() const;
    void SetRestitution(float restitution);
    bool DetectCollisions() const;
    void SetDetectCollisions(bool detect);
    int Layer() const;
    void SetLayer(int layer);  // 0..31

    bool IsSleeping() const;
    void Sleep();
    void WakeUp();
    bool CanSleep() const;
    void SetCanSleep(bool canSleep);

    void* UserData() const;
    void SetUserData(void* data);

    std::span<PhysicsCollider* const> Colliders() const;
    // nullptr (with an error naming the field) on a bad description.
    PhysicsCollider* AddCollider(const ColliderDesc& desc);
    void RemoveCollider(PhysicsCollider* collider);

protected:
    RigidBody() = default;
    ~RigidBody() = default;
};

class Joint {
public:
    Joint(const Joint&) = delete;
    Joint& operator=(const Joint&) = delete;

    JointType Type() const;
    // nullptr once the joint broke or a body was destroyed (B is also null for world joints).
    RigidBody* BodyA() const;
    RigidBody* BodyB() const;
    bool IsBroken() const;
    // A disabled joint stops acting until enabled again; a broken joint stays broken.
    bool IsEnabled() const;
    void SetEnabled(bool enabled);
    float BreakForce() const;
    void SetBreakForce(float newtons);
    void* UserData() const;
    void SetUserData(void* data);

protected:
    Joint() = default;
    ~Joint() = default;
};

// A car on raycast wheels: each wheel is a spring along the chassis' down axis that casts a
// ray to the ground. Motor and brake torques act until changed.
class Vehicle {
public:
    Vehicle(const Vehicle&) = delete;
    Vehicle& operator=(const Vehicle&) = delete;

    RigidBody* Chassis() const;  // nullptr once the chassis was destroyed
    int WheelCount() const;
    const WheelDesc& Wheel(int wheel) const;

    // Radians about the chassis' up axis; positive turns the wheel's forward (+z) towards +x.
    void SetSteering(int wheel, float radians);
    float Steering(int wheel) const;
    // N m at the wheel; positive drives forward (+z). Acts until changed.
    void SetMotorTorque(int wheel, float newtonMetres);
    float MotorTorque(int wheel) const;
    void SetBrakeTorque(int wheel, float newtonMetres);  // >= 0
    float BrakeTorque(int wheel) const;
    void SetFrictionSlip(int wheel,
                         float grip);  // >= 0; 0 lets the car slide freely
    float FrictionSlip(int wheel) const;
    // Turns a wheel off: no ray, no force, until enabled again.
    void SetWheelEnabled(int wheel, bool enabled);
    bool IsWheelEnabled(int wheel) const;

    // Wheel poses of the last step, for drawing.
    WheelState WheelPose(int wheel) const;
    // m/s along the chassis' forward axis.
    float ForwardSpeed() const;

protected:
    Vehicle() = default;
    ~Vehicle() = default;
};

class PhysicsWorld {
public:
    using EventCallback = std::function<void(const ContactEvent&)>;

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    PhysicsLayers& Layers();
    const PhysicsLayers& Layers() const;

    glm::vec3 Gravity() const;
    void SetGravity(glm::vec3 gravity);  // m/s^2; default (0, -9.81, 0)
    bool QueriesHitTriggers() const;
    void SetQueriesHitTriggers(bool hit);  // default true
    int SolverIterations() const;
    void SetSolverIterations(int iterations);  // 1..100, default 10

    // One Bullet step of dt seconds (or `substeps` equal steps), then contact bookkeeping
    // and delivery of the events. Called from inside a callback, it does nothing (error).
    void Step(float dt, int substeps = 1);
    // True only while Bullet is stepping.
    bool IsStepping() const;

    // Called once per event after each step, in order. Bodies may be created or destroyed
    // from the callback.
    void SetEventCallback(EventCallback callback);
    // The events of the last step (minus those of bodies destroyed since).
    std::span<const ContactEvent> Events() const;

    // nullptr (with an error naming the field) on a bad description.
    RigidBody* CreateBody(const BodyDesc& desc);
    void DestroyBody(RigidBody* body);
    // Bodies made and not destroyed, less the parked ones.
    int BodyCount() const;

    // Takes a body out of the world as destroying it would (its joints and vehicles
    // detached, its pairs and undelivered events dropped without end events) but keeps it,
    // with its colliders and shapes, for RestoreBody: objects that come and go during play
    // (pooled cars) are not built again each time. A parked body is in no step or query.
    void ParkBody(RigidBody* body);
    // Brings a parked body back as CreateBody(desc) would have made it: pose, type, mass,
    // drags, friction, flags, layer and user data from `desc`, at rest, with no forces, awake.
    // The colliders of `desc` must be the body's own (same shapes and sizes, in the same
    // order, within 1e-5 m and 1e-5 of a unit quaternion); when they are not, or `desc` is
    // bad, the body stays parked and the answer is false (destroy it and create one).
    bool RestoreBody(RigidBody* body, const BodyDesc& desc);
    bool IsParked(const RigidBody* body) const;
    int ParkedBodyCount() const;

    // nullptr (with an error) on a bad description. Destroying a body breaks its joints.
    Joint* CreateJoint(const JointDesc& desc);
    void DestroyJoint(Joint* joint);
    // Takes a joint out of the world as destroying it would (its undelivered events dropped)
    // but keeps it for RestoreJoint, so that a ragdoll switched off and on is not built again.
    // A parked joint stays parked while its bodies are parked and restored; destroying either
    // body breaks it (RestoreJoint then answers false). ParkBody detaches the joints of the
    // body that are not parked, as before.
    void ParkJoint(Joint* joint);
    // Brings a parked joint back as CreateJoint(desc) would have made it: its Bullet
    // constraint is made anew, in the same storage, from the bodies' poses now (the rest
    // pose, limits and frames of a new joint; no state of its earlier life), and it is last
    // in every list, as a new joint is. `desc` must join the same bodies with a joint of the
    // same family (cone-twist, hinge, or 6-DOF and fixed); otherwise, when a body was
    // destroyed meanwhile or `desc` is bad, it stays parked and the answer is false (destroy
    // it and create one).
    bool RestoreJoint(Joint* joint, const JointDesc& desc);
    bool IsParked(const Joint* joint) const;

    Vehicle* CreateVehicle(const VehicleDesc& desc);
    void DestroyVehicle(Vehicle* vehicle);
    // A vehicle leaves the world with its chassis when ParkBody parks the chassis, or alone
    // here; it keeps its wheels for RestoreVehicle.
    void ParkVehicle(Vehicle* vehicle);
    // Brings a parked vehicle back as CreateVehicle(desc) would have made it on its chassis:
    // wheels as described, no torque, brake or steering, no spin, every wheel enabled.
    // `desc` must name the same chassis, back in the world (restored), with as many wheels;
    // otherwise, or when the chassis was destroyed, the answer is false (destroy it and
    // create one).
    bool RestoreVehicle(Vehicle* vehicle, const VehicleDesc& desc);
    bool IsParked(const Vehicle* vehicle) const;

    // Rays whose layer mask names at most three layers, all of them in `layers`, walk a tree
    // of those layers' objects alone (made on the first such ray, then kept in step with the
    // world) instead of the whole broad phase: a ray against the scenery skips the bodies of
    // other layers near it. Worth it for layers that mostly stand still (a tree of bodies
    // that move every step costs more to keep than it saves). The answers are the same
    // either way (on a tie between two colliders at the very same distance either may come
    // first); 0 walks the whole broad phase always. Every layer unless set.
    void SetLayerTrees(LayerMask layers);
    LayerMask LayerTrees() const;

    // maxDistance may be infinite (capped at 10 km). Rays starting inside a convex collider
    // do not hit it.
    bool Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, RaycastHit& hit,
                 const QueryFilter& filter = {}) const;
    // One hit per collider, nearest first. Returns the count; `hits` is replaced.
    int RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                   std::vector<RaycastHit>& hits, const QueryFilter& filter = {}) const;
    // Sweeps a sphere; colliders the sphere overlaps at the start are not hit.
    bool SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, float maxDistance,
                    RaycastHit& hit, const QueryFilter& filter = {}) const;
    // One hit per collider, nearest first; colliders overlapped at the start come first with
    // distance 0, point zero and normal -direction.
    int SphereCastAll(glm::vec3 origin, float radius, glm::vec3 direction, float maxDistance,
                      std::vector<RaycastHit>& hits, const QueryFilter& filter = {}) const;
    // Rays test a convex object's own box before Bullet's exact test, which cannot hit an
    // object the ray passes well clear of (on by default; tests turn it off to compare).
    static void SetRayBoxTest(bool on);

    // Colliders touching the sphere, each once. Returns the count; `colliders` is replaced.
    int OverlapSphere(glm::vec3 center, float radius, std::vector<PhysicsCollider*>& colliders,
                      const QueryFilter& filter = {}) const;
    // A cheap test the caller knows (a view angle, a list) that a collider must pass to be
    // in the answer at all. Objects none of whose colliders pass skip the exact contact test,
    // which is what an overlap costs; the answer is the same colliders in the same order as
    // the plain overlap, less those the test turns away.
    struct ColliderPrefilter {
        bool (*accept)(const void* context, const PhysicsCollider& collider) = nullptr;
        const void* context = nullptr;
    };
    int OverlapSphere(glm::vec3 center, float radius, std::vector<PhysicsCollider*>& colliders,
                      const QueryFilter& filter, const ColliderPrefilter& prefilter) const;
    // The same overlap, and rays from its centre as long as its radius against the same
    // filter, each answered exactly as Raycast would. A ray through the whole broad phase is
    // tested on the objects the overlap's own walk visited (the walks visit leaves in the same
    // order, and none the sphere's box misses can meet such a ray), so it needs no walk of its
    // own; a ray within about 2.6 degrees of a world axis, or walking layer trees, or with more
    // than a few dozen objects in the sphere's box, is cast apart.
    struct CentreRay {
        glm::vec3 direction{0.0f, 0.0f, 1.0f};  // non-zero
        bool found = false;
        RaycastHit hit;
    };
    int OverlapSphere(glm::vec3 center, float radius, std::vector<PhysicsCollider*>& colliders,
                      const QueryFilter& filter, const ColliderPrefilter& prefilter,
                      std::span<CentreRay> rays) const;

    // The scenery watch. `beforeChange` is called (with the layers of the object) right
    // before anything that a ray against `layers` could see changes: a body or collider on
    // those layers made, destroyed, parked, restored, moved (a new pose, own-object colliders
    // following their body), reshaped, switched on or off, turned into a trigger, given
    // another type, layer, collision flag or user data, a step while a dynamic body is on
    // one of them (it may move or wake), the layers' own collision rules, the trigger rule
    // of queries and the layer trees. Until then every ray against those layers gives the
    // answer it gave before, so a caller may keep rays for later and cast them in the hook.
    // Hooks must only query. One hook per world; an empty one (or layers 0) stops watching.
    void WatchScenery(LayerMask layers, SceneryHook beforeChange);
    // Changes the watched layers, keeping the hook (callable from inside it).
    void SetWatchedLayers(LayerMask layers);
    // Moves by one at each such change (whether a hook is set or not), for tests.
    uint64_t SceneryRevision() const;

    struct Impl;

private:
    std::unique_ptr<Impl> _impl;
};

}  // namespace engine
