#pragma once
// The physics system: one PhysicsWorld per engine, kept in step with the collider, Rigidbody
// and joint components, and the static Physics facade the game queries.
//
// Each fixed step (after FixedUpdate):
//   1. components enabled since the last step get their bodies, colliders and joints;
//      static colliders and kinematic bodies whose transforms moved are moved; dynamic bodies
//      whose transforms the game moved are teleported; layer changes are applied;
//   2. the world steps once;
//   3. dynamic bodies write their poses to their transforms (parents before children);
//   4. (PostFixedStep) contact and trigger begin/end events go to every behaviour on the
//      objects of both colliders (and of their Rigidbodies when those are other objects):
//      OnCollisionEnter/Exit and OnTriggerEnter/Exit, each once per event. Behaviours get
//      them whether enabled or not, as long as their object is active; a side whose collider
//      has been destroyed, disabled or deactivated meanwhile is skipped.
// Queries see new components at once, but transforms moved since the last step only after
// Physics::SyncTransforms() or the next step.

#include "engine/core/engine.h"
#include "engine/physics/physics_types.h"

#include <glm/vec3.hpp>

#include <initializer_list>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

class Collider;
class JointComponent;
class PhysicsWorld;
class Rigidbody;
class Transform;

// What a contact looks like from one side.
struct Collision {
    Collider* collider = nullptr;      // the other collider
    Rigidbody* rigidbody = nullptr;    // the other's body; nullptr for a static collider
    Transform* transform = nullptr;    // the other's Rigidbody transform, else its collider's
    glm::vec3 point{0.0f};             // m, world; for exits the last point seen
    glm::vec3 normal{0.0f};            // unit, world, from the other towards this side
    glm::vec3 relativeVelocity{0.0f};  // m/s, this side minus the other, before the step
    glm::vec3 impulse{0.0f};           // N s the step applied to this side (zero for exits)
    SceneObject& GetSceneObject() const;
};

struct PhysicsHit {
    glm::vec3 point{0.0f};   // m, world; zero for a sphere cast that starts inside
    glm::vec3 normal{0.0f};  // unit, world, facing the caster
    float distance = 0.0f;   // m along the direction
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // nullptr for a static collider
    Transform* transform = nullptr;  // the Rigidbody's transform, else the collider's
    int triangleIndex = -1;          // mesh colliders: the triangle hit
};

enum class QueryTriggerInteraction {
    UseGlobal,  // Physics::QueriesHitTriggers() (true by default)
    Ignore,
    Collide,
};

class PhysicsSystem final : public EngineSystem {
public:
    explicit PhysicsSystem(Engine& engine);
    ~PhysicsSystem() override;

    // The engine's physics system, made on first use.
    static PhysicsSystem& Of(Engine& engine);

    PhysicsWorld& World() { return *_world; }
    const PhysicsWorld& World() const { return *_world; }

    void FixedStep(float dt) override;
    void PostFixedStep() override;

    // Builds what components enabled since need (cheap when nothing is due).
    void Flush();
    // Flush, then moves static colliders and bodies after their transforms.
    void SyncTransforms();

    int BodyCount() const { return static_cast<int>(_bodies.size()); }
    // Seconds of wall time spent in FixedStep (sync, world step, poses, events) since the
    // system was made; benchmarks read it around a frame to see the physics share.
    double StepWallSeconds() const { return _stepWallSeconds; }
    int StaticColliderCount() const { return static_cast<int>(_statics.size()); }

