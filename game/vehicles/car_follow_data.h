#pragma once
// Where an enemy car drives: a fixed point, a transform, or a transform plus a fixed
// offset, and what happens when the car gets there.

#include "engine/core/object.h"

#include <glm/vec3.hpp>

namespace fletch {

// No target (the car does nothing), a world point, a transform's position, or a transform's
// position plus a fixed world offset.
enum class CarFollowType : int32_t { Nan = 0, Position = 1, Transform = 2, DynamicPoint = 3 };

// What arrival within the car's reach distance does: nothing, stop (the follow data is
// reset), the one-shot callback, or the callback and then the stop.
enum class CarCompleteDestinationType : int32_t {
    Nan = 0,
    Stop = 1,
    Callback = 2,
    StopAndCallback = 3
};

class CarFollowData {
public:
    CarFollowType GetCarFollowType() const { return _carFollowType; }
    // DynamicPoint: the object's position + offset; Transform: the object's position;
    // Position: the point; Nan (or a followed object that is gone): the zero vector.
    glm::vec3 GetPosition() const;
    void SetPosition(const glm::vec3& worldPosition);
    void SetTransform(engine::Transform& transform);
    void SetDynamicPoint(engine::Transform& followObject, const glm::vec3& offset);
    void Reset();

    const glm::vec3& DynamicOffset() const { return _dynamicOffset; }
    engine::Transform* FollowObject() const;

private:
    CarFollowType _carFollowType = CarFollowType::Nan;
    glm::vec3 _point{0.0f};
    engine::Ref<engine::SceneObject> _followObject;  // by its transform
    glm::vec3 _dynamicOffset{0.0f};
};

}  // namespace fletch
