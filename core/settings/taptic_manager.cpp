#include "core/settings/taptic_manager.h"

#include "core/prefs/prefs_container.h"
#include "engine/core/engine.h"
#include "engine/platform/haptics.h"

namespace fletch {

engine::Ref<TapticManager> TapticManager::_instance;

void TapticManager::Awake() {
    if (_instance && _instance.Get() != this) {
        GetEngine().Destroy(&GetSceneObject());
        return;
    }
    _instance = this;
    GetEngine().DontDestroyOnLoad(&GetSceneObject());
}

void TapticManager::OnDestroy() {
    if (_instance.Raw() == this) _instance.Reset();
}

void TapticManager::CallTaptic(TapticType tapticType) {
    if (!PrefsContainer::IsUseHaptic) return;
    int pattern = static_cast<int>(tapticType);
    if (pattern > static_cast<int>(TapticType::None) || pattern < 0)
        pattern = static_cast<int>(TapticType::None);
    engine::Haptics::Play(pattern);
}

}  // namespace fletch
