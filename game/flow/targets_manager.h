#pragma once
// On-screen markers over things to shoot (enemies, loot-key cages). This keeps the list of
// marked targets; drawing the markers comes with the gameplay overlay.

#include "engine/core/object.h"

#include <glm/vec3.hpp>

#include <functional>
#include <vector>

namespace fletch {

class Enemy;

enum class TargetType { Enemy = 0, LootKey = 1 };

class TargetsManager : public engine::Behaviour {
public:
    struct Target {
        engine::Ref<engine::SceneObject> object;
        TargetType type;
        glm::vec3 offset;  // metres, world
    };

    void EnableTarget(engine::Transform* target, TargetType type, const glm::vec3& offset);
    // A marker that goes when the enemy dies (when isDisableAfterKill), calling onKilled.
    void EnableEnemyTarget(Enemy* enemy, std::function<void(Enemy*)> onKilled,
                           bool isDisableAfterKill);
    void DisableAllTargets();
    void DisableAllTargets(TargetType type);
    void DisableTarget(engine::SceneObject* object);
    // Markers whose objects are alive.
    std::vector<Target> ActiveTargets() const;
    size_t Count(TargetType type) const;

private:
    std::vector<Target> _targets;
};

}  // namespace fletch
