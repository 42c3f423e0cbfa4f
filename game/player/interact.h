#pragma once
// Things a projectile triggers instead of breaking: the surveillance camera, the key cage.

#include <glm/vec3.hpp>

namespace fletch {

class IInteract {
public:
    virtual ~IInteract() = default;
    // `point`: where on the object the projectile struck (world).
    virtual void Interact(const glm::vec3& point) = 0;
};

}  // namespace fletch