    // Queries on the world, mapped back to components. Hits on bodies made straight on the
    // world (not through components) come back with null components.
    bool Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, PhysicsHit* hit,
                 LayerMask mask, QueryTriggerInteraction triggers);
    int RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                   std::vector<PhysicsHit>& hits, LayerMask mask, QueryTriggerInteraction triggers);
    bool SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, float maxDistance,
                    PhysicsHit* hit, LayerMask mask, QueryTriggerInteraction triggers);
    int SphereCastAll(glm::vec3 origin, float radius, glm::vec3 direction, float maxDistance,
                      std::vector<PhysicsHit>& hits, LayerMask mask,
                      QueryTriggerInteraction triggers);
    int OverlapSphere(glm::vec3 center, float radius, std::vector<Collider*>& out, LayerMask mask,
                      QueryTriggerInteraction triggers);
    // A cheap test a collider must pass to be in an overlap's answer; objects with no such
    // collider skip the exact contact test.
    using ColliderTest = bool (*)(const void* context, const Collider& collider);
    int OverlapSphere(glm::vec3 center, float radius, std::vector<Collider*>& out, LayerMask mask,
                      QueryTriggerInteraction triggers, ColliderTest accept, const void* context);

    // Rays kept for later: `call(key)` runs once, right before the next change of anything a
    // ray against `layers` could see (PhysicsWorld::WatchScenery), unless forgotten first.
    // Until it runs, RaycastAsBuilt against those layers answers as it would have when the
    // call was asked for. One call per key; asking again replaces it. The call may only query.
    void CallBeforeSceneryChange(const void* key, LayerMask layers, void (*call)(const void* key));
    void ForgetSceneryCall(const void* key);
    // Whether rays against `mask` walk the world's layer trees (PhysicsWorld::SetLayerTrees),
    // whose order only the changes the scenery watch reports can alter.
    bool WalksLayerTrees(LayerMask mask) const;
    // Raycast without building the components enabled since (what Raycast does first).
    bool RaycastAsBuilt(glm::vec3 origin, glm::vec3 direction, float maxDistance, PhysicsHit* hit,
                        LayerMask mask, QueryTriggerInteraction triggers) const;

private:
    friend class Collider;
    friend class Rigidbody;
    friend class JointComponent;
    struct PendingEvent;

    void Queue(Collider* c);
    void Queue(Rigidbody* b);
    void QueueJoint(JointComponent* j);
    void BuildBody(Rigidbody* rb);
    void AttachCollider(Collider* c);
    void MakeJoint(JointComponent* j);
    // `park`: a static collider's body is kept out of the world for its return.
    void UnbindCollider(Collider* c, bool park = false);
    void DropParkedStatic(Collider* c);
    // `park`: the body is kept out of the world for the component's return (disabled,
    // deactivated); else destroyed with any body kept so (the component destroyed).
    void UnbindBody(Rigidbody* rb, bool park);
    // Takes the joint out of the world. Parked (its object or the component switching off),
    // it is kept for MakeJoint to bring back without building it again; otherwise, and with
    // any joint it had parked, it is destroyed.
    void UnbindJoint(JointComponent* j, bool park = false);
    void PullPoses();
    void TranslateEvents();
    void Deliver(const PendingEvent& e, bool sideA);

    Engine& _engine;
    std::unique_ptr<PhysicsWorld> _world;
    std::vector<Rigidbody*> _bodies;  // bound bodies
    std::vector<Collider*> _statics;  // bound static colliders
    std::vector<Ref<Rigidbody>> _dueBodies;
    std::vector<Ref<Collider>> _dueColliders;
    std::vector<Ref<JointComponent>> _waitingJoints;
    // What a flush round works through, swapped with the lists above.
    std::vector<Ref<Rigidbody>> _flushBodies;
    std::vector<Ref<Collider>> _flushColliders;
    std::vector<Ref<JointComponent>> _flushJoints;
    std::vector<PendingEvent> _events;      // translated after the step
    std::vector<PendingEvent> _delivering;  // being delivered
    std::vector<Behaviour*> _receivers;     // scratch of Deliver, kept to spare allocations
    bool _flushing = false;
    bool _jointsDue = false;
    double _stepWallSeconds = 0.0;
    std::vector<PhysicsCollider*> _overlapScratch;  // reused by OverlapSphere
    std::vector<RaycastHit> _rayScratch;            // reused by RaycastAll
    struct SceneryCall {
        const void* key;
        LayerMask layers;
        void (*call)(const void* key);
    };
    void WatchSceneryCalls();
    void RunSceneryCalls(LayerMask changing);
    std::vector<SceneryCall> _sceneryCalls;
    std::vector<SceneryCall> _sceneryDue;  // scratch of RunSceneryCalls
    // Scratch of BuildBody, kept so that bodies coming back do not allocate.
    std::vector<Collider*> _buildFound;
    std::vector<Collider*> _buildTaken;
    BodyDesc _buildDesc;
    BodyDesc _staticDesc;  // of AttachCollider
};

