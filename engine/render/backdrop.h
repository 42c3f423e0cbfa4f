#pragma once
// The calm picture in the bars beside the play area when the window is wider than the game:
// a soft vertical gradient in muted colours of the scene's sky and fog, a shadow where it
// meets the play area and faint diagonal bands. Never black, never the stretched world.

#include "engine/core/screen_layout.h"
#include "engine/render/render_settings.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>

namespace engine {

struct BackdropColours {
    glm::vec3 top{0.0f};  // linear 0..1
    glm::vec3 bottom{0.0f};
};

// The scene's look, muted: less saturated and darker than the sky so the game stands out,
// and never so dark that the bars read as black (every channel's mean at least 0.1).
BackdropColours BackdropColoursFor(const RenderSettings& settings);

// Draws the backdrop on the current GL 3.3 context; made and destroyed with that context.
class Backdrop {
public:
    // Null (and the reason logged) when the shaders do not build.
    static std::unique_ptr<Backdrop> Create();
    ~Backdrop();
    Backdrop(const Backdrop&) = delete;
    Backdrop& operator=(const Backdrop&) = delete;

    // Fills the framebuffer outside `playArea` (window pixels from the top-left).
    void Draw(const BackdropColours& colours, int framebufferWidth, int framebufferHeight,
              const PixelRect& playArea);

private:
    Backdrop() = default;
    uint32_t _program = 0, _vao = 0;
    int _top = -1, _bottom = -1, _play = -1, _size = -1;
};

}  // namespace engine
