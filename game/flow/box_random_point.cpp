/*
 * Draws each coordinate separately around the box's centre, then lets the object's transform
 * place, turn and scale the point; a side of 4 gives local values from -2 to 2.
 */
#include "game/flow/box_random_point.h"

#include "engine/core/random.h"
#include "engine/core/transform.h"

namespace fletch {

glm::vec3 BoxRandomPoint::RandomPoint() const {
    const glm::vec3 half = _size * 0.5f;
    const glm::vec3 local(engine::Random::Range(-half.x, half.x),
                          engine::Random::Range(-half.y, half.y),
                          engine::Random::Range(-half.z, half.z));
    return GetTransform().TransformPoint(local);
}

}  // namespace fletch
