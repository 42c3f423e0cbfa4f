#pragma once
// Transform shortcuts on world positions. Distances are in metres.

#include <glm/vec3.hpp>

namespace engine {
class Transform;
}

namespace fletch::TransformExtensions {

// Shifts the world position by `delta` along a world axis (0 = x, 1 = y, 2 = z; any other
// axis logs an error and moves nothing).
void Move(engine::Transform& transform, float delta, int indexAxis);
void MoveX(engine::Transform& transform, float delta);
void MoveY(engine::Transform& transform, float delta);
void MoveZ(engine::Transform& transform, float delta);
// Shifts the world position along the transform's own right / up / forward.
void MoveDirectionX(engine::Transform& transform, float delta);
void MoveDirectionY(engine::Transform& transform, float delta);
void MoveDirectionZ(engine::Transform& transform, float delta);

// Replaces one component of the world position (axes as for Move).
void SetPosition(engine::Transform& transform, int indexAxis, float value);
void SetPositionX(engine::Transform& transform, float x);
void SetPositionY(engine::Transform& transform, float y);
void SetPositionZ(engine::Transform& transform, float z);

// The world position one unit ahead: position + forward.
glm::vec3 ForwardPosition(const engine::Transform& transform);

// Moves the transform so that its distance from `center` is within [minRadius, maxRadius]
// (VectorExtensions::ClampInsideSphere).
void ClampUnitSphere(engine::Transform& transform, const glm::vec3& center, float minRadius,
                     float maxRadius);
void ClampUnitSphere(engine::Transform& transform, const glm::vec3& center, float maxRadius);

}  // namespace fletch::TransformExtensions
