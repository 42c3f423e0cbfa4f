#pragma once
// Random places for the bonus levels' enemies: a point in a box (where the first enemies
// stand) and a point on a line segment (where later enemies come in).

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

// A segment from its object's position to `_end` (world space).
class LineRandomPoint : public engine::Behaviour {
public:
    glm::vec3 _end{0.0f};  // metres, world space

    // Uniform along the segment, both ends possible.
    glm::vec3 RandomPoint() const;
};

}  // namespace fletch
