#include "engine/ui/ui_gl.h"

#include "engine/ui/ui_texture.h"

#include <epoxy/gl.h>

#include <utility>
#include <vector>

namespace engine::ui_detail {
namespace {
uint64_t g_lastSession = 0;
std::vector<std::pair<uint32_t, uint64_t>>& Pending() {
    static std::vector<std::pair<uint32_t, uint64_t>> pending;
    return pending;
}
}  // namespace

uint64_t NewGlSession() {
    return ++g_lastSession;
}

void QueueTextureRelease(uint32_t name, uint64_t session) {
    if (name != 0 && session != 0) Pending().emplace_back(name, session);
}

void ReleaseQueuedTextures(uint64_t session) {
    auto& pending = Pending();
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

uint32_t UploadTexture(const UiTexture& texture, uint64_t session) {
    UiTexture::Gpu& gpu = texture.GpuState();
    if (gpu.owner == session && gpu.name != 0 && gpu.version == texture.Version()) return gpu.name;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLint unpackAlignment = 4, unpackRowLength = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &unpackRowLength);
    if (gpu.owner != session || gpu.name == 0) {
        GLuint name = 0;
        glGenTextures(1, &name);
        gpu.name = name;
        gpu.owner = session;
    }
    glBindTexture(GL_TEXTURE_2D, gpu.name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.Width(), texture.Height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, texture.Pixels().data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, unpackRowLength);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    gpu.version = texture.Version();
    return gpu.name;
}

void DeleteTexture(const UiTexture& texture, uint64_t session) {
    UiTexture::Gpu& gpu = texture.GpuState();
    if (gpu.owner != session || gpu.name == 0) return;
    const GLuint name = gpu.name;
    glDeleteTextures(1, &name);
    gpu = {};
}

}  // namespace engine::ui_detail
