/*
 * Builds the delayed step that sends an alerted enemy to its alarm button: the sequence waits
 * unless the alert is instant, then its callback starts the run and asks for the marker.
 */
#include "game/enemies/enemy_alert_run.h"

#include "game/enemies/alert_button.h"
#include "game/enemies/enemy.h"
#include "game/flow/game_manager.h"
#include "game/flow/targets_manager.h"

#include "engine/core/log.h"

namespace fletch {

void StartAlertRun(Enemy& enemy, engine::Sequence& sequence, bool isInst) {
    sequence.Kill();
    sequence = engine::Tweens::Sequence();
    if (!isInst) sequence.AppendInterval(kAlertRunDelaySeconds);
    // The callback looks the enemy up when it fires, so one destroyed during the wait is skipped.
    engine::Ref<Enemy> ref(&enemy);
    sequence.AppendCallback([ref] {
        if (Enemy* e = ref.Get()) RunToAlertButtonMarked(*e);
    });
}

void RunToAlertButtonMarked(Enemy& enemy) {
    AlertButton* button = enemy.GetAlertButton();
    if (!button) {
        engine::Log::Warning("{} '{}': its station has no alert button; it stays put", "Enemy",
                             enemy.GetSceneObject().Name());
        return;
    }
    enemy.MoveTo(button->MovementTarget(), true);
    if (const GameManager* manager = GameManager::Instance()) {
        if (TargetsManager* targets = manager->GetTargetsManager())
            targets->EnableEnemyTarget(&enemy, nullptr, true);
    }
}

}  // namespace fletch
