#pragma once
// Draws the mesh renderers under its object as one draw: a character whose parts hang on its
// bones (see PartedItem). Every frame it takes each part where its bone put it, with the
// part's current material, visibility and mesh, so tints, hidden parts, ragdolls and
// attachments hung on a bone later all show as they would part by part. A part it cannot
// take (transparent, unlit or double-sided, several materials, a second texture, more than
// PartedItem::kMaxParts parts) is drawn on its own, as are parts under a nearer figure.

#include "engine/core/object.h"
#include "engine/render/mesh.h"

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

class MeshRenderer;
class RenderSystem;
class Texture;
struct Material;
struct PartedItem;

class FigureRenderer : public Component {
public:
    // Off: every part is drawn on its own.
    bool enabled = true;

    // Parts taken into the one draw by the frame last built.
    int DrawnPartCount() const { return static_cast<int>(_world.size()); }
    // The mesh of every taken part, each vertex naming its part; rebuilt when the set of
    // parts or one of their meshes changes.
    const Mesh* CombinedMesh() const { return _mesh.get(); }

private:
    friend class RenderSystem;
    // Takes `r` into this frame's draw of pass `pass`; false when it must be drawn alone.
    bool Take(MeshRenderer& r, uint64_t frame, int pass);
    // The frame's draw, once every part was offered.
    bool Finish(PartedItem& out);

    uint64_t _frame = 0;
    uint64_t _listed = 0;  // the frame whose pass list holds this figure
    int _pass = -1;
    const Texture* _texture = nullptr;
    std::vector<const Mesh*> _meshes;
    std::vector<glm::mat4> _world;
    std::vector<const Material*> _materials;
    Bounds _bounds;
    std::vector<std::pair<const Mesh*, uint64_t>> _builtFrom;
    std::shared_ptr<Mesh> _mesh;
};

}  // namespace engine
