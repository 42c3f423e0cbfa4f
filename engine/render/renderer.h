#pragma once
// Draws what it is handed: a frame is render settings, a world pass (camera + draw items +
// static batches) and overlay passes drawn on top with a cleared depth buffer (the player's
// hands with their own field of view). Needs a current OpenGL 3.3 core context; one Renderer
// per context.

#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/render_settings.h"

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

struct Material;
class MaterialRef;
class StaticBatch;
class Texture;

struct DrawItem {
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;  // null draws nothing
    glm::mat4 world{1.0f};
    int subMesh = -1;  // -1 draws every sub-mesh with this material
};

// A figure of rigid parts (a character's body parts on its bones) in one draw: `mesh` holds
// every part in the part's own space, with PartIndices() naming each vertex's part; part i is
// drawn at partWorld[i] with the colour, emission and rim of partMaterials[i], and textured
// parts take `texture` (one for the figure). Every part material is opaque, lit and one-sided.
struct PartedItem {
    static constexpr int kMaxParts = 24;
    const Mesh* mesh = nullptr;
    std::span<const glm::mat4> partWorld;
    std::span<const Material* const> partMaterials;
    const Texture* texture = nullptr;
    Bounds worldBounds;  // of every part where it is drawn
};

struct RenderPass {
    Camera camera;
    std::vector<DrawItem> items;
    std::vector<const StaticBatch*> batches;
    std::vector<PartedItem> parted;
    bool fog = true;         // apply the settings' fog to this pass
    bool clearDepth = true;  // overlays: start from an empty depth buffer

    // One item per sub-mesh, sub-mesh i with materials[i] (the last one repeats when there
    // are fewer materials than sub-meshes).
    void Add(const Mesh& mesh, std::span<const Material* const> materials, const glm::mat4& world);
    void Add(const Mesh& mesh, std::span<const MaterialRef> materials, const glm::mat4& world);
    void Add(const Mesh& mesh, const Material& material, const glm::mat4& world);
};

struct Frame {
    RenderSettings settings;
    RenderPass world;
    std::vector<RenderPass> overlays;  // drawn in order after the world, sky not repeated
};

struct FrameStats {
    int drawCalls = 0;      // every glDraw* of the frame, the sky included
    int64_t triangles = 0;  // triangles submitted
    int culled = 0;         // items and batch parts skipped as outside the view
    int meshUploads = 0;    // meshes (re)uploaded to the GPU this frame
    int textureUploads = 0;
};

class Renderer {
public:
    // Compiles the shaders on the current context. Null, with the reason logged, when the
    // context is missing or too old.
    static std::unique_ptr<Renderer> Create();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Renders into the bound framebuffer at width x height pixels. Each pass's camera is used
    // with that viewport size (its own viewportWidth/Height are overridden).
    void Render(const Frame& frame, int width, int height);
    // The same into one rectangle of a framebuffer `framebufferHeight` pixels high (x, y from
    // its top-left corner); the pixels outside it are left as they are.
    void Render(const Frame& frame, int x, int y, int width, int height, int framebufferHeight);

    // Counters of the last Render call.
    const FrameStats& Stats() const { return _stats; }
    // This renderer's id; GPU objects made by another one are made anew when drawn here.
    uint64_t ContextId() const { return _context; }

private:
    struct Gl;  // GL objects and scratch lists, defined in renderer.cpp
    Renderer();
    uint64_t _context;
    FrameStats _stats;
    std::unique_ptr<Gl> _gl;
};

// An off-screen colour + depth target (screenshots at a fixed size, tests). Needs a current
// context; deleted with the object.
class RenderTarget {
public:
    static std::unique_ptr<RenderTarget> Create(int width, int height);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    void Bind() const;          // draw and read into this target
    static void BindDefault();  // back to the window's framebuffer
    int Width() const { return _width; }
    int Height() const { return _height; }

private:
    RenderTarget() = default;
    uint32_t _fbo = 0, _colour = 0, _depth = 0;
    int _width = 0, _height = 0;
};

// The bound framebuffer's pixels as RGBA8, rows from the top (as an image is stored).
std::vector<uint8_t> ReadPixels(int width, int height);
// Writes RGBA8 rows-from-the-top as a PNG; false with an error naming the file on failure.
bool WritePng(const std::string& path, int width, int height, std::span<const uint8_t> rgba);
// ReadPixels + WritePng: what --screenshot does after a frame.
bool SaveScreenshot(const std::string& path, int width, int height);

}  // namespace engine
