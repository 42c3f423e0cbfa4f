#pragma once
// The look of a scene: one soft directional light, ambient colour, linear fog and the sky.

#include <glm/vec3.hpp>

namespace engine {

struct DirectionalLight {
    glm::vec3 direction{-0.35f, -1.0f, -0.55f};  // where the light travels, world; any length
    glm::vec3 colour{1.0f, 0.97f, 0.9f};         // linear 0..1
    float intensity = 0.75f;                     // multiplies colour, 0..4
    // Wraps the light around the shadow side, 0 (hard Lambert) .. 1 (half the dark side lit).
    float softness = 0.35f;
};

struct Fog {
    bool enabled = false;
    glm::vec3 colour{0.75f, 0.85f, 0.95f};
    float start = 20.0f;  // metres from the camera where fog begins
    float end = 80.0f;    // metres where it is complete (> start)
};

struct Sky {
    enum class Mode { Gradient, Solid };
    Mode mode = Mode::Gradient;
    glm::vec3 top{0.42f, 0.68f, 0.95f};     // top of the screen; the solid colour
    glm::vec3 bottom{0.85f, 0.92f, 0.98f};  // bottom of the screen (gradient only)
};

struct RenderSettings {
    DirectionalLight light;
    glm::vec3 ambient{0.42f, 0.45f, 0.5f};  // added to every lit surface, linear 0..1
    Fog fog;
    Sky sky;
};

}  // namespace engine
