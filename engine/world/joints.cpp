/*
 * Turns joint components into the world-space descriptions that physics joints are built from.
 * Setters check and store their values, then call Changed, which removes an existing joint and
 * queues the component with the physics system again. Each Describe starts with BaseFrame, which
 * sets the anchor, the primary axis and a default swing axis, and then adds the limits of its own
 * type. Angles are stored in degrees and converted to radians only in Describe. A limit whose low
 * end lies above its high end stands for free movement.
 */
#include "engine/world/joints.h"

#include "engine/core/log.h"
#include "engine/world/physics_system.h"
#include "engine/world/rigidbody.h"

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <cmath>

namespace engine {

namespace {

// Unit world direction of a local axis; false for a zero axis.
bool WorldAxis(const Transform& t, const glm::vec3& local, glm::vec3& out) {
    const glm::vec3 w = t.TransformDirection(local);
    const float len = glm::length(w);
    // The negated comparison refuses a NaN length as well as a zero one. `out` is written only on
    // success.
    if (!(len > 1e-6f)) return false;
    out = w / len;
    return true;
}

// Gives a unit vector at right angles to `axis`, which must itself be unit length. The double
// cross product keeps the part of `other` that is normal to the axis: for (1, 0, 0) the result is
// (0, 1, 0). Close to Y the helper switches to X, because crossing two nearly parallel vectors
// leaves almost nothing to normalize.
glm::vec3 AnyNormal(const glm::vec3& axis) {
    const glm::vec3 other =
        std::abs(axis.y) < 0.9f ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
    return glm::normalize(glm::cross(glm::cross(axis, other), axis));
}

// Frame shared by every joint type: anchor and primary axis in world space.
bool BaseFrame(const JointComponent& j, const char* kind, JointDesc& out) {
    const Transform& t = j.GetTransform();
    out.anchor = t.TransformPoint(j.Anchor());
    if (!WorldAxis(t, j.Axis(), out.axis)) {
        Log::Error("{} on \"{}\": axis must be non-zero", kind, j.GetSceneObject().Name());
        return false;
    }
    // Hinge and fixed joints keep this arbitrary normal. CharacterJoint and ConfigurableJoint
    // replace it with one made from their own second axis.
    out.swingAxis = AnyNormal(out.axis);
    return true;
}

// The secondary axis made normal to the primary one; false when parallel or zero.
bool NormalAxis(const Transform& t, const glm::vec3& local, const glm::vec3& primary,
                glm::vec3& out) {
    glm::vec3 w;
    if (!WorldAxis(t, local, w)) return false;
    // Removes the part of `w` that lies along the primary axis, which must be unit length. With
    // primary (1, 0, 0), a `w` of (0.6, 0.8, 0) becomes (0, 0.8, 0) and then (0, 1, 0). What is
    // left shrinks as the two axes line up, so a tiny remainder counts as parallel.
    w -= primary * glm::dot(primary, w);
    const float len = glm::length(w);
    if (!(len > 1e-4f)) return false;
    out = w / len;
    return true;
}

}  // namespace

// JointComponent -------------------------------------------------------------------------------

JointComponent::~JointComponent() = default;

// `_system` is null before this, and Changed and OnDestroy test for it. Values set earlier are
// simply stored and are read once OnEnable has queued the joint.
void JointComponent::Awake() {
    _system = &PhysicsSystem::Of(GetEngine());
}

void JointComponent::OnEnable() {
    // A joint marked broken is not brought back by disabling and enabling it. Changed keeps the
    // same rule.
    if (!_broken) _system->QueueJoint(this);
}

void JointComponent::OnDisable() {
    // Passes true to mark this as switching off, unlike the plain unbinding in Changed and
    // OnDestroy.
    _system->UnbindJoint(this, true);
}

void JointComponent::OnDestroy() {
    if (_system) _system->UnbindJoint(this);
}

// The old joint has to go first, since it was built from the former values. A disabled joint only
// keeps the new ones until OnEnable queues it, and a broken one stays out whatever is changed.
void JointComponent::Changed() {
    if (!_system) return;
    if (_joint) _system->UnbindJoint(this);
    if (IsActiveAndEnabled() && !_broken) _system->QueueJoint(this);
}

void JointComponent::SetConnectedBody(Rigidbody* body) {
    _connected = Ref<Rigidbody>(body);
    Changed();
}

void JointComponent::SetAnchor(const glm::vec3& anchor) {
    _anchor = anchor;
    Changed();
}

void JointComponent::SetAxis(const glm::vec3& axis) {
    _axis = axis;
    Changed();
}

void JointComponent::SetBreakForce(float newtons) {
    // Zero, negative and NaN forces are refused, and the joint goes on with its former value and
    // is not rebuilt. Infinity passes.
    if (!(newtons > 0.0f)) {
        Log::Error("Joint on \"{}\": break force {} must be > 0", GetSceneObject().Name(), newtons);
        return;
    }
    _breakForce = newtons;
    Changed();
}

void JointComponent::SetEnableCollision(bool enable) {
    _enableCollision = enable;
    Changed();
}

// CharacterJoint -------------------------------------------------------------------------------

void CharacterJoint::SetSwingAxis(const glm::vec3& axis) {
    // Stored unchecked, because whether it is usable depends on the primary axis too, and the two
    // can be set in either order. Describe tests them together.
    _swingAxis = axis;
    Changed();
}

void CharacterJoint::SetTwistLimits(float lowDegrees, float highDegrees) {
    // Limits of -30..60 pass and 60..-30 are refused. Equal values are allowed. The first test is
    // negated so that a NaN on either side fails it.
    if (!(lowDegrees <= highDegrees) || lowDegrees < -180.0f || highDegrees > 180.0f) {
        Log::Error("CharacterJoint on \"{}\": twist limits {}..{} must be ordered within -180..180",
                   GetSceneObject().Name(), lowDegrees, highDegrees);
        return;
    }
    _lowTwist = lowDegrees;
    _highTwist = highDegrees;
    Changed();
}

void CharacterJoint::SetSwingLimits(float swing1Degrees, float swing2Degrees) {
    // Each swing is a single angle, so it has no low end to compare. Stating the valid range and
    // negating the whole of it refuses NaN too.
    if (!(swing1Degrees >= 0.0f && swing1Degrees <= 180.0f && swing2Degrees >= 0.0f &&
          swing2Degrees <= 180.0f)) {
        Log::Error("CharacterJoint on \"{}\": swing limits {} and {} must be within 0..180",
                   GetSceneObject().Name(), swing1Degrees, swing2Degrees);
        return;
    }
    _swing1 = swing1Degrees;
    _swing2 = swing2Degrees;
    Changed();
}

bool CharacterJoint::Describe(JointDesc& out) const {
    out.type = JointType::ConeTwist;
    if (!BaseFrame(*this, "CharacterJoint", out)) return false;
    // Must follow BaseFrame, because the swing axis is straightened against the world axis that
    // BaseFrame has just written. It overwrites the default normal.
    if (!NormalAxis(GetTransform(), _swingAxis, out.axis, out.swingAxis)) {
        Log::Error("CharacterJoint on \"{}\": swing axis must be non-zero and not along the axis",
                   GetSceneObject().Name());
        return false;
    }
    out.twistLow = glm::radians(_lowTwist);
    out.twistHigh = glm::radians(_highTwist);
    out.swing1 = glm::radians(_swing1);
    out.swing2 = glm::radians(_swing2);
    return true;
}

// HingeJoint -----------------------------------------------------------------------------------

void HingeJoint::SetLimits(bool use, float minDegrees, float maxDegrees) {
    // The order matters only when limits are in use. With `use` false any pair is stored, and
    // Describe ignores it.
    if (use && !(minDegrees <= maxDegrees)) {
        Log::Error("HingeJoint on \"{}\": limits {}..{} must be ordered", GetSceneObject().Name(),
                   minDegrees, maxDegrees);
        return;
    }
    _useLimits = use;
    _min = minDegrees;
    _max = maxDegrees;
    Changed();
}

bool HingeJoint::Describe(JointDesc& out) const {
    out.type = JointType::Hinge;
    if (!BaseFrame(*this, "HingeJoint", out)) return false;
    if (_useLimits) {
        out.hingeLow = glm::radians(_min);
        out.hingeHigh = glm::radians(_max);
    } else {
        // With low above high no angle could lie between them, so the pair marks an unlimited
        // hinge. SetLimits refuses a reversed pair when limits are in use, so real limits cannot
        // be mistaken for this.
        out.hingeLow = 1.0f;
        out.hingeHigh = -1.0f;
    }
    return true;
}

// FixedJoint -----------------------------------------------------------------------------------

bool FixedJoint::Describe(JointDesc& out) const {
    out.type = JointType::Fixed;
    // No limits are added, but the axis still has to be non-zero, as BaseFrame fails without one.
    return BaseFrame(*this, "FixedJoint", out);
}

// ConfigurableJoint ----------------------------------------------------------------------------

void ConfigurableJoint::SetSecondaryAxis(const glm::vec3& axis) {
    _secondaryAxis = axis;
    Changed();
}

void ConfigurableJoint::SetLinearMotion(JointMotion x, JointMotion y, JointMotion z) {
    // Slots 0, 1 and 2 are x, y and z, the same order in which Describe fills the lower and upper
    // limits.
    _linear[0] = x;
    _linear[1] = y;
    _linear[2] = z;
    Changed();
}

void ConfigurableJoint::SetAngularMotion(JointMotion x, JointMotion y, JointMotion z) {
    _angular[0] = x;
    _angular[1] = y;
    _angular[2] = z;
    Changed();
}

void ConfigurableJoint::SetLinearLimit(float limit) {
    // One distance serves every limited axis, in both directions. A limit of 0 is accepted and
    // holds a Limited axis in place just as Locked does.
    if (!(limit >= 0.0f)) {
        Log::Error("ConfigurableJoint on \"{}\": linear limit {} must be >= 0",
                   GetSceneObject().Name(), limit);
        return;
    }
    _linearLimit = limit;
    Changed();
}

void ConfigurableJoint::SetAngularLimits(float lowX, float highX, float y, float z) {
    // X takes a range of its own, while Y and Z each take one angle that Describe mirrors around
    // zero. Y must stay below 90, but Z may reach 180 itself. If one value is bad, none of the
    // four is stored.
    if (!(lowX <= highX) || !(y >= 0.0f && y < 90.0f) || !(z >= 0.0f && z <= 180.0f)) {
        Log::Error(
            "ConfigurableJoint on \"{}\": angular limits need lowX <= highX, 0 <= y < 90 and "
            "0 <= z <= 180 (got {}..{}, {}, {})",
            GetSceneObject().Name(), lowX, highX, y, z);
        return;
    }
    _lowX = lowX;
    _highX = highX;
    _limitY = y;
    _limitZ = z;
    Changed();
}

bool ConfigurableJoint::Describe(JointDesc& out) const {
    out.type = JointType::SixDof;
    if (!BaseFrame(*this, "ConfigurableJoint", out)) return false;
    if (!NormalAxis(GetTransform(), _secondaryAxis, out.axis, out.swingAxis)) {
        Log::Error(
            "ConfigurableJoint on \"{}\": secondary axis must be non-zero and not along the "
            "axis",
            GetSceneObject().Name());
        return false;
    }
    // Each axis becomes a lower and upper bound. With a limit of 0.5, Locked gives 0..0, Limited
    // gives -0.5..0.5, and Free gives the reversed pair 1..-1 that also marks an unlimited hinge.
    for (int i = 0; i < 3; ++i) {
        switch (_linear[i]) {
            case JointMotion::Locked:
                out.linearLower[i] = out.linearUpper[i] = 0.0f;
                break;
            case JointMotion::Limited:
                out.linearLower[i] = -_linearLimit;
                out.linearUpper[i] = _linearLimit;
                break;
            case JointMotion::Free:
                out.linearLower[i] = 1.0f;
                out.linearUpper[i] = -1.0f;
                break;
        }
    }
    // Only Limited axes read these. A Y limit of 30 degrees becomes about -0.524..0.524 radians,
    // while X keeps its separate low and high, which need not be symmetrical.
    const float low[3] = {glm::radians(_lowX), -glm::radians(_limitY), -glm::radians(_limitZ)};
    const float high[3] = {glm::radians(_highX), glm::radians(_limitY), glm::radians(_limitZ)};
    for (int i = 0; i < 3; ++i) {
        switch (_angular[i]) {
            case JointMotion::Locked:
                out.angularLower[i] = out.angularUpper[i] = 0.0f;
                break;
            case JointMotion::Limited:
                out.angularLower[i] = low[i];
                out.angularUpper[i] = high[i];
                break;
            // The same reversed pair as for free linear axes. The stored angular limits are kept,
            // so switching the axis back to Limited brings them into use again.
            case JointMotion::Free:
                out.angularLower[i] = 1.0f;
                out.angularUpper[i] = -1.0f;
                break;
        }
    }
    return true;
}

}  // namespace engine
