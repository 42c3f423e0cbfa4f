#pragma once
// An obstacle that breaks when a projectile's DestructHit reaches it: the whole object hides,
// its broken pieces (rigid bodies under the destructed object) burst away from its centre
// and, when it drops money, three coins fall out.

#include "engine/core/object.h"

namespace fletch {

class DestructibleObject : public engine::Behaviour {
public:
    static constexpr float kMinBurstSpeed = 2.0f;  // units/s given to each piece, at least
    static constexpr float kMaxBurstSpeed = 5.0f;  // units/s, at most
    static constexpr int kDropCount = 3;           // coins dropped

    bool _isDropMoney = true;

    void SetObjects(engine::SceneObject* normal, engine::SceneObject* destructed) {
        _normalObject = normal;
        _destructedObject = destructed;
    }
    void Destruct();

private:
    engine::Ref<engine::SceneObject> _normalObject;
    engine::Ref<engine::SceneObject> _destructedObject;
};

}  // namespace fletch
