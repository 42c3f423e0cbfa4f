/*
 * Decoded files go through the same size check and copy as raw pixels, and a version counter
 * records when pixels were opened for editing.
 */
#include "engine/render/texture.h"

#include "engine/core/log.h"
#include "engine/render/gpu_release.h"

#include <stb_image.h>

#include <algorithm>

namespace engine {

Texture::~Texture() {
    detail::QueueGpuRelease(_gpu.context, detail::GpuRelease::Kind::Texture, _gpu.name);
}

std::shared_ptr<Texture> Texture::FromPixels(int width, int height, std::span<const uint8_t> rgba) {
    // The sign tests come first, as a negative size cast to size_t would become huge. A 2x3 image
    // needs exactly 24 bytes.
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) {
        Log::Error("texture: {} bytes given for a {}x{} RGBA image (needs {})", rgba.size(), width,
                   height, size_t(std::max(width, 0)) * size_t(std::max(height, 0)) * 4);
        return nullptr;
    }
    auto t = std::make_shared<Texture>();
    t->_width = width;
    t->_height = height;
    t->_pixels.assign(rgba.begin(), rgba.end());
    return t;
}

std::shared_ptr<Texture> Texture::LoadFile(const std::string& path) {
    int w = 0, h = 0, channels = 0;
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data) {
        Log::Error("texture '{}': cannot read image: {}", path, stbi_failure_reason());
        return nullptr;
    }
    auto t = FromPixels(w, h, std::span<const uint8_t>(data, size_t(w) * size_t(h) * 4));
    // FromPixels keeps its own copy, so stb's buffer is freed here whether or not a texture came
    // back.
    stbi_image_free(data);
    return t;
}

std::vector<uint8_t>& Texture::EditPixels() {
    // The version rises when access is taken, not on writing, so call this again for each later
    // edit.
    ++_version;
    return _pixels;
}

}  // namespace engine
