/*
 * Copies a material reference deeply for its own edited instance but shares the common material,
 * and creates that instance only on the first edit.
 */
#include "engine/render/material.h"

namespace engine {

MaterialRef::MaterialRef(const MaterialRef& other)
    : _shared(other._shared),
      _instance(other._instance ? std::make_unique<Material>(*other._instance) : nullptr) {}

MaterialRef& MaterialRef::operator=(const MaterialRef& other) {
    if (this != &other) {
        _shared = other._shared;
        _instance = other._instance ? std::make_unique<Material>(*other._instance) : nullptr;
    }
    return *this;
}

void MaterialRef::SetShared(std::shared_ptr<Material> shared) {
    _shared = std::move(shared);
    _instance.reset();
}

Material& MaterialRef::Edit() {
    // Later calls return the same instance, so earlier edits are kept.
    if (!_instance) _instance = std::make_unique<Material>(_shared ? *_shared : Material{});
    return *_instance;
}

}  // namespace engine
