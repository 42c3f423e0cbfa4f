#pragma once
// GL bookkeeping of interface pictures. Private to the interface.

#include <cstdint>

struct ImDrawData;

namespace engine {
class UiTexture;
}

namespace engine::ui_detail {

// A fresh id for one GL session of an interface system (never 0).
uint64_t NewGlSession();
// A picture went away: its GL name is deleted by its session's next frame.
void QueueTextureRelease(uint32_t name, uint64_t session);
// Deletes the queued names of this session (its context must be current).
void ReleaseQueuedTextures(uint64_t session);
// The picture's GL name in this session, uploading it when new or changed.
uint32_t UploadTexture(const UiTexture& texture, uint64_t session);
// Deletes the picture's GL name if this session made it.
void DeleteTexture(const UiTexture& texture, uint64_t session);

// Draws Dear ImGui's draw data on the current context, exactly as Dear ImGui's own OpenGL 3
// back-end does (the same shader, state and order), with its program made through the
// renderer's program cache: compiling GLSL at all costs the driver its compiler's built-in
// library (Mesa: about 8 MB for good), and the world's programs come from the cache too.
class UiGlRenderer {
public:
    UiGlRenderer() = default;
    ~UiGlRenderer();  // Stop() must have run on the context (a lost context just forgets)
    UiGlRenderer(const UiGlRenderer&) = delete;
    UiGlRenderer& operator=(const UiGlRenderer&) = delete;

    // Makes the program and buffers on the current context; false when the program fails.
    bool Start();
    void Stop();
    bool Started() const { return _program != 0; }
    // Leaves the GL state as it found it (program, texture, buffers, blend, tests, viewport,
    // scissor), as the back-end does.
    void Render(const ImDrawData& data);

private:
    uint32_t _program = 0, _vao = 0, _vbo = 0, _ibo = 0;
    int _texture = -1, _projection = -1, _position = -1, _uv = -1, _colour = -1;
    intptr_t _vboBytes = 0, _iboBytes = 0;
};

}  // namespace engine::ui_detail
