#include "game/player/super_shoot.h"

#include "core/prefs/prefs_container.h"
#include "engine/core/time.h"
#include "game/flow/game_manager.h"
#include "game/player/aim_controller.h"
#include "game/player/main_character.h"

#include <algorithm>

namespace fletch {

void SuperShoot::EnableFinger() {
    PrefsContainer::SuperShootCount = 1;
    _isFingerShown = true;
}

void SuperShoot::Update() {
    // Game time: a slow motion slows the refill too.
    if (_chargeTimeLeft > 0.0f)
        _chargeTimeLeft = std::max(0.0f, _chargeTimeLeft - engine::Time::DeltaTime());
}

bool SuperShoot::Press() {
    if (PrefsContainer::SuperShootCount <= 0) return false;
    if (ChargeFraction() < kFullCharge) return false;
    GameManager* gm = GameManager::Instance();
    if (!gm || gm->GetGameState() != GameState::Gameplay) return false;
    MainCharacter* mc = gm->GetMainCharacter();
    if (mc && mc->IsMovement()) return false;
    PrefsContainer::SuperShootCount = PrefsContainer::SuperShootCount - 1;
    _isFingerShown = false;
    _chargeTimeLeft = _chargeTime;
    OnStartSuperShoot.Invoke();
    if (mc && mc->GetAimController()) mc->GetAimController()->ResetAim();
    return true;
}

}  // namespace fletch
