#pragma once
// Private to engine/physics: the Bullet objects behind the public handles. Never include
// this from outside the module.

#include "engine/physics/physics_world.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine::physics_internal {

inline btVector3 ToBt(const glm::vec3& v) {
    return btVector3(v.x, v.y, v.z);
}
inline glm::vec3 ToGlm(const btVector3& v) {
    return glm::vec3(v.x(), v.y(), v.z());
}
inline btQuaternion ToBt(const glm::quat& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline glm::quat ToGlm(const btQuaternion& q) {
    return glm::quat(q.w(), q.x(), q.y(), q.z());
}
inline btTransform ToBt(const glm::vec3& p, const glm::quat& q) {
    return btTransform(ToBt(q), ToBt(p));
}

struct BodyImpl;
struct ColliderImpl;
struct JointImpl;
struct VehicleImpl;

// What a Bullet collision object stands for: the user pointer of every object we add.
struct ObjectTag {
    BodyImpl* body = nullptr;
    ColliderImpl* part = nullptr;  // set when the object is one collider's own object
    // The object's leaf in the tree of its layer (LayeredBroadphase), while it has one.
    btDbvtNode* layerLeaf = nullptr;
    int leafLayer = -1;
};

// Bullet's broad phase, plus a tree per layer holding only that layer's objects, made the
// first time a query asks for the layer and from then on kept in step with the broad phase
// itself (every proxy made, moved or destroyed goes through here). A ray whose mask names
// only a few layers walks their trees instead of the whole broad phase, so a sight ray
// against the scenery does not walk every ragdoll body standing near it. Which objects get
// the exact ray test changes, never the test: it is Bullet's own, with the same callback.
class LayeredBroadphase final : public btDbvtBroadphase {
public:
    // Rays whose mask names at most this many layers walk the layer trees.
    static constexpr int kMaxTreeLayers = 3;

    LayeredBroadphase() = default;
    ~LayeredBroadphase() override;

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax,
                                   int shapeType, void* userPtr, int collisionFilterGroup,
                                   int collisionFilterMask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo,
                 btBroadphaseRayCallback& rayCallback, const btVector3& aabbMin,
                 const btVector3& aabbMax) override;

    // The layers the next ray walks, set by a query around its one rayTest; 0 (and any mask
    // naming more than kMaxTreeLayers layers) walks the whole broad phase.
    void SetRayLayers(LayerMask mask) { _rayLayers = mask; }
    // Rays walk trees only when every layer of their mask is one of these (PhysicsWorld::
    // SetLayerTrees); others walk the whole broad phase.
    LayerMask treeLayers = kAllLayers;
    // Whether a ray against `mask` walks the layer trees instead of the whole broad phase.
    bool WalksTrees(LayerMask mask) const;
    // Whether the layer has a tree (for tests).
    bool HasTree(int layer) const { return layer >= 0 && layer < kLayerCount && _trees[layer]; }

private:
    void Insert(btDbvtProxy* proxy);
    void Remove(btDbvtProxy* proxy);
    void BuildTree(int layer);

    std::array<std::unique_ptr<btDbvt>, kLayerCount> _trees;
    btAlignedObjectArray<const btDbvtNode*> _stack;  // reused by every walk
    LayerMask _rayLayers = 0;
};

struct ColliderImpl final : PhysicsCollider {
    BodyImpl* body = nullptr;
    ColliderDesc desc;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;  // points into desc.mesh
    // Triggers and meshes get a collision object of their own that follows the body; the
    // other colliders are children of the body's shape.
    std::unique_ptr<btCollisionObject> part;
    ObjectTag tag;

    bool OwnObject() const { return desc.isTrigger || desc.shape == ColliderShape::Mesh; }
    btTransform Local() const { return ToBt(desc.center, desc.rotation); }
};

struct BodyImpl final : RigidBody {
    PhysicsWorld::Impl* world = nullptr;
    std::unique_ptr<btRigidBody> rb;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<std::unique_ptr<ColliderImpl>> owned;
    std::vector<PhysicsCollider*> colliders;  // the public view, same order as `owned`
    std::vector<ColliderImpl*> core;          // children of rb's shape, by child index
    ObjectTag tag;

