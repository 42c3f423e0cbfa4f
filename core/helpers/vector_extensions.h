#pragma once
// Vector shortcuts: one component replaced, points kept inside spheres and circles, random
// points in them, path lengths. Distances are in metres, like the world.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <span>

namespace fletch::VectorExtensions {

// A copy with one component replaced; axis 0 = x, 1 = y, 2 = z. Set with another axis logs
// an error and returns the vector unchanged.
glm::vec3 SetX(glm::vec3 v, float x);
glm::vec3 SetY(glm::vec3 v, float y);
glm::vec3 SetZ(glm::vec3 v, float z);
glm::vec3 Set(glm::vec3 v, int indexAxis, float value);
glm::vec2 SetX(glm::vec2 v, float x);
glm::vec2 SetY(glm::vec2 v, float y);

// The point with its distance from `center` clamped to [minRadius, maxRadius], along the
// same direction; the center itself when the point is within 0.00001 of it.
glm::vec3 ClampInsideSphere(const glm::vec3& point, const glm::vec3& center, float minRadius,
                            float maxRadius);
glm::vec3 ClampInsideSphere(const glm::vec3& point, const glm::vec3& center, float maxRadius);
glm::vec2 ClampInsideCircle(const glm::vec2& point, const glm::vec2& center, float minRadius,
                            float maxRadius);
glm::vec2 ClampInsideCircle(const glm::vec2& point, const glm::vec2& center, float maxRadius);

// center + a random direction times a radius uniform in [minRadius, maxRadius]. The
// direction is a random point of the unit ball (disc), normalised; one within 0.00001 of
// the origin gives no direction, so the result is the center. Draws from engine::Random.
glm::vec3 RandomPointInsideSphere(const glm::vec3& center, float minRadius, float maxRadius);
glm::vec3 RandomPointInsideSphere(const glm::vec3& center, float maxRadius);
glm::vec2 RandomPointInsideCircle(const glm::vec2& center, float minRadius, float maxRadius);
glm::vec2 RandomPointInsideCircle(const glm::vec2& center, float maxRadius);

// The sum of the distances between consecutive points (0 for fewer than two).
float PathLenght(std::span<const glm::vec3> points);
float PathLenght(std::span<const glm::vec2> points);

// (v.x, 0, v.y): a point of the ground plane.
glm::vec3 ConvertToVector3XZ(const glm::vec2& v);
// Each component clamped to [0, 1].
glm::vec2 Clamp01(const glm::vec2& v);

}  // namespace fletch::VectorExtensions
