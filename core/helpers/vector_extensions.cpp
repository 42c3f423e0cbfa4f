/*
 * Computes new vectors from its arguments and changes none of the caller's. The sphere and circle
 * versions share templates for clamping, direction and path length, so 2D and 3D follow the same
 * rules. The random points draw from engine::Random, first for a direction and then for a radius.
 */
#include "core/helpers/vector_extensions.h"

#include "engine/core/log.h"
#include "engine/core/random.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace fletch::VectorExtensions {
namespace {

// At or below this length an offset counts as having no direction, which keeps the divisions below
// away from zero.
constexpr float kCenterEpsilon = 0.00001f;  // metres

// Rescales the offset from the center: the point (3, 4) around the origin with radii 1 and 2 has
// distance 5, clamped to 2, so it is scaled by 0.4 to (1.2, 1.6).
template <class V>
V ClampDistance(const V& point, const V& center, float minRadius, float maxRadius) {
    const V offset = point - center;
    const float distance = glm::length(offset);
    if (distance <= kCenterEpsilon) return center;
    // The minimum is applied last, so it wins if it is the larger: distance 5 with minimum 3 and
    // maximum 2 gives 3.
    const float clamped = std::max(minRadius, std::min(distance, maxRadius));
    return center + offset * (clamped / distance);
}

template <class V>
V Direction(const V& randomPoint) {
    const float length = glm::length(randomPoint);
    return length <= kCenterEpsilon ? V(0.0f) : randomPoint / length;
}

template <class V>
float Lenght(std::span<const V> points) {
    float sum = 0.0f;
    // Starts at 1 so that i - 1 is valid; (0, 0), (3, 4), (3, 10) gives 5 + 6 = 11.
    for (size_t i = 1; i < points.size(); ++i) sum += glm::distance(points[i - 1], points[i]);
    return sum;
}

}  // namespace

glm::vec3 SetX(glm::vec3 v, float x) {
    return {x, v.y, v.z};
}
glm::vec3 SetY(glm::vec3 v, float y) {
    return {v.x, y, v.z};
}
glm::vec3 SetZ(glm::vec3 v, float z) {
    return {v.x, v.y, z};
}
glm::vec3 Set(glm::vec3 v, int indexAxis, float value) {
    // glm's operator[] guards its index with an assert at most, so a bad axis has to be stopped
    // here.
    if (indexAxis < 0 || indexAxis > 2) {
        engine::Log::Error("VectorExtensions::Set: axis {} is not 0 (x), 1 (y) or 2 (z)",
                           indexAxis);
        return v;
    }
    v[indexAxis] = value;
    return v;
}
glm::vec2 SetX(glm::vec2 v, float x) {
    return {x, v.y};
}
glm::vec2 SetY(glm::vec2 v, float y) {
    return {v.x, y};
}

glm::vec3 ClampInsideSphere(const glm::vec3& point, const glm::vec3& center, float minRadius,
                            float maxRadius) {
    return ClampDistance(point, center, minRadius, maxRadius);
}
glm::vec3 ClampInsideSphere(const glm::vec3& point, const glm::vec3& center, float maxRadius) {
    return ClampDistance(point, center, 0.0f, maxRadius);
}
glm::vec2 ClampInsideCircle(const glm::vec2& point, const glm::vec2& center, float minRadius,
                            float maxRadius) {
    return ClampDistance(point, center, minRadius, maxRadius);
}
glm::vec2 ClampInsideCircle(const glm::vec2& point, const glm::vec2& center, float maxRadius) {
    return ClampDistance(point, center, 0.0f, maxRadius);
}

glm::vec3 RandomPointInsideSphere(const glm::vec3& center, float minRadius, float maxRadius) {
    // Only the direction of the random point is kept; the distance is drawn separately. With radii
    // 0 and 10, about half the points land within 5 of the center, an eighth of the volume, so
    // they crowd towards the middle.
    const glm::vec3 direction = Direction(engine::Random::InsideUnitSphere());
    return center + direction * engine::Random::Range(minRadius, maxRadius);
}
glm::vec3 RandomPointInsideSphere(const glm::vec3& center, float maxRadius) {
    return RandomPointInsideSphere(center, 0.0f, maxRadius);
}
glm::vec2 RandomPointInsideCircle(const glm::vec2& center, float minRadius, float maxRadius) {
    const glm::vec2 direction = Direction(engine::Random::InsideUnitCircle());
    return center + direction * engine::Random::Range(minRadius, maxRadius);
}
glm::vec2 RandomPointInsideCircle(const glm::vec2& center, float maxRadius) {
    return RandomPointInsideCircle(center, 0.0f, maxRadius);
}

float PathLenght(std::span<const glm::vec3> points) {
    return Lenght(points);
}
float PathLenght(std::span<const glm::vec2> points) {
    return Lenght(points);
}

// The 2D y becomes z: (3, 7) turns into (3, 0, 7).
glm::vec3 ConvertToVector3XZ(const glm::vec2& v) {
    return {v.x, 0.0f, v.y};
}
glm::vec2 Clamp01(const glm::vec2& v) {
    return {std::clamp(v.x, 0.0f, 1.0f), std::clamp(v.y, 0.0f, 1.0f)};
}

}  // namespace fletch::VectorExtensions
