/*
 * Turns the camera's pose and lens fields into matrices, and converts points between the world and
 * screen pixels. Everything is computed afresh from the fields on each call, so changes take
 * effect at once and no update call is needed. WorldToScreen goes through the matrices, while
 * ScreenToWorld undoes the same steps by hand and must change along with ProjectionMatrix.
 */
#include "engine/render/camera.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

float Camera::Aspect() const {
    return viewportHeight > 0 ? float(std::max(viewportWidth, 1)) / float(viewportHeight) : 1.0f;
}

float Camera::EffectiveVerticalFov() const {
    const float fov = std::clamp(verticalFov, 1.0f, 179.0f);
    const float aspect = Aspect();
    if (keepWidthOfAspect <= 0.0f || aspect >= keepWidthOfAspect) return fov;
    // Half the view's width at depth 1 is tan(fov / 2) * aspect, so scaling the tangent by the
    // ratio of the aspects keeps the sides fixed. With 60 degrees, keepWidthOfAspect 0.5625 and a
    // 400 x 960 viewport, 0.577 becomes 0.779, about 76 degrees.
    const float t = std::tan(glm::radians(fov) * 0.5f) * keepWidthOfAspect / aspect;
    return std::clamp(glm::degrees(2.0f * std::atan(t)), 1.0f, 179.0f);
}

glm::vec3 Camera::Forward() const {
    return rotation * glm::vec3(0.0f, 0.0f, -1.0f);
}
glm::vec3 Camera::Right() const {
    return rotation * glm::vec3(1.0f, 0.0f, 0.0f);
}
glm::vec3 Camera::Up() const {
    return rotation * glm::vec3(0.0f, 1.0f, 0.0f);
}

void Camera::LookAt(const glm::vec3& target, const glm::vec3& up) {
    const glm::vec3 dir = target - position;
    // A target at the camera's own position gives no direction to normalise, so the rotation
    // stays.
    if (glm::length(dir) <= 0.0f) return;
    // quatLookAt returns the rotation whose -Z points along `dir`.
    rotation = glm::quatLookAt(glm::normalize(dir), up);
}

// The conjugate is the inverse only while `rotation` has unit length.
glm::mat4 Camera::ViewMatrix() const {
    // Inverse of the pose: rotate back, then move back.
    const glm::mat4 inv = glm::mat4_cast(glm::conjugate(rotation));
    return glm::translate(inv, -position);
}

glm::mat4 Camera::ProjectionMatrix() const {
    glm::mat4 p;
    if (projection == Projection::Orthographic) {
        const float h = orthographicSize, w = h * Aspect();
        p = glm::ortho(-w, w, -h, h, nearPlane, farPlane);
    } else {
        p = glm::perspective(glm::radians(EffectiveVerticalFov()), Aspect(), nearPlane, farPlane);
    }
    // Multiplied from the left, the flip acts on clip-space x after projection and leaves depth
    // and w alone.
    if (mirrorX) p = glm::scale(glm::mat4(1.0f), glm::vec3(-1.0f, 1.0f, 1.0f)) * p;
    return p;
}

glm::vec3 Camera::WorldToScreen(const glm::vec3& world) const {
    const glm::vec4 view = ViewMatrix() * glm::vec4(world, 1.0f);
    const glm::vec4 clip = ProjectionMatrix() * view;
    const float depth = -view.z;
    const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    const glm::vec2 ndc(clip.x / w, clip.y / w);
    return {(ndc.x * 0.5f + 0.5f) * viewportWidth, (0.5f - ndc.y * 0.5f) * viewportHeight, depth};
}

glm::vec3 Camera::ScreenToWorld(const glm::vec3& screen) const {
    glm::vec2 ndc(screen.x / viewportWidth * 2.0f - 1.0f, 1.0f - screen.y / viewportHeight * 2.0f);
    if (mirrorX) ndc.x = -ndc.x;
    glm::vec3 view;
    if (projection == Projection::Orthographic) {
        view = {ndc.x * orthographicSize * Aspect(), ndc.y * orthographicSize, -screen.z};
    } else {
        const float t = std::tan(glm::radians(EffectiveVerticalFov()) * 0.5f);
        view = {ndc.x * t * Aspect() * screen.z, ndc.y * t * screen.z, -screen.z};
    }
    return position + rotation * view;
}

Ray Camera::ScreenPointToRay(const glm::vec2& pixel) const {
    const glm::vec3 a = ScreenToWorld({pixel, nearPlane});
    if (projection == Projection::Orthographic) return {a, Forward()};
    // Perspective rays fan out from the camera position; a nearPlane above 0 keeps this difference
    // from being zero.
    return {a, glm::normalize(a - position)};
}

}  // namespace engine
