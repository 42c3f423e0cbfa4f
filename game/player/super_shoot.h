#pragma once
// The super-shot button on the gameplay overlay. What the flow of play uses today: the
// tutorial level's pointing finger (which also grants one super shot) and a refresh.

#include "engine/core/object.h"

namespace fletch {

class SuperShoot : public engine::Behaviour {
public:
    // Stores a super-shot stock of 1 and shows the pointing finger.
    void EnableFinger();
    void UpdateVisual() {}
    bool IsFingerShown() const { return _isFingerShown; }
    float ChargeTime() const { return _chargeTime; }       // seconds to charge
    float ChargeTimeLeft() const { return _chargeTimeLeft; }
    float ChargeFraction() const {
        return _chargeTime > 0 ? (_chargeTime - _chargeTimeLeft) / _chargeTime : 0;
    }
    void SetChargeFraction(float f) { _chargeTimeLeft = _chargeTime * (1.0f - f); }

private:
    bool _isFingerShown = false;
    float _chargeTime = 10.0f;
    float _chargeTimeLeft = 10.0f;
};

}  // namespace fletch
