#pragma once
// Names of the 32 physics layers and which layer pairs collide (a symmetric matrix).

#include "engine/physics/physics_types.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

class PhysicsLayers {
public:
    // Layer 0 is "Default"; every pair collides.
    PhysicsLayers();

    // Gives a name to the lowest unnamed layer and returns its number; a name already
    // registered returns its layer. -1 (with an error) when the name is empty or all 32
    // layers are named.
    int Register(std::string_view name);
    // Names a given layer (1..31 or 0 renamed); false with an error on a bad number or a
    // name already used by another layer.
    bool Register(int layer, std::string_view name);

    // -1 for an unknown name.
    int NameToLayer(std::string_view name) const;
    // Empty for an unnamed or out-of-range layer.
    std::string_view LayerToName(int layer) const;
    // Mask of the named layers; unknown names add nothing (and log a warning).
    LayerMask GetMask(std::initializer_list<std::string_view> names) const;

    // Symmetric: SetIgnore(a, b) also makes b ignore a.
    void SetIgnore(int a, int b, bool ignore = true);
    bool Ignores(int a, int b) const;
    // Layers that layer `layer` collides with.
    LayerMask CollisionMask(int layer) const;

    // Grows on every change, so a world can tell when to refilter its bodies.
    uint64_t Version() const { return _version; }

private:
    std::array<std::string, kLayerCount> _names;
    std::array<LayerMask, kLayerCount> _collides;
    uint64_t _version = 0;
};

}  // namespace engine
