#pragma once
// Rigidbody: puts a scene object under physics. Its colliders (on the object and its children
// down to the next Rigidbody) form its shape.
//
// A dynamic body drives its transform: after every physics step the body's pose is written to
// the transform. Moving the transform yourself teleports the body before the next step
// (keeping its velocity). A kinematic body follows its transform: each step it moves to where
// the transform is, pushing dynamic bodies on the way; MovePosition/MoveRotation move it there
// during the next step instead and write the transform afterwards.
//
// Values set before the body exists (the object inactive, or just created) are kept and used
// when it is built.

#include "engine/core/object.h"
#include "engine/physics/physics_types.h"

#include <vector>

namespace engine {

class Collider;
class JointComponent;
class PhysicsSystem;

// Axes a dynamic body may not move along or turn about (world axes), as bit flags.
enum RigidbodyConstraints : unsigned {
    kFreezeNone = 0,
    kFreezePositionX = 1u << 1,
    kFreezePositionY = 1u << 2,
    kFreezePositionZ = 1u << 3,
    kFreezeRotationX = 1u << 4,
    kFreezeRotationY = 1u << 5,
    kFreezeRotationZ = 1u << 6,
    kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
    kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
    kFreezeAll = kFreezePosition | kFreezeRotation,
};

class Rigidbody final : public Behaviour {
public:
    ~Rigidbody() override;

    float Mass() const { return _mass; }
    void SetMass(float kg);  // > 0
    bool IsKinematic() const { return _isKinematic; }
    // Switching keeps the pose and zeroes the velocities.
    void SetIsKinematic(bool kinematic);
    bool UseGravity() const { return _useGravity; }
    void SetUseGravity(bool use);
    // 1/s, >= 0: speed decays as exp(-drag t).
    float Drag() const { return _drag; }
    void SetDrag(float perSecond);
    // 1/s, >= 0: spin decays as exp(-angularDrag t).
    float AngularDrag() const { return _angularDrag; }
    void SetAngularDrag(float perSecond);
    // rad/s, > 0: spin is clamped to this.
    float MaxAngularVelocity() const { return _maxAngularVelocity; }
    void SetMaxAngularVelocity(float radPerSecond);
    // Off: no contacts or triggers (queries still see the body).
    bool DetectCollisions() const { return _detectCollisions; }
    void SetDetectCollisions(bool detect);
    // Frozen axes are held after every step where they were when frozen (or last moved by
    // the game): velocities along/about them are zeroed and the pose put back. The rotation is
    // held exactly for kFreezeRotation and for X and Z together (an upright character that
    // may still turn about Y); other rotation sets only lose their spin about those axes.
    unsigned Constraints() const { return _constraints; }
    void SetConstraints(unsigned constraints);

    glm::vec3 Velocity() const;  // m/s, world
    void SetVelocity(const glm::vec3& velocity);
    glm::vec3 AngularVelocity() const;  // rad/s, world axes
    void SetAngularVelocity(const glm::vec3& velocity);
    // Velocity of the body's material at a world point, m/s.
    glm::vec3 GetPointVelocity(const glm::vec3& point) const;

    // Forces act on dynamic bodies only; each wakes the body.
    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const glm::vec3& localForce, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const glm::vec3& force, const glm::vec3& point,
                            ForceMode mode = ForceMode::Force);
    void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
    // Pushes away from `center` with a force falling off linearly to zero at `radius` (m);
    // `upwardsModifier` (m) lowers the centre to lift bodies; nothing beyond the radius.
    void AddExplosionForce(float force, const glm::vec3& center, float radius,
                           float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);

    // World pose of the body (the transform's while the body is not built).
    glm::vec3 Position() const;
    glm::quat Rotation() const;
    // Teleports body and transform at once, no implied velocity.
    void SetPosition(const glm::vec3& position);
    void SetRotation(const glm::quat& rotation);
    // Kinematic: moves there during the next step with the matching velocity; dynamic: jumps.
    void MovePosition(const glm::vec3& position);
    void MoveRotation(const glm::quat& rotation);

    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    // True while the body is in the physics world.
    bool IsInWorld() const { return _body != nullptr; }
    // The physics handle (nullptr while not built), for code that needs the world directly.
    RigidBody* Handle() const { return _body; }
    // Re-gathers the colliders (after moving child colliders relative to the body).
    void RefreshColliders();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsSystem;
    friend class Collider;
    friend class JointComponent;

    // Builds the body now if it is due, so calls that need it act at once.
    RigidBody* Built() const;
    // The pose frozen axes are held to: the current one.
    void HoldPose();
    // Zeroes frozen velocity components; after a step also puts frozen axes back.
    void ApplyConstraints(bool afterStep);

    PhysicsSystem* _system = nullptr;
    float _mass = 1.0f;
    float _drag = 0.0f;
    float _angularDrag = 0.05f;
    float _maxAngularVelocity = 7.0f;
    bool _isKinematic = false;
    bool _useGravity = true;
    bool _detectCollisions = true;
    unsigned _constraints = kFreezeNone;
    glm::vec3 _heldPosition{0.0f};
    glm::quat _heldRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 _pendingVelocity{0.0f};
    glm::vec3 _pendingAngularVelocity{0.0f};

    RigidBody* _body = nullptr;
    // The body kept out of the world while this component is disabled or inactive, brought
    // back when it is enabled again (when its colliders are still the same).
    RigidBody* _parked = nullptr;
    std::vector<Collider*> _colliders;     // attached, bound
    std::vector<JointComponent*> _joints;  // bound joints on or to this body
    bool _queued = false;
    bool _moveQueued = false;   // MovePosition/MoveRotation wait for the step
    unsigned _seenVersion = 0;  // transform version the body was last posed from/to
    glm::vec3 _writtenPosition{0.0f};
    glm::quat _writtenRotation{1.0f, 0.0f, 0.0f, 0.0f};
    int _index = -1;  // in the system's body list
    int _depth = 0;   // hierarchy depth, parents written first
};

}  // namespace engine
