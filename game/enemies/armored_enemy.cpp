/*
 * Sorts hits by the body part struck: the head goes on to the base Hit, while anything else makes
 * a sound and raises the alert. StartAlert puts the run to the button in front of the base alert.
 */
#include "game/enemies/armored_enemy.h"

#include "core/audio/sound_enums.h"
#include "game/enemies/enemy_alert_run.h"
#include "game/flow/level.h"
#include "game/flow/level_preset.h"

#include "engine/core/transform.h"

namespace fletch {

bool ArmoredEnemy::IsHeadHit(const engine::SceneObject* hitRagdoll) const {
    const engine::SceneObject* head = _headRagdoll.Get();
    if (!head || !hitRagdoll) return false;
    // Parts hanging below the head object count as the head too.
    return hitRagdoll == head || hitRagdoll->GetTransform().IsChildOf(head->GetTransform());
}

void ArmoredEnemy::Hit(KillEffect killEffect, engine::SceneObject* hitRagdoll,
                       const glm::vec3& hitPosition, const glm::vec3& ammoDiraction, Ammo* ammo) {
    if (IsHeadHit(hitRagdoll)) {
        Enemy::Hit(killEffect, hitRagdoll, hitPosition, ammoDiraction, ammo);
        return;
    }
    // Guards of a station the character has not reached are out of play, armour or not.
    if (const Level* level = GetComponentInParent<Level>()) {
        const LevelPreset* own = GetLevelPreset();
        if (own && level->CurrentPresset() != own) return;
    }
    PlayEnemySound(Core::SoundGameplay::HitGround);
    // A point one unit ahead keeps the guard facing the way it already looks.
    if (!_isAlert) StartAlert(GetTransform().Position() + GetTransform().Forward(), false, false);
}

void ArmoredEnemy::StartAlert(const glm::vec3& alertObjectPosition, bool isSeeBody, bool isInst) {
    // This check comes first so that a dead guard never gets a run sequence.
    if (!_isLive) return;
    StartAlertRun(*this, _alertSequence, isInst);
    Enemy::StartAlert(alertObjectPosition, isSeeBody, isInst);
}

}  // namespace fletch
