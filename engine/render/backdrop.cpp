/*
 * Fills the whole framebuffer with a vertical two-colour gradient, faint diagonal bands and a
 * shadow that fades away from the sides of the play area. BackdropColoursFor derives the two
 * colours from the render settings without touching GL, and Draw takes them as uniforms. Create
 * and Draw need a current GL context, as does the destructor. Draw paints over the play area as
 * well, so the picture inside it has to be drawn afterwards.
 */
#include "engine/render/backdrop.h"

#include "engine/render/program_cache.h"

#include <epoxy/gl.h>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>

namespace engine {
namespace {

// Vertices 0, 1 and 2 land at (-1,-1), (3,-1) and (-1,3): one triangle that covers the whole
// screen and needs no vertex buffer.
constexpr const char* kVertex = R"(#version 330 core
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// u_play: the play area in GL pixels (x0, y0, x1, y1, rows from the bottom).
constexpr const char* kFragment = R"(#version 330 core
uniform vec3 u_top;
uniform vec3 u_bottom;
uniform vec4 u_play;
uniform vec2 u_size;
out vec4 o_colour;
void main() {
    vec2 p = gl_FragCoord.xy;
    vec3 c = mix(u_bottom, u_top, clamp(p.y / u_size.y, 0.0, 1.0));
    // Faint wide diagonal bands, so the bars read as a surface rather than a flat fill.
    float band = sin((p.x + p.y) / u_size.y * 18.0);
    c *= 1.0 + 0.035 * band;
    // A soft shadow along the play area's sides.
    float d = max(max(u_play.x - p.x, p.x - u_play.z), 0.0);
    c *= 1.0 - 0.45 * exp(-d / (0.035 * u_size.y));
    o_colour = vec4(c, 1.0);
}
)";

glm::vec3 Muted(glm::vec3 c, float saturation, float brightness) {
    const float grey = glm::dot(c, glm::vec3(0.299f, 0.587f, 0.114f));
    return glm::mix(glm::vec3(grey), c, saturation) * brightness;
}

// Adds the same amount to each channel, which keeps the differences between them: (0.02, 0.04,
// 0.06) has mean 0.04, so a minimum of 0.1 adds 0.06 and gives (0.08, 0.10, 0.12).
glm::vec3 LiftedTo(glm::vec3 c, float minimumMean) {
    const float mean = (c.r + c.g + c.b) / 3.0f;
    if (mean >= minimumMean) return c;
    return c + glm::vec3(minimumMean - mean);
}

}  // namespace

BackdropColours BackdropColoursFor(const RenderSettings& settings) {
    constexpr float kSaturation = 0.55f;  // of the sky's own colourfulness
    constexpr float kMinimumMean = 0.1f;  // per channel, linear: never reads as black
    // Fog wins over the sky when enabled; without it, only a gradient sky has a separate bottom
    // colour to use.
    const glm::vec3 low = settings.fog.enabled                       ? settings.fog.colour
                          : settings.sky.mode == Sky::Mode::Gradient ? settings.sky.bottom
                                                                     : settings.sky.top;
    BackdropColours c;
    c.top = LiftedTo(Muted(settings.sky.top, kSaturation, 0.6f), kMinimumMean);
    // The lower part leans to the ground's ambient tone, darker: a horizon, not a sky.
    c.bottom =
        LiftedTo(Muted(glm::mix(low, settings.ambient, 0.4f), kSaturation, 0.45f), kMinimumMean);
    c.top = glm::clamp(c.top, glm::vec3(0.0f), glm::vec3(1.0f));
    c.bottom = glm::clamp(c.bottom, glm::vec3(0.0f), glm::vec3(1.0f));
    return c;
}

std::unique_ptr<Backdrop> Backdrop::Create() {
    // From the program cache, as every program (a compile would set up the driver's whole
    // shader compiler for this one).
    const GLuint p = BuildProgram(kVertex, kFragment, "backdrop");
    // Callers must handle null: no object exists without a linked program.
    if (!p) return nullptr;
    std::unique_ptr<Backdrop> b(new Backdrop());
    b->_program = p;
    glGenVertexArrays(1, &b->_vao);
    b->_top = glGetUniformLocation(p, "u_top");
    b->_bottom = glGetUniformLocation(p, "u_bottom");
    b->_play = glGetUniformLocation(p, "u_play");
    b->_size = glGetUniformLocation(p, "u_size");
    return b;
}

Backdrop::~Backdrop() {
    glDeleteProgram(_program);
    glDeleteVertexArrays(1, &_vao);
}

// Leaves the full-framebuffer viewport set and scissor, depth test, blending and culling off, so
// later passes must set what they need.
void Backdrop::Draw(const BackdropColours& colours, int framebufferWidth, int framebufferHeight,
                    const PixelRect& playArea) {
    // At least 1, because the shader divides by u_size.y.
    const int w = std::max(1, framebufferWidth), h = std::max(1, framebufferHeight);
    glViewport(0, 0, w, h);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(_program);
    glUniform3fv(_top, 1, glm::value_ptr(colours.top));
    glUniform3fv(_bottom, 1, glm::value_ptr(colours.bottom));
    // PixelRect counts rows from the top, GL from the bottom: with h 1080, y 100 and height 800,
    // the area spans GL rows 180 to 980.
    const float glY0 = static_cast<float>(h - playArea.y - playArea.height);
    glUniform4f(_play, static_cast<float>(playArea.x), glY0,
                static_cast<float>(playArea.x + playArea.width), glY0 + playArea.height);
    glUniform2f(_size, static_cast<float>(w), static_cast<float>(h));
    // The core profile refuses to draw without a bound vertex array, even one with no attributes.
    glBindVertexArray(_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glUseProgram(0);
}

}  // namespace engine
