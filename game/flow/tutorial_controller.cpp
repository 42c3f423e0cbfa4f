#include "game/flow/tutorial_controller.h"

#include "core/prefs/prefs_container.h"
#include "engine/prefs/prefs.h"
#include "game/enemies/enemy.h"
#include "game/flow/game_manager.h"
#include "game/flow/targets_manager.h"

namespace fletch {

bool TutorialController::IsNeedEnemyTargets() const {
    const int level = PrefsContainer::Level;
    return level < _tutorialsCount && level != _superShootTutorialIndex;
}

void TutorialController::EnableEnemiesTargets(const std::vector<Enemy*>& enemies,
                                              const std::function<void(Enemy*)>& onKilledEnemy,
                                              bool isDisableAfterKill) {
    GameManager* gm = GameManager::Instance();
    if (!gm || !gm->GetTargetsManager()) return;
    for (Enemy* e : enemies) gm->GetTargetsManager()->EnableEnemyTarget(e, onKilledEnemy, isDisableAfterKill);
}

std::string TutorialController::GetKeyName(TutorialState state) {
    return state == TutorialState::FirstShoot ? "TutorialState.FirstShoot"
                                              : "TutorialState.FirstShootOnLevelWithCar";
}

bool TutorialController::IsComplete(TutorialState state) {
    return engine::Prefs::GetInt(GetKeyName(state), 0) == 1;
}

void TutorialController::SetComplete(TutorialState state) {
    engine::Prefs::SetInt(GetKeyName(state), 1);
}

}  // namespace fletch
