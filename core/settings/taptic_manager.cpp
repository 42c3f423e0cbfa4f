/*
 * Claims the shared instance in Awake, gives it up in OnDestroy, and turns a TapticType into the
 * pattern number the engine plays.
 */
#include "core/settings/taptic_manager.h"

#include "core/settings/service_instance.h"
#include "core/prefs/prefs_container.h"
#include "engine/core/engine.h"
#include "engine/platform/haptics.h"

namespace fletch {

engine::Ref<TapticManager> TapticManager::_instance;

void TapticManager::Awake() { ClaimServiceInstance(_instance, this); }

void TapticManager::OnDestroy() { ReleaseServiceInstance(_instance, this); }

void TapticManager::CallTaptic(TapticType tapticType) {
    if (!PrefsContainer::IsUseHaptic) return;
    int pattern = static_cast<int>(tapticType);
    // A cast can yield numbers outside the enum: 12 and -1 both become 9 (None), which is still
    // passed to Play.
    if (pattern > static_cast<int>(TapticType::None) || pattern < 0)
        pattern = static_cast<int>(TapticType::None);
    engine::Haptics::Play(pattern);
}

}  // namespace fletch