// The static facade over the current engine's physics system, for game code.
class Physics {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    using QTI = QueryTriggerInteraction;

    // maxDistance in m (infinite is capped at 10 km); hits nearest first.
    static bool Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance = kInfinity,
                        LayerMask layerMask = kAllLayers, QTI triggers = QTI::UseGlobal);
    static bool Raycast(glm::vec3 origin, glm::vec3 direction, PhysicsHit& hit,
                        float maxDistance = kInfinity, LayerMask layerMask = kAllLayers,
                        QTI triggers = QTI::UseGlobal);
    // One hit per collider, nearest first.
    static std::vector<PhysicsHit> RaycastAll(glm::vec3 origin, glm::vec3 direction,
                                              float maxDistance = kInfinity,
                                              LayerMask layerMask = kAllLayers,
                                              QTI triggers = QTI::UseGlobal);
    static int RaycastNonAlloc(glm::vec3 origin, glm::vec3 direction, std::vector<PhysicsHit>& hits,
                               float maxDistance = kInfinity, LayerMask layerMask = kAllLayers,
                               QTI triggers = QTI::UseGlobal);
    // Sweeps a sphere of `radius` m; colliders it overlaps at the start are not hit.
    static bool SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, PhysicsHit& hit,
                           float maxDistance = kInfinity, LayerMask layerMask = kAllLayers,
                           QTI triggers = QTI::UseGlobal);
    // One hit per collider, nearest first; colliders overlapped at the start come first with
    // distance 0.
    static std::vector<PhysicsHit> SphereCastAll(glm::vec3 origin, float radius,
                                                 glm::vec3 direction, float maxDistance = kInfinity,
                                                 LayerMask layerMask = kAllLayers,
                                                 QTI triggers = QTI::UseGlobal);
    static int SphereCastNonAlloc(glm::vec3 origin, float radius, glm::vec3 direction,
                                  std::vector<PhysicsHit>& hits, float maxDistance = kInfinity,
                                  LayerMask layerMask = kAllLayers, QTI triggers = QTI::UseGlobal);
    // Colliders touching the sphere, each once.
    static std::vector<Collider*> OverlapSphere(glm::vec3 center, float radius,
                                                LayerMask layerMask = kAllLayers,
                                                QTI triggers = QTI::UseGlobal);
    static int OverlapSphereNonAlloc(glm::vec3 center, float radius,
                                     std::vector<Collider*>& colliders,
                                     LayerMask layerMask = kAllLayers,
                                     QTI triggers = QTI::UseGlobal);
    // The same colliders as above, in the same order, less those `accept` turns away; the
    // exact (costly) contact test runs only on objects with a collider that passes.
    static int OverlapSphereNonAlloc(glm::vec3 center, float radius,
                                     std::vector<Collider*>& colliders, LayerMask layerMask,
                                     QTI triggers, PhysicsSystem::ColliderTest accept,
                                     const void* context);
    static bool CheckSphere(glm::vec3 center, float radius, LayerMask layerMask = kAllLayers,
                            QTI triggers = QTI::UseGlobal);

    // m/s^2; (0, -9.81, 0) by default.
    static glm::vec3 Gravity();
    static void SetGravity(const glm::vec3& gravity);
    static bool QueriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);
    static void SyncTransforms();

    // Layers: 0 is "Default"; "EnemyRagdoll" is registered by the engine.
    static int NameToLayer(std::string_view name);  // -1 for an unknown name
    static std::string_view LayerToName(int layer);
    // Names the lowest free layer (or returns the one already named so).
    static int RegisterLayer(std::string_view name);
    static LayerMask GetMask(std::initializer_list<std::string_view> names);
    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
    static bool GetIgnoreLayerCollision(int a, int b);

private:
    static PhysicsSystem& System();
};

}  // namespace engine
