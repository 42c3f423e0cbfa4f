#pragma once
// Surface look of a draw: colour, optional texture, emission, transparency, lighting model.

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <memory>
#include <string>

namespace engine {

class Texture;

struct Material {
    std::string name;
    // Multiplies vertex colour and texture. Alpha (0..1) matters only when transparent.
    glm::vec4 colour{1.0f};
    std::shared_ptr<Texture> texture;  // null for none
    // Added after lighting, linear 0..1 per channel: glowing pickups, hit flashes.
    glm::vec3 emission{0.0f};
    // Rim light strength 0..1: brightens silhouettes so characters stand out from the floor.
    float rim = 0.0f;
    // Alpha-blended, drawn after all opaque draws from back to front, no depth writes.
    bool transparent = false;
    // Colour as is: no light, no ambient (fog still applies when the pass has it).
    bool unlit = false;
    // Draws both faces (the fan of an enemy's view cone seen from below).
    bool doubleSided = false;
};

// What a mesh renderer holds: a shared material, replaced by its own copy the first time it
// is edited. Tinting one enemy edits only that enemy's copy; the others keep the shared one.
class MaterialRef {
public:
    MaterialRef() = default;
    explicit MaterialRef(std::shared_ptr<Material> shared) : _shared(std::move(shared)) {}
    // A copy keeps its own copy of the instance too (a clone of a tinted enemy is tinted).
    MaterialRef(const MaterialRef& other);
    MaterialRef& operator=(const MaterialRef& other);
    MaterialRef(MaterialRef&&) noexcept = default;
    MaterialRef& operator=(MaterialRef&&) noexcept = default;

    // What to draw with: the own copy once there is one, else the shared material.
    const Material* Get() const { return _instance ? _instance.get() : _shared.get(); }
    // The shared material; editing it changes every renderer that has no copy of its own.
    const std::shared_ptr<Material>& Shared() const { return _shared; }
    // Replaces the shared material and drops the own copy.
    void SetShared(std::shared_ptr<Material> shared);
    // The own copy, made from the shared material on first call (a default material when
    // there is none).
    Material& Edit();
    bool HasInstance() const { return _instance != nullptr; }
    // Back to the shared material.
    void DropInstance() { _instance.reset(); }

private:
    std::shared_ptr<Material> _shared;
    std::unique_ptr<Material> _instance;
};

}  // namespace engine
