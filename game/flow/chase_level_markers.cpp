/*
 * Turns half the size to either side of the centre into two world points and mixes them evenly, so
 * the segment follows the object's rotation and scale; a size of 0 gives the centre itself.
 */
#include "game/flow/chase_level_markers.h"

#include "engine/core/random.h"
#include "engine/core/transform.h"

#include <glm/common.hpp>

namespace fletch {

glm::vec3 LineRandomPoint::StartPoint() const {
    return GetTransform().TransformPoint(glm::vec3(-_size * 0.5f, 0.0f, 0.0f));
}

glm::vec3 LineRandomPoint::EndPoint() const {
    return GetTransform().TransformPoint(glm::vec3(_size * 0.5f, 0.0f, 0.0f));
}

glm::vec3 LineRandomPoint::RandomPoint() const {
    return glm::mix(StartPoint(), EndPoint(), engine::Random::Value());
}

}  // namespace fletch
