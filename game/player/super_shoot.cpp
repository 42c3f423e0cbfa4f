#include "game/player/super_shoot.h"

#include "core/prefs/prefs_container.h"

namespace fletch {

void SuperShoot::EnableFinger() {
    PrefsContainer::SuperShootCount = 1;
    _isFingerShown = true;
}

}  // namespace fletch
