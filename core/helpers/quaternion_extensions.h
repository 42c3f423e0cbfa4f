#pragma once
// Look-at rotations and smoothing of rotations.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace fletch::QuaternionExtensions {

// The rotation whose forward (+Z) points along `to - from` with its up as close to `up` as
// it can be (world up by default). When the points are no more than 0.001 m apart there is
// no direction: the result is `fallback` (the identity by default).
glm::quat LoockTarget(const glm::vec3& from, const glm::vec3& to);
glm::quat LoockTarget(const glm::vec3& from, const glm::vec3& to, const glm::vec3& up);
glm::quat LoockTarget(const glm::vec3& from, const glm::vec3& to, const glm::vec3& up,
                      const glm::quat& fallback);

// Smooths `current` towards `target` per Euler axis (degrees, each in [0, 360)), taking the
// shorter way round on each axis, with MathExtensions::SmoothDamp at unlimited speed.
// `velocity` (degrees per second per axis) is kept by the caller between calls. The first
// form steps by the frame's game time (engine::Time::DeltaTime; an engine must be current).
glm::quat SmoothDampQuaternion(const glm::quat& current, const glm::quat& target,
                               glm::vec3& velocity, float smoothTime);
glm::quat SmoothDampQuaternion(const glm::quat& current, const glm::quat& target,
                               glm::vec3& velocity, float smoothTime, float deltaTime);

}  // namespace fletch::QuaternionExtensions
