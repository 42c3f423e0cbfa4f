#pragma once
// Joint components: connect the Rigidbody on their object to a connected Rigidbody (or to the
// world when there is none). For ragdolls put a CharacterJoint on every bone but the root, with
// the parent bone as the connected body.
//
// The joint is made when both bodies are in the physics world, with the bodies' poses at that
// moment as its rest pose; limits measure this body's turn relative to the connected one.
// Anchor and axes are in this object's local space. A joint is taken out of the world before
// either of its bodies, and comes back with them, made again from the poses of that moment
// (a joint switched off with its bodies is kept and remade in place, not built anew).

#include "engine/core/object.h"
#include "engine/physics/physics_types.h"

#include <glm/vec3.hpp>

namespace engine {

class PhysicsSystem;
class Rigidbody;

class JointComponent : public Behaviour {
public:
    ~JointComponent() override;

    Rigidbody* ConnectedBody() const { return _connected.Get(); }
    void SetConnectedBody(Rigidbody* body);
    // Local space of this object, local units.
    glm::vec3 Anchor() const { return _anchor; }
    void SetAnchor(const glm::vec3& anchor);
    // Local space, non-zero: the twist axis (CharacterJoint), the hinge axis (HingeJoint), the
    // primary axis (ConfigurableJoint).
    glm::vec3 Axis() const { return _axis; }
    void SetAxis(const glm::vec3& axis);
    // N, > 0; infinite by default. The joint breaks for good when a row exceeds it.
    float BreakForce() const { return _breakForce; }
    void SetBreakForce(float newtons);
    // Whether the two connected bodies collide with each other (off by default).
    bool EnableCollision() const { return _enableCollision; }
    void SetEnableCollision(bool enable);

    bool IsBroken() const { return _broken; }
    // True while the joint acts in the physics world.
    bool IsInWorld() const { return _joint != nullptr; }

    // The physics description in world space, for the current poses. False when it cannot be
    // made (after logging why, naming the object).
    virtual bool Describe(JointDesc& out) const = 0;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    // Limits changed: the joint is made again on the next step.
    void Changed();

private:
    friend class PhysicsSystem;
    friend class Rigidbody;

    PhysicsSystem* _system = nullptr;
    Ref<Rigidbody> _connected;
    glm::vec3 _anchor{0.0f};
    glm::vec3 _axis{1.0f, 0.0f, 0.0f};
    float _breakForce = kUnbreakable;
    bool _enableCollision = false;

    Joint* _joint = nullptr;
    Joint* _parked = nullptr;  // out of the world since this or a body switched off
    Rigidbody* _boundA = nullptr;
    Rigidbody* _boundB = nullptr;
    bool _waiting = false;  // in the system's list of joints waiting for their bodies
    bool _broken = false;
};

// Cone-twist: twist about Axis() within [low, high], swing within a cone about the other two
// axes. Degrees.
class CharacterJoint final : public JointComponent {
public:
    // Local space, normal to Axis(): swing1 turns about it, swing2 about Axis() x SwingAxis().
    glm::vec3 SwingAxis() const { return _swingAxis; }
    void SetSwingAxis(const glm::vec3& axis);
    float LowTwistLimit() const { return _lowTwist; }    // degrees, -180..high
    float HighTwistLimit() const { return _highTwist; }  // degrees, low..180
    void SetTwistLimits(float lowDegrees, float highDegrees);
    float Swing1Limit() const { return _swing1; }  // degrees, 0..180
    float Swing2Limit() const { return _swing2; }  // degrees, 0..180
    void SetSwingLimits(float swing1Degrees, float swing2Degrees);

    bool Describe(JointDesc& out) const override;

private:
    glm::vec3 _swingAxis{0.0f, 1.0f, 0.0f};
    float _lowTwist = -20.0f;
    float _highTwist = 70.0f;
    float _swing1 = 40.0f;
    float _swing2 = 40.0f;
};

// One rotation about Axis(), optionally limited. Degrees.
class HingeJoint final : public JointComponent {
public:
    bool UseLimits() const { return _useLimits; }
    float MinLimit() const { return _min; }  // degrees
    float MaxLimit() const { return _max; }  // degrees, >= min
    void SetLimits(bool use, float minDegrees, float maxDegrees);

    bool Describe(JointDesc& out) const override;

private:
    bool _useLimits = false;
    float _min = 0.0f;
    float _max = 0.0f;
};

// Welds the two bodies together.
class FixedJoint final : public JointComponent {
public:
    bool Describe(JointDesc& out) const override;
};

enum class JointMotion { Locked, Limited, Free };

// Per-axis motion in the joint frame (x = Axis(), y = SecondaryAxis(), z = x cross y).
class ConfigurableJoint final : public JointComponent {
public:
    glm::vec3 SecondaryAxis() const { return _secondaryAxis; }  // local, normal to Axis()
    void SetSecondaryAxis(const glm::vec3& axis);
    void SetLinearMotion(JointMotion x, JointMotion y, JointMotion z);
    void SetAngularMotion(JointMotion x, JointMotion y, JointMotion z);
    // Limited linear axes move within +-limit (local units, >= 0).
    float LinearLimit() const { return _linearLimit; }
    void SetLinearLimit(float limit);
    // Limited angular axes, degrees: x within [low, high], y within +-y (< 90), z within +-z.
    void SetAngularLimits(float lowX, float highX, float y, float z);

    bool Describe(JointDesc& out) const override;

private:
    glm::vec3 _secondaryAxis{0.0f, 1.0f, 0.0f};
    JointMotion _linear[3] = {JointMotion::Locked, JointMotion::Locked, JointMotion::Locked};
    JointMotion _angular[3] = {JointMotion::Free, JointMotion::Free, JointMotion::Free};
    float _linearLimit = 0.0f;
    float _lowX = -45.0f, _highX = 45.0f, _limitY = 45.0f, _limitZ = 45.0f;
};

}  // namespace engine
