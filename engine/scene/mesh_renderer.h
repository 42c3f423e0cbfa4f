#pragma once
// Draws a mesh at its object's transform. Sub-mesh i uses material i (the last repeats).
// A static renderer (scenery that never moves) is merged with others of its material into
// a few large draws; moving it afterwards is not seen until RenderSystem::RebuildStatic().

#include "engine/core/object.h"
#include "engine/render/material.h"

#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Mesh;

class MeshRenderer : public Component {
public:
    std::shared_ptr<const Mesh> mesh;
    std::vector<MaterialRef> materials;
    bool visible = true;
    bool isStatic = false;
    // Called when the renderer is about to be drawn (each pass that takes it), before its
    // mesh is read: a mesh made only for the eye can be brought up to date here, so that
    // nothing is spent on it where nothing is drawn.
    std::function<void()> onWillRender;

    void SetMaterial(std::shared_ptr<Material> m) {
        materials.clear();
        materials.emplace_back(std::move(m));
    }
    // This renderer's own copy of material i, made on first call (tinting one enemy).
    Material& EditMaterial(size_t i = 0);

protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace engine
