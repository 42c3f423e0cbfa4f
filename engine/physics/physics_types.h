#pragma once
// Plain data of the physics layer: descriptions of bodies, colliders, joints and vehicles,
// query filters and results, contact and trigger events. No Bullet types here.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace engine {

class RigidBody;
class PhysicsCollider;
class Joint;

// A set of physics layers, bit i for layer i (0..31).
using LayerMask = uint32_t;
inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;
inline constexpr int kLayerCount = 32;
inline constexpr LayerMask LayerBit(int layer) {
    return layer >= 0 && layer < 32 ? 1u << layer : 0u;
}

enum class BodyType {
    Static,     // never moves by itself; teleported only by SetPosition/SetRotation
    Dynamic,    // driven by forces, gravity and contacts
    Kinematic,  // moved by the game; pushes dynamic bodies, is never pushed
};

// How AddForce/AddTorque interpret their argument (mass from the body).
enum class ForceMode {
    Force,           // N (N m for torque), spread over the next step
    Acceleration,    // m/s^2 (rad/s^2), spread over the next step, mass ignored
    Impulse,         // N s (N m s), applied at once
    VelocityChange,  // m/s (rad/s), applied at once, mass ignored
};

enum class ColliderShape { Box, Sphere, Capsule, Mesh };

// A static triangle mesh for mesh colliders, shared between colliders that use it.
struct TriangleMesh {
    std::vector<glm::vec3> vertices;  // m, in the collider's space
    std::vector<uint32_t> indices;    // three per triangle, each < vertices.size()
};

// One collider of a body. Several colliders on one body form a compound shape.
// Sizes are final world sizes: scale is baked in by the caller.
struct ColliderDesc {
    ColliderShape shape = ColliderShape::Box;
    glm::vec3 center{0.0f};                      // m, offset in the body's space
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // in the body's space
    glm::vec3 size{1.0f};                        // Box: full extents, m, each > 0
    float radius = 0.5f;                         // Sphere, Capsule: m, > 0
    float height = 2.0f;                         // Capsule: total length including caps, m
    int axis = 1;                                // Capsule: 0 = X, 1 = Y, 2 = Z
    std::shared_ptr<const TriangleMesh> mesh;    // Mesh: static or kinematic bodies only
    bool isTrigger = false;  // reports trigger events, never pushes or stops anything
    void* userData = nullptr;

    static ColliderDesc Box(glm::vec3 size, glm::vec3 center = glm::vec3(0.0f));
    static ColliderDesc Sphere(float radius, glm::vec3 center = glm::vec3(0.0f));
    static ColliderDesc Capsule(float radius, float height, int axis = 1,
                                glm::vec3 center = glm::vec3(0.0f));
    static ColliderDesc Mesh(std::shared_ptr<const TriangleMesh> mesh);
};

struct BodyDesc {
    BodyType type = BodyType::Dynamic;
    glm::vec3 position{0.0f};                    // m, world
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // world
    float mass = 1.0f;                           // kg, > 0; used while the body is dynamic
    float drag = 0.0f;                           // 1/s, >= 0: speed decays as exp(-drag t)
    float angularDrag = 0.05f;                   // 1/s, >= 0: spin decays as exp(-angularDrag t)
    float friction = 0.6f;                       // Coulomb coefficient, >= 0, combined by product
    float restitution = 0.0f;                    // bounciness 0..1, combined by product
    float maxAngularSpeed = 7.0f;                // rad/s, > 0; spin is clamped to this every step
    bool useGravity = true;
    bool detectCollisions = true;  // off: no contacts or triggers; queries still see it
    bool canSleep = true;
    bool continuousCollision = false;  // swept tests for small fast bodies
    int layer = 0;                     // 0..31
    void* userData = nullptr;
    std::vector<ColliderDesc> colliders;
};

// What queries do with trigger colliders.
enum class TriggerRule {
    UseWorldDefault,  // PhysicsWorld::SetQueriesHitTriggers (true by default)
    Ignore,
    Include,
};

struct QueryFilter {
    LayerMask layerMask = kAllLayers;
    TriggerRule triggers = TriggerRule::UseWorldDefault;
    const RigidBody* ignoreBody = nullptr;  // e.g. the caster's own body
};

struct RaycastHit {
    glm::vec3 point{0.0f};   // m, world; zero for a sphere cast that starts inside
    glm::vec3 normal{0.0f};  // unit, world, facing the caster
    float distance = 0.0f;   // m along the direction (the sphere centre's travel for casts)
    RigidBody* body = nullptr;
    PhysicsCollider* collider = nullptr;
    void* bodyUserData = nullptr;
    void* colliderUserData = nullptr;
    int triangleIndex = -1;  // mesh colliders: the triangle hit
};

