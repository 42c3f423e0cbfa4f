#pragma once
// A camera in the scene. The main camera draws the world; cameras with a higher depth draw
// their layers on top with a cleared depth buffer (the player's hands with their own field
// of view). Looks along its object's forward (+Z).

#include "engine/core/object.h"
#include "engine/render/camera.h"

#include <cstdint>

namespace engine {

class SceneCamera : public Behaviour {
public:
    float fieldOfView = 60.0f;  // degrees, vertical, 1..179
    // Screens narrower than this (width over height) widen the vertical view to keep the
    // sides in view (Camera::keepWidthOfAspect); 0 = off. The portrait game's 9:16.
    float keepWidthOfAspect = 9.0f / 16.0f;
    float nearPlane = 0.1f;              // metres
    float farPlane = 300.0f;             // metres
    int depth = 0;                       // lower draws first; the lowest is the world camera
    uint32_t cullingMask = 0xFFFFFFFFu;  // layers it draws (bit i = layer i)
    bool fog = true;

    // The world camera: the enabled camera of lowest depth, preferring one tagged "MainCamera".
    static SceneCamera* Main();

    // The renderer's camera for this pose and the current screen size.
    Camera ToRenderCamera() const;
    // Screen pixels from the top-left; z = metres in front of the camera.
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
    Ray ScreenPointToRay(const glm::vec2& pixel) const;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// The directional light of the scene: its object's forward is where the light travels.
class SceneLight : public Behaviour {
public:
    glm::vec3 colour{1.0f, 0.97f, 0.9f};  // linear 0..1
    float intensity = 0.75f;              // 0..4
    static SceneLight* Main();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
