/*
 * Bends a three-joint chain so that its tip reaches a target, working purely by world rotations of
 * the joints. The solver first sets the two interior angles for the wanted root-tip distance, then
 * swings the chain onto the target, then rolls it towards the hint, and last blends the tip's
 * rotation. Each step reads positions left by the one before, so the order matters. The component
 * holds the joints, target and weights, registers with the animation system while enabled, and
 * passes its current state to the solver.
 */
#include "engine/animation/two_bone_ik.h"

#include "engine/animation/animation_system.h"
#include "engine/core/engine.h"

#include <glm/geometric.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr float kEpsilon = 1e-6f;

// Returns 0 when either vector is too short to have a direction. The clamp absorbs rounding, since
// a cosine slightly above 1 would make acos return NaN.
float SafeAngle(const glm::vec3& a, const glm::vec3& b) {
    const float la = glm::length(a), lb = glm::length(b);
    if (la < kEpsilon || lb < kEpsilon) return 0.0f;
    return std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f));
}

// Any unit vector perpendicular to v.
glm::vec3 Perpendicular(const glm::vec3& v) {
    // Expects a unit vector. Crossing with X fails when v is nearly along X, so Y takes over
    // there; |x| >= 0.9 leaves |y| at most about 0.44, well away from parallel.
    const glm::vec3 other = std::abs(v.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    return glm::normalize(glm::cross(v, other));
}

// Turns `t` about `axis` (world, unit) by `radians`, keeping its position.
void RotateWorld(Transform& t, const glm::vec3& axis, float radians) {
    if (std::abs(radians) < 1e-7f) return;
    // Multiplying on the left applies the turn in world space, after the current rotation.
    // Normalising stops rounding errors from building up over repeated turns.
    t.SetRotation(glm::normalize(glm::angleAxis(radians, axis) * t.Rotation()));
}

}  // namespace

void SolveTwoBoneIK(Transform& root, Transform& mid, Transform& tip, const glm::vec3& target,
                    const glm::quat& targetRotation, const glm::vec3* hint, float positionWeight,
                    float rotationWeight) {
    positionWeight = std::clamp(positionWeight, 0.0f, 1.0f);
    rotationWeight = std::clamp(rotationWeight, 0.0f, 1.0f);
    if (positionWeight > 0) {
        const glm::vec3 a = root.Position(), b = mid.Position(), c = tip.Position();
        const glm::vec3 t = c + (target - c) * positionWeight;
        const float lab = glm::length(b - a), lcb = glm::length(c - b);
        // A bone of no length has no direction to turn, so the position step is skipped; the
        // rotation step below still runs.
        if (lab > kEpsilon && lcb > kEpsilon) {
            // Keep the target distance inside what the chain can span, so acos stays defined
            // and an unreachable target straightens the arm towards it.
            const float reach = lab + lcb;
            // The lower bound also keeps lat above 0 for bones of equal length with the target at
            // the root, where the division by lat would fail.
            const float lat = std::clamp(glm::length(t - a), std::abs(lab - lcb) + 1e-4f * reach,
                                         reach * (1.0f - 1e-5f));
            // Bend in the plane the chain already bends in; a straight chain bends towards
            // the hint (or any side). The hint's plane is applied at the end.
            glm::vec3 axis = glm::cross(c - a, b - a);
            if (glm::length(axis) < kEpsilon && hint) axis = glm::cross(c - a, *hint - a);
            if (glm::length(axis) < kEpsilon) {
                const glm::vec3 along = glm::length(c - a) > kEpsilon ? c - a : b - a;
                axis = Perpendicular(glm::normalize(along));
            }
            axis = glm::normalize(axis);

            // Interior angles now and wanted (law of cosines).
            const float rootNow = SafeAngle(c - a, b - a);
            const float midNow = SafeAngle(a - b, c - b);
            // With bones of 0.28 and 0.26 and a distance of 0.4, the root angle becomes about 40
            // degrees and the mid angle about 95.
            const float rootWanted = std::acos(
                std::clamp((lab * lab + lat * lat - lcb * lcb) / (2 * lab * lat), -1.0f, 1.0f));
            const float midWanted = std::acos(
                std::clamp((lab * lab + lcb * lcb - lat * lat) / (2 * lab * lcb), -1.0f, 1.0f));
            // The axis points from c - a towards b - a, so a positive turn opens the root angle,
            // and the same sign opens the mid angle. Turning the root leaves this axis unchanged,
            // so it still holds for the mid bone.
            RotateWorld(root, axis, rootWanted - rootNow);
            RotateWorld(mid, axis, midWanted - midNow);

            // Swing the whole chain so the tip points at the target.
            const glm::vec3 tipNow = tip.Position() - root.Position();
            const glm::vec3 toTarget = t - root.Position();
            if (glm::length(tipNow) > kEpsilon && glm::length(toTarget) > kEpsilon) {
                const glm::vec3 from = glm::normalize(tipNow), to = glm::normalize(toTarget);
                const glm::vec3 swingAxis = glm::cross(from, to);
                const float angle = SafeAngle(from, to);
                // A vanishing cross product means the directions are either equal, where nothing
                // is needed, or opposite, where every perpendicular axis serves for the half turn.
                // The angle tells them apart.
                if (glm::length(swingAxis) > kEpsilon) {
                    RotateWorld(root, glm::normalize(swingAxis), angle);
                } else if (angle > 3.0f) {
                    RotateWorld(root, Perpendicular(from), angle);
                }
            }
            // Turn the bend plane about the root-target line towards the hint.
            if (hint && glm::length(toTarget) > kEpsilon) {
                const glm::vec3 line = glm::normalize(toTarget);
                const glm::vec3 elbow = mid.Position() - root.Position();
                const glm::vec3 wanted = *hint - root.Position();
                // Removing the parts along the line leaves the elbow and hint directions as seen
                // down that line. The angle between them is unsigned, so the cross product
                // supplies its sign. Turning about the line leaves the tip on it.
                const glm::vec3 e = elbow - line * glm::dot(elbow, line);
                const glm::vec3 w = wanted - line * glm::dot(wanted, line);
                if (glm::length(e) > kEpsilon && glm::length(w) > kEpsilon) {
                    const float angle = SafeAngle(e, w);
                    const float side = glm::dot(glm::cross(e, w), line) < 0 ? -1.0f : 1.0f;
                    RotateWorld(root, line, side * angle);
                }
            }
        }
    }
    if (rotationWeight > 0) {
        // Read after the position step, because turning the root and mid bones also turns the tip.
        const glm::quat from = tip.Rotation();
        tip.SetRotation(glm::normalize(glm::slerp(from, targetRotation, rotationWeight)));
    }
}

