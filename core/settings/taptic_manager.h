#pragma once
// Haptic pulses, gated by the stored haptics switch.

#include "engine/core/object.h"

namespace fletch {

enum class TapticType {
    Selection = 0,
    Success = 1,
    Warning = 2,
    Failure = 3,
    LightImpact = 4,
    MediumImpact = 5,
    HeavyImpact = 6,
    RigidImpact = 7,
    SoftImpact = 8,
    None = 9,
};

class TapticManager : public engine::Behaviour {
public:
    static TapticManager* Instance() { return _instance.Get(); }
    // Nothing when IsUseHaptic is off; a value above None plays None.
    void CallTaptic(TapticType tapticType);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    static engine::Ref<TapticManager> _instance;
};

}  // namespace fletch
