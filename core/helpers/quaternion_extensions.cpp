/*
 * Builds look-at rotations and damps one rotation towards another. The shorter overloads fill in
 * defaults and forward to the longest one. Damping splits both rotations into Euler angles, moves
 * each axis separately with its own velocity component, and builds a quaternion from the results.
 */
#include "core/helpers/quaternion_extensions.h"

#include "core/helpers/math_extensions.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <limits>

namespace fletch::QuaternionExtensions {
namespace {
constexpr float kSamePointDistance = 0.001f;  // metres

// fmod keeps the sign of its first argument, so -90 stays -90 and needs the added turn to become
// 270.
float Wrap360(float degrees) {
    float w = std::fmod(degrees, 360.0f);
    if (w < 0.0f) w += 360.0f;
    return w;
}
}  // namespace

glm::quat LoockTarget(const glm::vec3& from, const glm::vec3& to) {
    return LoockTarget(from, to, glm::vec3(0, 1, 0), glm::quat(1, 0, 0, 0));
}
glm::quat LoockTarget(const glm::vec3& from, const glm::vec3& to, const glm::vec3& up) {
    return LoockTarget(from, to, up, glm::quat(1, 0, 0, 0));
}
glm::quat LoockTarget(const glm::vec3& from, const glm::vec3& to, const glm::vec3& up,
                      const glm::quat& fallback) {
    const glm::vec3 direction = to - from;
    if (glm::length(direction) <= kSamePointDistance) return fallback;
    return engine::LookRotation(direction, up);
}

glm::quat SmoothDampQuaternion(const glm::quat& current, const glm::quat& target,
                               glm::vec3& velocity, float smoothTime) {
    return SmoothDampQuaternion(current, target, velocity, smoothTime, engine::Time::DeltaTime());
}

glm::quat SmoothDampQuaternion(const glm::quat& current, const glm::quat& target,
                               glm::vec3& velocity, float smoothTime, float deltaTime) {
    const glm::vec3 from = engine::QuatToEuler(current);
    const glm::vec3 to = engine::QuatToEuler(target);
    glm::vec3 damped;
    for (int axis = 0; axis < 3; ++axis) {
        // From 350 to 10 the difference -340 wraps to 20; from 10 to 350 it is 340, which the next
        // line turns into -20.
        float difference = Wrap360(Wrap360(to[axis]) - Wrap360(from[axis]));
        if (difference > 180.0f) difference -= 360.0f;
        // The goal is relative to the start and may leave 0..360, such as 350 towards 370, because
        // SmoothDamp treats angles as plain numbers.
        damped[axis] = MathExtensions::SmoothDamp(
            from[axis], from[axis] + difference, velocity[axis], smoothTime,
            std::numeric_limits<float>::infinity(), deltaTime);
    }
    return engine::EulerToQuat(damped);
}

}  // namespace fletch::QuaternionExtensions
