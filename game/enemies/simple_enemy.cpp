/*
 * Sends a living enemy to its station's alert button once it is alerted, with StartAlert
 * scheduling the run in _alertSequence before the base class handles the alert, and
 * RunToAlertButton starting the movement and marking the enemy as a target.
 */
#include "game/enemies/simple_enemy.h"

#include "game/enemies/alert_button.h"
#include "game/enemies/enemy_base.h"
#include "game/flow/game_manager.h"
#include "game/flow/targets_manager.h"

#include "engine/core/log.h"
#include "engine/tween/tween.h"

namespace fletch {

void SimpleEnemy::StartAlert(const glm::vec3& alertObjectPosition, bool isSeeBody, bool isInst) {
    if (!_isLive) return;
    // A repeated alert replaces the pending run, so two runs are never queued together.
    _alertSequence.Kill();
    _alertSequence = engine::Tweens::Sequence();
    if (!isInst) _alertSequence.AppendInterval(kAlertRunDelay);
    // _isLive is checked again because the enemy may die during the delay.
    _alertSequence.AppendCallback([this] {
        if (_isLive) RunToAlertButton();
    });
    Enemy::StartAlert(alertObjectPosition, isSeeBody, isInst);
}

void SimpleEnemy::RunToAlertButton() {
    AlertButton* button = GetAlertButton();
    if (!button) {
        engine::Log::Warning("SimpleEnemy '{}': its station has no alert button; it stays put",
                             GetSceneObject().Name());
        return;
    }
    if (EnemyBase* body = GetEnemyBase()) body->SetEmotion(EnemyEmotion::Alert);
    MoveTo(button->MovementTarget(), true);
    if (const GameManager* manager = GameManager::Instance()) {
        if (TargetsManager* targets = manager->GetTargetsManager())
            targets->EnableEnemyTarget(this, nullptr, true);
    }
}

}  // namespace fletch
