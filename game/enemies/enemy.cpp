#include "game/enemies/enemy.h"

#include "game/flow/level.h"
#include "game/flow/level_preset.h"

#include <glm/geometric.hpp>

namespace fletch {

engine::Transform& Enemy::HeadPoint() const {
    return _headPoint ? *_headPoint : GetTransform();
}

LevelPreset* Enemy::GetLevelPreset() const {
    return GetComponentInParent<LevelPreset>();
}

void Enemy::Hit(KillEffect killEffect, engine::SceneObject* hitRagdoll,
                const glm::vec3& hitPosition, const glm::vec3& ammoDiraction) {
    // Enemies of stations the character has not reached (or has left) are out of play.
    if (const Level* level = GetComponentInParent<Level>()) {
        const LevelPreset* own = GetLevelPreset();
        if (own && level->CurrentPresset() != own) return;
    }
    if (_isLive) {
        StartKillEffect(killEffect, hitPosition, ammoDiraction, true);
        Kill(hitPosition);
    }
    AddForce(ammoDiraction);
}

void Enemy::Kill(bool isKilledByPlayer) {
    if (!_isLive) return;
    _isLive = false;
    OnKilled.Invoke(isKilledByPlayer, this);
}

void Enemy::Kill(const glm::vec3& hitPosition) {
    if (!_isLive) return;
    _killPosition = hitPosition;
    Kill(true);
}

void Enemy::StartKillEffect(KillEffect killEffect, const glm::vec3& hitPosition,
                            const glm::vec3& ammoDiraction, bool isPlaySound) {
    _killEffectCalls.push_back({killEffect, hitPosition, ammoDiraction, isPlaySound});
}

void Enemy::AddForce(const glm::vec3& diraction) {
    const float length = glm::length(diraction);
    _forces.push_back(length <= 1e-5f ? glm::vec3(0.0f) : diraction / length);
}

}  // namespace fletch
