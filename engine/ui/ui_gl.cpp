/*
 * Turns interface pictures into GL textures and draws Dear ImGui's draw data with a small shader
 * program of its own. Every texture name is stored with the id of the session that made it, and
 * the functions here delete a name only for that session. A release is therefore only queued, and
 * the GL call comes later from ReleaseQueuedTextures, with the right context current. The renderer
 * goes from Start through any number of Render calls to Stop; uploads and draws put back the GL
 * state they list, so the code around them need not set it again.
 */
#include "engine/ui/ui_gl.h"

#include "engine/render/program_cache.h"
#include "engine/ui/ui_texture.h"

#include <epoxy/gl.h>
#include <imgui.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace engine::ui_detail {
namespace {
// Ids count up from 1, which leaves 0 to mean "no session".
uint64_t g_lastSession = 0;
// Pairs of GL name and owning session, shared by all sessions of the process. Built on first use,
// so the list exists however early the first call comes.
std::vector<std::pair<uint32_t, uint64_t>>& Pending() {
    static std::vector<std::pair<uint32_t, uint64_t>> pending;
    return pending;
}
}  // namespace

uint64_t NewGlSession() {
    return ++g_lastSession;
}

// Makes no GL call, so it needs no current context. A 0 in either argument means there is nothing
// to delete, and the pair is dropped.
void QueueTextureRelease(uint32_t name, uint64_t session) {
    if (name != 0 && session != 0) Pending().emplace_back(name, session);
}

void ReleaseQueuedTextures(uint64_t session) {
    auto& pending = Pending();
    // The last entry fills the hole of a removed one, so `i` stays put to test the entry that just
    // moved in. With sessions 1, 2, 1 and session 1 asked for, two passes at index 0 delete both
    // 1s and the third steps over the 2.
    for (size_t i = 0; i < pending.size();) {
        if (pending[i].second == session) {
            const GLuint name = pending[i].first;
            glDeleteTextures(1, &name);
            pending[i] = pending.back();
            pending.pop_back();
        } else {
            ++i;
        }
    }
}

// Three cases: name and version both current, returned with no GL call; same session but a new
// version, texels sent again under the same name; another session or no name yet, a new name. The
// record is changed through a const texture.
uint32_t UploadTexture(const UiTexture& texture, uint64_t session) {
    UiTexture::Gpu& gpu = texture.GpuState();
    if (gpu.owner == session && gpu.name != 0 && gpu.version == texture.Version()) return gpu.name;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLint unpackAlignment = 4, unpackRowLength = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &unpackRowLength);
    // A name another session made is overwritten in the record, not deleted: it belongs to that
    // session's context, and here the same number could be a different texture.
    if (gpu.owner != session || gpu.name == 0) {
        GLuint name = 0;
        glGenTextures(1, &name);
        gpu.name = name;
        gpu.owner = session;
    }
    glBindTexture(GL_TEXTURE_2D, gpu.name);
    // Only level 0 is uploaded, so the minifying filter must not use mipmaps; GL's default does,
    // and the texture would count as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Without clamping, filtering at a picture's border would blend in texels from the opposite
    // side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Row length 0 tells GL the rows lie one after another at the picture's width; four-byte
    // texels meet the alignment of 4 at any width.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // GL reads width x height x 4 bytes here, so Pixels() must hold at least that many.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.Width(), texture.Height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, texture.Pixels().data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, unpackRowLength);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    // Noted after the upload, so the next call returns early until the picture's version changes.
    gpu.version = texture.Version();
    return gpu.name;
}

void DeleteTexture(const UiTexture& texture, uint64_t session) {
    UiTexture::Gpu& gpu = texture.GpuState();
    if (gpu.owner != session || gpu.name == 0) return;
    const GLuint name = gpu.name;
    glDeleteTextures(1, &name);
    // Clearing the record keeps a later UploadTexture from handing out the deleted name.
    gpu = {};
}

}  // namespace engine::ui_detail