enum class ContactEventType {
    ContactBegin,
    ContactEnd,
    TriggerBegin,
    TriggerEnd,
    JointBreak,
};

// Collected during a step and delivered after it. A contact pair is a pair of bodies (a mesh
// or trigger collider pairs on its own); for triggers, A is the trigger side.
struct ContactEvent {
    ContactEventType type = ContactEventType::ContactBegin;
    RigidBody* bodyA = nullptr;
    PhysicsCollider* colliderA = nullptr;
    RigidBody* bodyB = nullptr;
    PhysicsCollider* colliderB = nullptr;
    Joint* joint = nullptr;            // JointBreak only
    glm::vec3 point{0.0f};             // m, world; for ends, the last point seen
    glm::vec3 normal{0.0f};            // unit, world, from B towards A
    glm::vec3 relativeVelocity{0.0f};  // m/s, A minus B at the point, before the step
    float impulse = 0.0f;              // N s the solver applied in the step (contacts)
};

enum class JointType {
    ConeTwist,  // ragdoll shoulder/hip: twist about axis, swing cone about the other two
    Hinge,      // one rotation about axis
    SixDof,     // per-axis linear and angular limits in the joint frame
    Fixed,      // welds the bodies together
};

inline constexpr float kUnbreakable = std::numeric_limits<float>::infinity();

// Anchor and axes are given in world space at creation; the joint keeps the bodies' current
// relative pose as its rest pose. Angles in radians, measuring bodyA's turn relative to bodyB
// (or the world) about the joint axes: put the joint on the child bone as A, its parent as B.
struct JointDesc {
    JointType type = JointType::ConeTwist;
    RigidBody* bodyA = nullptr;             // required, dynamic or kinematic
    RigidBody* bodyB = nullptr;             // nullptr: anchored to the world
    glm::vec3 anchor{0.0f};                 // m, world
    glm::vec3 axis{1.0f, 0.0f, 0.0f};       // world, unit: twist (cone-twist), hinge axis
    glm::vec3 swingAxis{0.0f, 1.0f, 0.0f};  // world, unit, normal to axis
    // ConeTwist: twist within [twistLow, twistHigh] (span up to 2 pi); swing1 about
    // swingAxis, swing2 about axis x swingAxis, each 0..pi.
    float twistLow = -0.35f;
    float twistHigh = 0.35f;
    float swing1 = 0.8f;
    float swing2 = 0.8f;
    // Hinge: angle within [hingeLow, hingeHigh]; hingeLow > hingeHigh leaves it free.
    float hingeLow = 1.0f;
    float hingeHigh = -1.0f;
    // SixDof, in the joint frame (x = axis, y = swingAxis, z = x cross y). lower > upper
    // leaves an axis free, lower == upper locks it. Angular y stays within (-pi/2, pi/2).
    glm::vec3 linearLower{0.0f};   // m
    glm::vec3 linearUpper{0.0f};   // m
    glm::vec3 angularLower{0.0f};  // rad
    glm::vec3 angularUpper{0.0f};  // rad
    bool collideConnected = false;
    float breakForce = kUnbreakable;  // N; the joint breaks when one of its rows exceeds it
    void* userData = nullptr;
};

// One wheel of a raycast vehicle, in the chassis' space (x right, y up, z forward).
struct WheelDesc {
    glm::vec3 connection{0.0f};         // m: top of the suspension in chassis space
    float radius = 0.35f;               // m, > 0
    float suspensionRestLength = 0.3f;  // m, > 0: spring length with no load
    float suspensionTravel = 0.2f;      // m, > 0: how far the spring may compress
    float suspensionStiffness = 30.0f;  // 1/s^2: spring force per metre per kg of chassis
    float dampingCompression = 2.3f;    // 1/s: damping per kg of chassis while compressing
    float dampingRelaxation = 4.4f;     // 1/s: damping per kg of chassis while extending
    float maxSuspensionForce = 0.0f;    // N; 0 = no cap
    float frictionSlip = 10.5f;         // grip: tyre force limit as a multiple of its load, >= 0
    float rollInfluence = 0.1f;         // 0..1: how much side forces roll the chassis
    bool steering = false;
};

struct VehicleDesc {
    RigidBody* chassis = nullptr;  // dynamic body
    std::vector<WheelDesc> wheels;
};

struct WheelState {
    glm::vec3 position{0.0f};                    // m, world: wheel centre, for drawing
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // world: steering and spin, for drawing
    bool inContact = false;
    glm::vec3 contactPoint{0.0f};   // m, world
    glm::vec3 contactNormal{0.0f};  // world
    float suspensionLength = 0.0f;  // m
    float spin = 0.0f;              // rad, accumulated rolling angle
};

}  // namespace engine
