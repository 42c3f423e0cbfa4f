#pragma once
// RGBA8 images kept on the CPU and uploaded to the GPU lazily, like meshes.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

namespace detail {
struct GpuTexture {
    uint32_t name = 0;
    uint64_t context = 0;  // id of the renderer that made it, 0 for none
    uint64_t version = 0;
};
}  // namespace detail

class Texture {
public:
    enum class Filter { Nearest, Linear };  // Nearest keeps pixel-art and palette textures crisp
    enum class Wrap { Repeat, Clamp };

    Texture() = default;
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // `rgba` holds width * height * 4 bytes, rows from the top. Null with an error logged when
    // the size does not match.
    static std::shared_ptr<Texture> FromPixels(int width, int height,
                                               std::span<const uint8_t> rgba);
    // Any format stb_image reads (PNG, JPEG, ...), converted to RGBA. Null with an error naming
    // the file when it is missing or malformed.
    static std::shared_ptr<Texture> LoadFile(const std::string& path);

    int Width() const { return _width; }
    int Height() const { return _height; }
    const std::vector<uint8_t>& Pixels() const { return _pixels; }
    // Editing access marks the texture changed (uploaded again before its next use).
    // A uv of (0, 0) samples the bottom-left pixel, (1, 1) the top-right.
    std::vector<uint8_t>& EditPixels();

    Filter filter = Filter::Linear;
    Wrap wrap = Wrap::Repeat;

    uint64_t Version() const { return _version; }

    // The renderer's bookkeeping of this texture's GPU object; not for game code.
    detail::GpuTexture& Gpu() const { return _gpu; }

private:
    int _width = 0, _height = 0;
    std::vector<uint8_t> _pixels;
    uint64_t _version = 1;
    mutable detail::GpuTexture _gpu;
};

}  // namespace engine
