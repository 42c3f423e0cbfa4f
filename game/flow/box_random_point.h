#pragma once
// A random place in a box: where the first enemies of a bonus level stand (later ones come
// in on LineRandomPoint segments, chase_level_markers.h).

#include "engine/core/object.h"

#include <glm/vec3.hpp>

namespace fletch {

// A box centred on its object, `_size` metres along the object's own axes.
class BoxRandomPoint : public engine::Behaviour {
public:
    glm::vec3 _size{1.0f};  // metres, each side >= 0

    // The object's transform applied to a local point whose x, y and z are each uniform in
    // [-size/2, size/2] (both ends possible).
    glm::vec3 RandomPoint() const;
};

}  // namespace fletch
