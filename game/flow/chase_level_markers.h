#pragma once
// Small markers placed while authoring levels.
//
// LineRandomPoint: a segment of `_size` units along the object's local X, centred on it;
// RandomPoint is a uniformly random point of it (the bonus level spawns targets there).
// TrafficPath and ZiplinePole mark how the character travels on on-foot levels; nothing reads
// them while playing.

#include "engine/core/object.h"
#include "game/flow/level_types.h"

#include <glm/vec3.hpp>

#include <vector>

namespace fletch {

class LineRandomPoint : public engine::Behaviour {
public:
    float _size = 1.0f;  // units, >= 0

    // The segment's ends in world space.
    glm::vec3 StartPoint() const;
    glm::vec3 EndPoint() const;
    // Uniform on the segment (the game's seeded random source).
    glm::vec3 RandomPoint() const;
};

class TrafficPath : public engine::Behaviour {
public:
    MovementTrafficType _movementTrafficType = MovementTrafficType::Walk;
    std::vector<engine::Transform*> _path;
};

class ZiplinePole : public engine::Behaviour {};

}  // namespace fletch
