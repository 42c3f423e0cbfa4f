#include "game/flow/targets_manager.h"

#include "game/enemies/enemy.h"

#include <algorithm>

namespace fletch {

void TargetsManager::EnableTarget(engine::Transform* target, TargetType type,
                                  const glm::vec3& offset) {
    if (!target) return;
    _targets.push_back({engine::Ref<engine::SceneObject>(&target->GetSceneObject()), type, offset});
}

void TargetsManager::EnableEnemyTarget(Enemy* enemy, std::function<void(Enemy*)> onKilled,
                                       bool isDisableAfterKill) {
    if (!enemy) return;
    EnableTarget(&enemy->GetTransform(), TargetType::Enemy, glm::vec3(0.0f));
    engine::Ref<TargetsManager> self(this);
    enemy->OnKilled.Add(this, [self, onKilled, isDisableAfterKill](bool, Enemy* e) {
        if (!self) return;
        if (isDisableAfterKill) self.Get()->DisableTarget(&e->GetSceneObject());
        if (onKilled) onKilled(e);
    });
}

void TargetsManager::DisableAllTargets() { _targets.clear(); }

void TargetsManager::DisableAllTargets(TargetType type) {
    std::erase_if(_targets, [type](const Target& t) { return t.type == type; });
}

void TargetsManager::DisableTarget(engine::SceneObject* object) {
    std::erase_if(_targets, [object](const Target& t) { return t.object.Raw() == object; });
}

std::vector<TargetsManager::Target> TargetsManager::ActiveTargets() const {
    std::vector<Target> out;
    for (const Target& t : _targets)
        if (t.object) out.push_back(t);
    return out;
}

size_t TargetsManager::Count(TargetType type) const {
    return std::count_if(_targets.begin(), _targets.end(),
                         [type](const Target& t) { return t.object && t.type == type; });
}

}  // namespace fletch
