/*
 * Keeps a table of layer names and, per layer, a mask of the layers it collides with. Both
 * Register overloads go through NameToLayer first, so no name ever sits on two layers. SetIgnore
 * edits both rows of a pair, which lets Ignores and CollisionMask read just one. Successful writes
 * raise the version counter; failed ones leave everything as it was.
 */
#include "engine/physics/physics_layers.h"

#include "engine/core/log.h"

namespace engine {

PhysicsLayers::PhysicsLayers() {
    _names[0] = "Default";
    _collides.fill(kAllLayers);
}

int PhysicsLayers::Register(std::string_view name) {
    if (name.empty()) {
        Log::Error("PhysicsLayers: cannot register a layer with an empty name");
        return -1;
    }
    // Tested against 0, not truth, because layer 0 is a valid match. A repeated name returns here
    // without raising the version.
    if (int existing = NameToLayer(name); existing >= 0) return existing;
    for (int i = 0; i < kLayerCount; ++i) {
        if (_names[i].empty()) {
            _names[i] = name;
            ++_version;
            return i;
        }
    }
    Log::Error("PhysicsLayers: no free layer for '{}' (all {} are named)", name, kLayerCount);
    return -1;
}

bool PhysicsLayers::Register(int layer, std::string_view name) {
    if (layer < 0 || layer >= kLayerCount) {
        Log::Error("PhysicsLayers: layer {} for '{}' is outside 0..{}", layer, name,
                   kLayerCount - 1);
        return false;
    }
    if (name.empty()) {
        Log::Error("PhysicsLayers: cannot name layer {} with an empty name", layer);
        return false;
    }
    int existing = NameToLayer(name);
    // Giving a layer the name it already has passes this test and still raises the version.
    if (existing >= 0 && existing != layer) {
        Log::Error("PhysicsLayers: name '{}' is already layer {}", name, existing);
        return false;
    }
    _names[layer] = name;
    ++_version;
    return true;
}

int PhysicsLayers::NameToLayer(std::string_view name) const {
    // Unnamed slots hold empty strings, so an empty name would otherwise match the first of them.
    if (name.empty()) return -1;
    for (int i = 0; i < kLayerCount; ++i)
        if (_names[i] == name) return i;
    return -1;
}

std::string_view PhysicsLayers::LayerToName(int layer) const {
    if (layer < 0 || layer >= kLayerCount) return {};
    // The view points into the stored string, so renaming this layer can leave it dangling.
    return _names[layer];
}

LayerMask PhysicsLayers::GetMask(std::initializer_list<std::string_view> names) const {
    LayerMask mask = 0;
    for (std::string_view n : names) {
        int layer = NameToLayer(n);
        if (layer < 0)
            Log::Warning("PhysicsLayers: unknown layer '{}' in a mask", n);
        else
            mask |= LayerBit(layer);
    }
    return mask;
}

void PhysicsLayers::SetIgnore(int a, int b, bool ignore) {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
        Log::Error("PhysicsLayers: SetIgnore({}, {}) outside 0..{}", a, b, kLayerCount - 1);
        return;
    }
    if (ignore) {
        // For a=2, b=5 this clears bit 5 in row 2, then bit 2 in row 5.
        _collides[a] &= ~LayerBit(b);
        _collides[b] &= ~LayerBit(a);
    } else {
        _collides[a] |= LayerBit(b);
        _collides[b] |= LayerBit(a);
    }
    ++_version;
}

bool PhysicsLayers::Ignores(int a, int b) const {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
    return (_collides[a] & LayerBit(b)) == 0;
}

LayerMask PhysicsLayers::CollisionMask(int layer) const {
    if (layer < 0 || layer >= kLayerCount) return 0;
    return _collides[layer];
}

}  // namespace engine
