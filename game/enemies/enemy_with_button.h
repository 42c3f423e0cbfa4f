#pragma once
// The enemy with a button on its belly: alerted, it does not run to the station's alarm
// button. It stays where it is, screams, and a countdown starts above its head; at zero it
// presses its belly button and the level is lost. Killing it first stops the countdown.

#include "game/enemies/enemy.h"

namespace fletch {

class FillTimer;

class EnemyWithButton : public Enemy {
public:
    // The zoom onto the pressing enemy: metres above its feet, and the zoom's strength.
    static constexpr float kBellyZoomHeight = 1.5f;
    static constexpr float kBellyZoomStrange = 0.5f;

    EnemyWithButton() { SetEnemyType(EnemyType::WithButton); }

    FillTimer* GetFillTimer() const;
    void SetFillTimer(FillTimer* timer);

    // The base init, then the countdown stopped and hidden.
    void Init() override;
    // The base alert (it stays, turns and screams), then the countdown of
    // TimeWaitForPressButton() seconds.
    void StartAlert(const glm::vec3& alertObjectPosition, bool isSeeBody,
                    bool isInst = false) override;
    // The base kill, then the countdown stopped and hidden.
    void Kill(bool isKilledByPlayer) override;
    using Enemy::Kill;

private:
    // The end of the countdown: the belly press, the zoom onto it and the lost level.
    void PressBelly();

    engine::Ref<FillTimer> _fillTimer;
};

}  // namespace fletch
