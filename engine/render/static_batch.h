#pragma once
// Static batching: scenery that never moves is merged into one mesh per material (and per
// grid cell, when asked), so a level costs a few draws instead of one per prop.

#include "engine/render/mesh.h"

#include <span>
#include <vector>

namespace engine {

struct DrawItem;
struct Material;

class StaticBatch {
public:
    struct Options {
        // Metres; > 0 splits the merge on a square XZ grid by item centre so parts out of
        // view can be culled. 0 merges each material into one mesh.
        float cellSize = 0.0f;
    };
    struct Part {
        const Material* material;
        Mesh mesh;  // in world space
    };

    StaticBatch() = default;
    // Merges the items (meshes in world space by their matrices). Materials are grouped by
    // address: they must outlive the batch, and an edited MaterialRef copy is a new group.
    explicit StaticBatch(std::span<const DrawItem> items, Options options);
    explicit StaticBatch(std::span<const DrawItem> items) : StaticBatch(items, Options{}) {}

    const std::vector<Part>& Parts() const { return _parts; }
    const Bounds& GetBounds() const { return _bounds; }
    size_t TriangleCount() const;

private:
    std::vector<Part> _parts;
    Bounds _bounds;
};

}  // namespace engine
