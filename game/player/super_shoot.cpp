#include "game/player/super_shoot.h"

#include "core/prefs/prefs_container.h"
#include "game/flow/game_manager.h"
#include "game/player/main_character.h"

namespace fletch {

void SuperShoot::EnableFinger() {
    PrefsContainer::SuperShootCount = 1;
    _isFingerShown = true;
}

bool SuperShoot::Press() {
    if (PrefsContainer::SuperShootCount <= 0) return false;
    if (ChargeFraction() < kFullCharge) return false;
    GameManager* gm = GameManager::Instance();
    if (!gm || gm->GetGameState() != GameState::Gameplay) return false;
    if (MainCharacter* mc = gm->GetMainCharacter(); mc && mc->IsMovement()) return false;
    PrefsContainer::SuperShootCount = PrefsContainer::SuperShootCount - 1;
    _isFingerShown = false;
    OnStartSuperShoot.Invoke();
    return true;
}

}  // namespace fletch
