/*
 * Makes RGBA pictures from pixels in memory, from a painter callback or from an image file, and
 * hands back the GPU texture when a picture dies. FromPixels fills the CPU pixels at once, and
 * LoadFile decodes a file and goes through it. Deferred stores only the callback, which Paint runs
 * on the first access to the pixels. A failed creation is logged and gives null, so callers must
 * check the pointer.
 */
#include "engine/ui/ui_texture.h"

#include "engine/core/log.h"
#include "engine/ui/ui_gl.h"

#include <stb_image.h>

namespace engine {

UiTexture::~UiTexture() {
    // The name is queued with the session that made it, not deleted here, because a destructor can
    // run with no GL context current. Name 0 means there is no texture to release.
    if (_gpu.name != 0) ui_detail::QueueTextureRelease(_gpu.name, _gpu.owner);
}

std::shared_ptr<UiTexture> UiTexture::FromPixels(int width, int height,
                                                 std::span<const uint8_t> rgba,
                                                 const std::string& name) {
    // The sign tests come first because a negative size cast to size_t would turn huge. The casts
    // widen before multiplying: 30000 x 30000 x 4 is 3.6 billion, too much for a 32-bit int.
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        Log::Error("UiTexture {}: {} bytes of pixels do not make a {} x {} RGBA picture", name,
                   rgba.size(), width, height);
        return nullptr;
    }
    auto t = std::make_shared<UiTexture>();
    t->_width = width;
    t->_height = height;
    t->_name = name;
    t->_pixels.assign(rgba.begin(), rgba.end());
    return t;
}

std::shared_ptr<UiTexture> UiTexture::Deferred(int width, int height,
                                               std::function<std::vector<uint8_t>()> make,
                                               const std::string& name) {
    if (width <= 0 || height <= 0 || !make) {
        Log::Error("UiTexture {}: a deferred picture needs a size and a painter ({} x {})", name,
                   width, height);
        return nullptr;
    }
    auto t = std::make_shared<UiTexture>();
    t->_width = width;
    t->_height = height;
    t->_name = name;
    t->_make = std::move(make);
    return t;
}

void UiTexture::Paint() const {
    // The painter is taken out and the member cleared before the call, so it runs once and a
    // painter that reads this picture's Pixels() does not start Paint again. The explicit null is
    // needed because a moved-from std::function may still hold something.
    const auto make = std::move(_make);
    _make = nullptr;
    _pixels = make();
    const size_t bytes = static_cast<size_t>(_width) * static_cast<size_t>(_height) * 4;
    if (_pixels.size() != bytes) {
        Log::Error("UiTexture {}: {} bytes of pixels do not make a {} x {} RGBA picture", _name,
                   _pixels.size(), _width, _height);
        _pixels.assign(bytes, 0);  // transparent, at the size the picture was made for
    }
}

std::shared_ptr<UiTexture> UiTexture::LoadFile(const std::string& path) {
    int w = 0, h = 0, channels = 0;
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data) {
        Log::Error("UiTexture {}: cannot read the picture: {}", path,
                   stbi_failure_reason() ? stbi_failure_reason() : "unknown reason");
        return nullptr;
    }
    // The size uses 4, not `channels`: stb_image converts to the four channels asked for but
    // reports the file's own count. FromPixels copies the bytes, so the decoded buffer can be
    // freed right after, whether or not it succeeded.
    auto t = FromPixels(w, h, std::span<const uint8_t>(data, static_cast<size_t>(w) * h * 4), path);
    stbi_image_free(data);
    return t;
}

}  // namespace engine