// Pairs the raw pointer with a Ref to its object, so that Bone::Get returns null once the Ref
// tests false. A null transform gives an empty Bone, which clears the slot.
TwoBoneIK::Bone TwoBoneIK::Track(Transform* t) {
    Bone b;
    if (t) {
        b.transform = t;
        b.object = Ref<SceneObject>(&t->GetSceneObject());
    }
    return b;
}

void TwoBoneIK::SetBones(Transform* root, Transform* mid, Transform* tip) {
    _root = Track(root);
    _mid = Track(mid);
    _tip = Track(tip);
}

void TwoBoneIK::SetPositionWeight(float w) {
    _positionWeight = std::clamp(w, 0.0f, 1.0f);
}
void TwoBoneIK::SetRotationWeight(float w) {
    _rotationWeight = std::clamp(w, 0.0f, 1.0f);
}

void TwoBoneIK::Solve() {
    Transform* root = _root.Get();
    Transform* mid = _mid.Get();
    Transform* tip = _tip.Get();
    Transform* target = _target.Get();
    // The four joints are required, while the hint may be missing and is then passed on as null.
    if (!root || !mid || !tip || !target) return;
    if (_positionWeight <= 0 && _rotationWeight <= 0) return;
    Transform* hintT = _hint.Get();
    const glm::vec3 hint = hintT ? hintT->Position() : glm::vec3(0.0f);
    SolveTwoBoneIK(*root, *mid, *tip, target->Position(), target->Rotation(),
                   hintT ? &hint : nullptr, _positionWeight, _rotationWeight);
}

void TwoBoneIK::OnEnable() {
    AnimationSystem::Of(GetEngine()).Add(this);
}

void TwoBoneIK::OnDisable() {
    // The lookup is checked for null, so disabling also works when the engine has no animation
    // system.
    if (auto* s = GetEngine().GetSystem<AnimationSystem>()) s->Remove(this);
}

}  // namespace engine
