/*
 * Holds what a car drives towards: each setter stores its values and then names the kind of
 * target, and GetPosition reads only the fields of that kind, asking a followed object for its
 * place at the moment of the call.
 */
#include "game/vehicles/car_follow_data.h"

#include "engine/core/transform.h"

namespace fletch {

engine::Transform* CarFollowData::FollowObject() const {
    // Null once the object is gone, so callers must test the result.
    engine::SceneObject* o = _followObject.Get();
    return o ? &o->GetTransform() : nullptr;
}

glm::vec3 CarFollowData::GetPosition() const {
    switch (_carFollowType) {
        case CarFollowType::DynamicPoint:
            if (const engine::Transform* t = FollowObject()) return t->Position() + _dynamicOffset;
            return glm::vec3(0.0f);
        case CarFollowType::Transform:
            if (const engine::Transform* t = FollowObject()) return t->Position();
            return glm::vec3(0.0f);
        case CarFollowType::Position:
            return _point;
        case CarFollowType::Nan:
            break;
    }
    return glm::vec3(0.0f);
}

void CarFollowData::SetPosition(const glm::vec3& worldPosition) {
    // The followed object and the offset keep their old values here; the type alone stops
    // GetPosition from reading them, while FollowObject still returns the old object.
    _point = worldPosition;
    _carFollowType = CarFollowType::Position;
}

void CarFollowData::SetTransform(engine::Transform& transform) {
    _followObject = &transform.GetSceneObject();
    _carFollowType = CarFollowType::Transform;
}

void CarFollowData::SetDynamicPoint(engine::Transform& followObject, const glm::vec3& offset) {
    _followObject = &followObject.GetSceneObject();
    _dynamicOffset = offset;
    _carFollowType = CarFollowType::DynamicPoint;
}

void CarFollowData::Reset() {
    _carFollowType = CarFollowType::Nan;
    _point = glm::vec3(0.0f);
    _dynamicOffset = glm::vec3(0.0f);
    _followObject = nullptr;
}

}  // namespace fletch
