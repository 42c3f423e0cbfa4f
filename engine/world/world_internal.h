#pragma once
// Private to engine/world: helpers shared by the component files.

#include "engine/core/transform.h"

#include <glm/common.hpp>

namespace engine {

class Collider;
class Rigidbody;

// The nearest active, enabled Rigidbody on the collider's object or a parent, or nullptr.
Rigidbody* FindAttachedRigidbody(const Collider& collider);

inline glm::vec3 AbsScale(const Transform& t) {
    return glm::abs(t.LossyScale());
}

}  // namespace engine
