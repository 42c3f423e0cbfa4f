#pragma once
// RGBA8 pictures for interface images (icons, photos), kept on the CPU and uploaded to the GPU
// when first drawn with GL.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class UiTexture {
public:
    UiTexture() = default;
    ~UiTexture();
    UiTexture(const UiTexture&) = delete;
    UiTexture& operator=(const UiTexture&) = delete;

    // `rgba` holds width * height * 4 bytes, rows from the top. Null, with an error naming
    // `name`, when the size does not match.
    static std::shared_ptr<UiTexture> FromPixels(int width, int height,
                                                 std::span<const uint8_t> rgba,
                                                 const std::string& name = "pixels");
    // A picture that `make` paints (width * height * 4 bytes, as for FromPixels) the first
    // time its pixels are needed: drawn, read or edited. For pictures that take time to
    // paint and that the player may never see.
    static std::shared_ptr<UiTexture> Deferred(int width, int height,
                                               std::function<std::vector<uint8_t>()> make,
                                               const std::string& name = "pixels");
    // A PNG (or any format stb_image reads), converted to RGBA. Null, with an error naming the
    // file, when it is missing or malformed.
    static std::shared_ptr<UiTexture> LoadFile(const std::string& path);

    int Width() const { return _width; }
    int Height() const { return _height; }
    const std::string& Name() const { return _name; }
    const std::vector<uint8_t>& Pixels() const {
        if (_make) Paint();
        return _pixels;
    }
    // Editing access marks the picture changed (uploaded again before its next GL draw).
    std::vector<uint8_t>& EditPixels() {
        if (_make) Paint();
        ++_version;
        return _pixels;
    }
    // True while a Deferred picture has not been painted yet.
    bool IsDeferred() const { return static_cast<bool>(_make); }
    uint64_t Version() const { return _version; }

    // GPU bookkeeping, for the interface's drawing code only.
    struct Gpu {
        uint32_t name = 0;
        uint64_t owner = 0;  // the GL session that made it, 0 for none
        uint64_t version = 0;
    };
    Gpu& GpuState() const { return _gpu; }

private:
    void Paint() const;

    int _width = 0, _height = 0;
    std::string _name;
    mutable std::function<std::vector<uint8_t>()> _make;
    mutable std::vector<uint8_t> _pixels;
    uint64_t _version = 1;
    mutable Gpu _gpu;
};

}  // namespace engine
