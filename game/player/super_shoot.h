#pragma once
// The super-shot button on the gameplay overlay, in its first form: the persisted stock, the
// gauge that refills over _chargeTime game seconds after each use (a fresh start reads as
// full), the tutorial finger, and the press that spends one super shot and tells the bow
// (OnStartSuperShoot). The glow, the pop, the counter text and the rewarded offer of an empty
// stock are not here yet.

#include "core/helpers/action.h"
#include "engine/core/object.h"

namespace fletch {

class SuperShoot : public engine::Behaviour {
public:
    static constexpr float kFullCharge = 0.99f;  // gauge fraction that counts as full

    // Stores a super-shot stock of 1 and shows the pointing finger.
    void EnableFinger();
    void UpdateVisual() {}
    bool IsFingerShown() const { return _isFingerShown; }
    float _chargeTime = 10.0f;  // game s for the gauge to refill after a use, > 0

    float ChargeTime() const { return _chargeTime; }
    float ChargeTimeLeft() const { return _chargeTimeLeft; }
    float ChargeFraction() const {
        return _chargeTime > 0 ? (_chargeTime - _chargeTimeLeft) / _chargeTime : 0;
    }
    void SetChargeFraction(float f) { _chargeTimeLeft = _chargeTime * (1.0f - f); }

    // The button's press: with a stock, a full gauge, the game in Gameplay and the
    // character standing at a station, spends one super shot, hides the finger and raises
    // OnStartSuperShoot. Returns whether it fired.
    bool Press();
    // Raised when a super shot is fired; the bow charges and launches it.
    Action<> OnStartSuperShoot;

protected:
    void Update() override;

private:
    bool _isFingerShown = false;
    float _chargeTimeLeft = 0.0f;  // a fresh start reads as charged
};

}  // namespace fletch