    BodyType type = BodyType::Dynamic;
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    float friction = 0.6f;
    float restitution = 0.0f;
    float maxAngularSpeed = 7.0f;
    bool useGravity = true;
    bool detectCollisions = true;
    bool canSleep = true;
    bool ccd = false;
    bool enabled = true;
    bool inWorld = false;
    bool parked = false;  // out of the world, kept for PhysicsWorld::RestoreBody
    int layer = 0;
    void* userData = nullptr;

    // Velocities before the current step, for the relative velocity of new contacts.
    btVector3 preLinear{0, 0, 0};
    btVector3 preAngular{0, 0, 0};

    std::vector<JointImpl*> joints;
    std::vector<VehicleImpl*> vehicles;
    size_t index = 0;  // in the world's body list
};

struct JointImpl final : Joint {
    PhysicsWorld::Impl* world = nullptr;
    JointType type = JointType::ConeTwist;
    BodyImpl* a = nullptr;
    BodyImpl* b = nullptr;
    std::unique_ptr<btTypedConstraint> constraint;
    float breakForce = kUnbreakable;
    bool collideConnected = false;
    bool enabled = true;
    bool broken = false;
    bool inWorld = false;
    // Out of the world, kept (still on its bodies' lists) for PhysicsWorld::RestoreJoint.
    bool parked = false;
    void* userData = nullptr;
};

// Casts wheel rays with our layer rules: never the chassis, triggers or ignored layers.
class VehicleRaycaster : public btVehicleRaycaster {
public:
    explicit VehicleRaycaster(VehicleImpl* v) : _vehicle(v) {}
    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override;

private:
    VehicleImpl* _vehicle;
};

struct VehicleImpl final : Vehicle {
    PhysicsWorld::Impl* world = nullptr;
    BodyImpl* chassis = nullptr;
    std::unique_ptr<VehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    std::vector<WheelDesc> wheels;
    std::vector<float> motorTorque;  // N m
    std::vector<float> brakeTorque;  // N m
    std::vector<char> wheelEnabled;
    // Out of the world, kept (still on its chassis' list) for PhysicsWorld::RestoreVehicle.
    bool parked = false;
};

// Which query hits count: layer mask, trigger rule and the body to skip.
struct QueryRules {
    LayerMask mask = kAllLayers;
    bool triggers = true;
    bool collidingOnly = false;  // skip bodies with collision detection off
    const BodyImpl* ignore = nullptr;

    bool Accept(const btCollisionObject* object) const;
};

// The collider hit inside an object, from the child index Bullet reports (-1 when none).
PhysicsCollider* ColliderOf(const ObjectTag& tag, int childIndex, const btCollisionShape* shape);

// Fixed-step Bullet world: one call runs the given number of equal steps with forces kept
// for all of them (Bullet's own accumulator may run one step fewer through rounding).
class SteppedWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void StepFixed(btScalar dt, int substeps);
};

struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

struct PairKey {
    const btCollisionObject* a;
    const btCollisionObject* b;
    bool operator==(const PairKey&) const = default;
};
// The pair of two objects in a fixed order, whichever side Bullet reports first.
inline PairKey MakePairKey(const btCollisionObject* a, const btCollisionObject* b) {
    return std::less<const void*>()(a, b) ? PairKey{a, b} : PairKey{b, a};
}
inline bool PairKeyLess(const PairKey& x, const PairKey& y) {
    std::less<const void*> less;
    if (x.a != y.a) return less(x.a, y.a);
    return less(x.b, y.b);
}
// An entry of the sorted index of touching pairs; a flat vector keeps its capacity from
// step to step, so steady contact costs no allocation.
struct PairSlot {
    PairKey key;
    size_t index = 0;
};

// A touching pair: begun, not yet ended.
struct PairState {
    const btCollisionObject* objA = nullptr;  // event side A
    const btCollisionObject* objB = nullptr;
    bool trigger = false;
    bool seen = false;  // touched in the step being scanned
    float impulse = 0.0f;
    ContactEvent last;  // bodies, colliders and the latest point/normal
};

