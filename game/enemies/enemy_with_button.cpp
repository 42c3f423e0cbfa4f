/*
 * Turns an alert into a countdown that ends in a lost level. StartAlert starts the timer, its end
 * runs PressBelly, and Kill stops it; with no timer set, the press follows the alert at once.
 */
#include "game/enemies/enemy_with_button.h"

#include "core/audio/sound_enums.h"
#include "game/enemies/fill_timer.h"
#include "game/flow/game_manager.h"
#include "game/player/main_character.h"

#include "engine/core/transform.h"

namespace fletch {

FillTimer* EnemyWithButton::GetFillTimer() const {
    return _fillTimer.Get();
}

void EnemyWithButton::SetFillTimer(FillTimer* timer) {
    _fillTimer = timer;
}

void EnemyWithButton::Init() {
    if (IsInited()) return;
    Enemy::Init();
    if (FillTimer* timer = GetFillTimer()) timer->StopTimer();
}

void EnemyWithButton::StartAlert(const glm::vec3& alertObjectPosition, bool isSeeBody,
                                 bool isInst) {
    // Checked before the base call can change these flags, so a repeated alert does not restart
    // the countdown.
    if (!_isLive || _isAlert) {
        Enemy::StartAlert(alertObjectPosition, isSeeBody, isInst);
        return;
    }
    Enemy::StartAlert(alertObjectPosition, isSeeBody, isInst);
    if (FillTimer* timer = GetFillTimer())
        timer->StartTimer(TimeWaitForPressButton(), [this] { PressBelly(); });
    else
        PressBelly();
}

void EnemyWithButton::PressBelly() {
    if (!_isLive) return;
    SetAnimationTrigger(EnemyAnimationType::PressBelly);
    PlayEnemySound(Core::SoundGameplay::Alarm);
    GameManager* manager = GameManager::Instance();
    if (!manager) return;
    if (MainCharacter* character = manager->GetMainCharacter())
        character->ZoomOnPosition(GetTransform().Position() + glm::vec3(0, kBellyZoomHeight, 0),
                                  1.0f, kBellyZoomStrange);
    // Only a level still in play can be lost here.
    if (manager->GetGameState() == GameState::Gameplay)
        manager->SetGameStateIfChanged(GameState::Lose);
}

void EnemyWithButton::Kill(bool isKilledByPlayer) {
    // Read before the base call, which may clear the flag; killing a dead enemy again leaves the
    // timer alone.
    const bool wasLive = _isLive;
    Enemy::Kill(isKilledByPlayer);
    if (wasLive) {
        if (FillTimer* timer = GetFillTimer()) timer->StopTimer();
    }
}

}  // namespace fletch
