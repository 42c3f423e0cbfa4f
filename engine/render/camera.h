#pragma once
// Camera math, free of GL: projection, view, and conversions between the world and screen
// pixels (origin at the top-left, y down, like the pointer).

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, -1.0f};  // unit length
    glm::vec3 At(float distance) const { return origin + direction * distance; }
};

struct Camera {
    enum class Projection { Perspective, Orthographic };

    // Pose in the world. The camera looks along its local -Z with +Y up.
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};

    Projection projection = Projection::Perspective;
    float verticalFov = 60.0f;  // degrees, full angle, 1..179 (perspective)
    // On a viewport narrower than this aspect (width over height), the vertical view widens
    // so the sides show what they show at this aspect: a taller phone sees more sky and
    // ground, never less of the sides. 0 = off (the vertical view is always verticalFov).
    float keepWidthOfAspect = 0.0f;
    float orthographicSize = 5.0f;  // metres, half the view height (orthographic)
    float nearPlane = 0.1f;         // metres, > 0
    float farPlane = 500.0f;        // metres, > nearPlane
    // Size of the picture in pixels; sets the aspect ratio. Portrait phone by default.
    int viewportWidth = 540;
    int viewportHeight = 960;
    // Mirrors the picture left to right (the scene's +Z-forward, +X-right axes seen through
    // this -Z-forward camera); the renderer flips the front-face winding to match.
    bool mirrorX = false;

    float Aspect() const;
    // verticalFov, widened for a viewport narrower than keepWidthOfAspect (degrees).
    float EffectiveVerticalFov() const;
    glm::vec3 Forward() const;
    glm::vec3 Right() const;
    glm::vec3 Up() const;
    // Turns the camera at `position` to look at `target`; `up` must not be parallel to the
    // view direction.
    void LookAt(const glm::vec3& target, const glm::vec3& up = {0.0f, 1.0f, 0.0f});

    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix() const;
    glm::mat4 ViewProjectionMatrix() const { return ProjectionMatrix() * ViewMatrix(); }

    // x, y in pixels from the top-left; z is the depth in metres along the view direction
    // (negative behind the camera, where x and y mean nothing).
    glm::vec3 WorldToScreen(const glm::vec3& world) const;
    // The inverse: pixel (x, y) at depth z metres in front of the camera.
    glm::vec3 ScreenToWorld(const glm::vec3& screen) const;
    // The ray through a pixel, starting on the near plane.
    Ray ScreenPointToRay(const glm::vec2& pixel) const;
};

}  // namespace engine