// Bullet's default pools hold 4096 contact manifolds and 4096 pair algorithms, about 4.4 MB
// with every page touched when the world is made; the opening list and the ragdoll sandbox
// never hold more than 94 manifolds at once.
// Past the pool Bullet takes what it needs from the heap, so this only sizes the fast path.
inline btDefaultCollisionConstructionInfo CollisionPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 1024;  // manifolds; each about 800 bytes
    info.m_defaultMaxCollisionAlgorithmPoolSize = 1024;  // pair algorithms
    return info;
}

}  // namespace engine::physics_internal

namespace engine {

struct PhysicsWorld::Impl {
    explicit Impl(PhysicsWorld* owner);
    ~Impl();

    PhysicsWorld* owner;
    PhysicsLayers layers;
    uint64_t appliedLayers = 0;

    btDefaultCollisionConfiguration config{physics_internal::CollisionPools()};
    btCollisionDispatcher dispatcher{&config};
    physics_internal::LayeredBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    physics_internal::PairFilter filter;
    physics_internal::SteppedWorld world{&dispatcher, &broadphase, &solver, &config};
    // Shape of a body that has no solid collider of its own; it never pairs or gets hit.
    btSphereShape placeholder{0.05f};

    std::vector<std::unique_ptr<physics_internal::BodyImpl>> bodies;
    int parkedBodies = 0;  // of `bodies`
    std::vector<std::unique_ptr<physics_internal::JointImpl>> joints;
    std::vector<std::unique_ptr<physics_internal::VehicleImpl>> vehicles;

    bool stepping = false;
    bool delivering = false;
    bool queriesHitTriggers = true;
    float lastStepDt = 0.02f;
    EventCallback callback;
    std::vector<ContactEvent> events;
    std::vector<char> eventDropped;  // parallel to events while delivering

    std::vector<physics_internal::PairState> pairs;
    std::vector<physics_internal::PairSlot> pairIndex;  // sorted by key

    // Bullet membership of a body and its own-object colliders.
    void AddToWorld(physics_internal::BodyImpl& body);
    void RemoveFromWorld(physics_internal::BodyImpl& body);
    void Refilter(physics_internal::BodyImpl& body);
    void SyncParts(physics_internal::BodyImpl& body);
    void RebuildShape(physics_internal::BodyImpl& body);
    void ApplyMassAndFlags(physics_internal::BodyImpl& body);
    void ApplyActivation(physics_internal::BodyImpl& body);
    // A vehicle that is not parked rides on the body.
    static bool Carries(const physics_internal::BodyImpl& body);

    void PreStep(float dt, int substeps);
    void PostStep();
    void CollectPairs();
    void CollectJointBreaks();
    void Deliver();

    // Silent removal of pairs and undelivered events naming a body or a collider.
    void DropPairsOf(const physics_internal::BodyImpl* body, const PhysicsCollider* collider);
    void DropEventsOf(const RigidBody* body, const PhysicsCollider* collider, const Joint* joint);
    void RebuildPairIndex();
    // Index in `pairs` of the pair of two objects, or -1.
    ptrdiff_t FindPair(const physics_internal::PairKey& key, size_t firstNew) const;

    void DetachJoint(physics_internal::JointImpl& joint);
    void DetachVehicle(physics_internal::VehicleImpl& vehicle);
    void ParkVehicle(physics_internal::VehicleImpl& vehicle);

    bool TriggersFor(const QueryFilter& filter) const;
    physics_internal::QueryRules RulesFor(const QueryFilter& filter) const;

    // The scenery watch (scenery_watch.cpp): called before anything a ray against the
    // watched layers could see changes, with the layers of the body about to change.
    LayerMask watchedLayers = 0;
    uint64_t sceneryRevision = 0;
    SceneryHook sceneryHook;
    void SceneryWillChange(LayerMask layers);
    void SceneryWillChange(const physics_internal::BodyImpl& body) {
        SceneryWillChange(LayerBit(body.layer));
    }
    // Before a step: a dynamic body on a watched layer may move in it.
    void SceneryBeforeStep();
    // Before own-object colliders follow their body: only a real move is a change.
    void SceneryBeforeSyncParts(const physics_internal::BodyImpl& body);
    // The objects an overlap visited that its rules accept, in walk order (physics_queries.cpp).
    std::vector<const btCollisionObject*> overlapVisited;
};

}  // namespace engine