namespace engine::ui_detail {
namespace {

// The interface's shaders: each vertex placed by the orthographic projection of the display,
// each fragment its vertex colour times the texture (the font atlas or an image).
constexpr const char* kVertex =
    "#version 330 core\n"
    "uniform mat4 uProjection;\n"
    "in vec2 aPosition;\n"
    "in vec2 aUv;\n"
    "in vec4 aColour;\n"
    "out vec2 vUv;\n"
    "out vec4 vColour;\n"
    "void main() {\n"
    "    vUv = aUv;\n"
    "    vColour = aColour;\n"
    "    gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);\n"
    "}\n";
// The font atlas is sampled as (1, 1, 1, coverage), so the one product serves both uses: a glyph
// takes the vertex colour with its coverage in alpha, a picture is tinted by it.
constexpr const char* kFragment =
    "#version 330 core\n"
    "uniform sampler2D uTexture;\n"
    "in vec2 vUv;\n"
    "in vec4 vColour;\n"
    "out vec4 oColour;\n"
    "void main() {\n"
    "    oColour = vColour * texture(uTexture, vUv);\n"
    "}\n";

}  // namespace

UiGlRenderer::~UiGlRenderer() = default;

// Does nothing when already started. After a failed build `_program` stays 0, so the next call
// tries again and Render draws nothing.
bool UiGlRenderer::Start() {
    if (_program) return true;
    _program = BuildProgram(kVertex, kFragment, "interface");
    if (!_program) return false;
    // Looked up by name, as the shaders fix no locations; these strings must match the names in
    // the sources above.
    _texture = glGetUniformLocation(_program, "uTexture");
    _projection = glGetUniformLocation(_program, "uProjection");
    _position = glGetAttribLocation(_program, "aPosition");
    _uv = glGetAttribLocation(_program, "aUv");
    _colour = glGetAttribLocation(_program, "aColour");
    glGenVertexArrays(1, &_vao);
    GLuint buffers[2] = {};
    glGenBuffers(2, buffers);
    _vbo = buffers[0];
    _ibo = buffers[1];
    // No storage yet: the first Render finds capacity 0 and allocates.
    _vboBytes = _iboBytes = 0;
    return true;
}

// Needs the context Start ran on. Zeroing the names makes a second Stop do nothing and lets Start
// build everything anew.
void UiGlRenderer::Stop() {
    if (!_program) return;
    glDeleteProgram(_program);
    glDeleteVertexArrays(1, &_vao);
    const GLuint buffers[2] = {_vbo, _ibo};
    glDeleteBuffers(2, buffers);
    _program = _vao = _vbo = _ibo = 0;
    _vboBytes = _iboBytes = 0;
}

void UiGlRenderer::Render(const ImDrawData& data) {
    // Display units times scale give framebuffer pixels: 1280 x 720 at scale 2 is 2560 x 1440. An
    // empty framebuffer returns before any state is touched.
    const int fbWidth = static_cast<int>(data.DisplaySize.x * data.FramebufferScale.x);
    const int fbHeight = static_cast<int>(data.DisplaySize.y * data.FramebufferScale.y);
    if (!_program || fbWidth <= 0 || fbHeight <= 0) return;

    GLint lastActive = 0, lastProgram = 0, lastTexture = 0, lastSampler = 0, lastArray = 0,
          lastVao = 0;
    // The active unit is read before switching to unit 0, because the texture and sampler queries
    // below answer for the active unit.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &lastActive);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_CURRENT_PROGRAM, &lastProgram);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &lastTexture);
    glGetIntegerv(GL_SAMPLER_BINDING, &lastSampler);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &lastArray);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &lastVao);
    GLint lastPolygon[2] = {}, lastViewport[4] = {}, lastScissor[4] = {};
    glGetIntegerv(GL_POLYGON_MODE, lastPolygon);
    glGetIntegerv(GL_VIEWPORT, lastViewport);
    glGetIntegerv(GL_SCISSOR_BOX, lastScissor);
    GLint srcRgb = 0, dstRgb = 0, srcAlpha = 0, dstAlpha = 0, eqRgb = 0, eqAlpha = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &srcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &dstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &srcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &dstAlpha);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &eqRgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &eqAlpha);
    const GLboolean blend = glIsEnabled(GL_BLEND), cull = glIsEnabled(GL_CULL_FACE),
                    depth = glIsEnabled(GL_DEPTH_TEST), stencil = glIsEnabled(GL_STENCIL_TEST),
                    scissor = glIsEnabled(GL_SCISSOR_TEST),
                    restart = glIsEnabled(GL_PRIMITIVE_RESTART);

    // Kept as a function because a draw list can ask for this state again after a callback of its
    // own has changed it.
    auto setUp = [&] {
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        // Alpha has its own source factor so that coverage adds up in the target: 0.5 over 0.5
        // gives 0.5 + 0.5 * 0.5 = 0.75, where GL_SRC_ALPHA would give only 0.5.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
        glEnable(GL_SCISSOR_TEST);
        glDisable(GL_PRIMITIVE_RESTART);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glViewport(0, 0, fbWidth, fbHeight);
        const float l = data.DisplayPos.x, r = data.DisplayPos.x + data.DisplaySize.x;
        const float t = data.DisplayPos.y, b = data.DisplayPos.y + data.DisplaySize.y;
        // Each inner brace is a column, as GL reads it untransposed. The left edge maps to -1 and
        // the right to +1; the top maps to +1, since ImGui's y grows downwards. With l = 0 and r =
        // 800, x = 800 gives 2 - 1 = 1.
        const float projection[4][4] = {
            {2.0f / (r - l), 0.0f, 0.0f, 0.0f},
            {0.0f, 2.0f / (t - b), 0.0f, 0.0f},
            {0.0f, 0.0f, -1.0f, 0.0f},
            {(r + l) / (l - r), (t + b) / (b - t), 0.0f, 1.0f},
        };
        glUseProgram(_program);
        glUniform1i(_texture, 0);
        glUniformMatrix4fv(_projection, 1, GL_FALSE, &projection[0][0]);
        // A sampler object left on unit 0 would override the filters set on the textures.
        glBindSampler(0, 0);
        // Bound before the index buffer and the attributes, because the vertex array records both.
        glBindVertexArray(_vao);
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
        const auto stride = static_cast<GLsizei>(sizeof(ImDrawVert));
        glEnableVertexAttribArray(static_cast<GLuint>(_position));
        glEnableVertexAttribArray(static_cast<GLuint>(_uv));
        glEnableVertexAttribArray(static_cast<GLuint>(_colour));
        glVertexAttribPointer(static_cast<GLuint>(_position), 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
        glVertexAttribPointer(static_cast<GLuint>(_uv), 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
        // Normalised, so a colour byte of 255 reaches the shader as 1.0.
        glVertexAttribPointer(static_cast<GLuint>(_colour), 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
    };
    setUp();

    const ImVec2 clipOff = data.DisplayPos, clipScale = data.FramebufferScale;
    constexpr GLenum kIndexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList* list = data.CmdLists[n];
        const auto vtxBytes = static_cast<GLsizeiptr>(list->VtxBuffer.Size) *
                              static_cast<GLsizeiptr>(sizeof(ImDrawVert));
        const auto idxBytes = static_cast<GLsizeiptr>(list->IdxBuffer.Size) *
                              static_cast<GLsizeiptr>(sizeof(ImDrawIdx));
        // Grown, never shrunk, and rewritten in place: no new storage every frame.
        if (_vboBytes < vtxBytes) {
            _vboBytes = vtxBytes;
            glBufferData(GL_ARRAY_BUFFER, vtxBytes, nullptr, GL_STREAM_DRAW);
        }
        if (_iboBytes < idxBytes) {
            _iboBytes = idxBytes;
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, idxBytes, nullptr, GL_STREAM_DRAW);
        }
        // All lists share the two buffers, each overwriting the one before; GL runs commands in
        // order, so earlier draws still read their own data.
        glBufferSubData(GL_ARRAY_BUFFER, 0, vtxBytes, list->VtxBuffer.Data);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, idxBytes, list->IdxBuffer.Data);
        for (int c = 0; c < list->CmdBuffer.Size; ++c) {
            const ImDrawCmd& cmd = list->CmdBuffer[c];
            if (cmd.UserCallback) {
                // The reset value is a marker to compare with, not a function that can be called.
                if (cmd.UserCallback == ImDrawCallback_ResetRenderState)
                    setUp();
                else
                    cmd.UserCallback(list, &cmd);
                continue;
            }
            const ImVec2 lo((cmd.ClipRect.x - clipOff.x) * clipScale.x,
                            (cmd.ClipRect.y - clipOff.y) * clipScale.y);
            const ImVec2 hi((cmd.ClipRect.z - clipOff.x) * clipScale.x,
                            (cmd.ClipRect.w - clipOff.y) * clipScale.y);
            // Skips empty clip rectangles; an inverted one would hand glScissor a negative size,
            // which is a GL error.
            if (hi.x <= lo.x || hi.y <= lo.y) continue;
            // GL measures the scissor box from the bottom: with a height of 720, a clip from 100
            // to 300 starts at 720 - 300 = 420 and is 200 tall.
            glScissor(static_cast<int>(lo.x), static_cast<int>(fbHeight - hi.y),
                      static_cast<int>(hi.x - lo.x), static_cast<int>(hi.y - lo.y));
            glBindTexture(GL_TEXTURE_2D,
                          static_cast<GLuint>(reinterpret_cast<intptr_t>(cmd.GetTexID())));
            // The index offset is counted in indices and GL wants bytes. The base vertex is added
            // to each index, so 16-bit indices can reach past 65536 vertices.
            glDrawElementsBaseVertex(
                GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount), kIndexType,
                reinterpret_cast<void*>(static_cast<intptr_t>(cmd.IdxOffset * sizeof(ImDrawIdx))),
                static_cast<GLint>(cmd.VtxOffset));
        }
    }

    glUseProgram(static_cast<GLuint>(lastProgram));
    // Texture and sampler go back while unit 0 is still active; only then is the caller's unit
    // selected again.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(lastTexture));
    glBindSampler(0, static_cast<GLuint>(lastSampler));
    glActiveTexture(static_cast<GLenum>(lastActive));
    // This brings back the caller's index buffer too, which is part of the vertex array; the array
    // buffer is not, so it is bound separately.
    glBindVertexArray(static_cast<GLuint>(lastVao));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(lastArray));
    glBlendEquationSeparate(static_cast<GLenum>(eqRgb), static_cast<GLenum>(eqAlpha));
    glBlendFuncSeparate(static_cast<GLenum>(srcRgb), static_cast<GLenum>(dstRgb),
                        static_cast<GLenum>(srcAlpha), static_cast<GLenum>(dstAlpha));
    auto set = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
    set(GL_BLEND, blend);
    set(GL_CULL_FACE, cull);
    set(GL_DEPTH_TEST, depth);
    set(GL_STENCIL_TEST, stencil);
    set(GL_SCISSOR_TEST, scissor);
    set(GL_PRIMITIVE_RESTART, restart);
    glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(lastPolygon[0]));
    glViewport(lastViewport[0], lastViewport[1], lastViewport[2], lastViewport[3]);
    glScissor(lastScissor[0], lastScissor[1], lastScissor[2], lastScissor[3]);
}

}  // namespace engine::ui_detail
