#pragma once
// The ordinary enemy: once alerted it screams, waits a second and runs to the alarm button
// of its station (marked on screen as a target on the way).

#include "game/enemies/enemy.h"

namespace fletch {

class SimpleEnemy : public Enemy {
public:
    // Seconds between the alert and the start of the run (none for an instant alert), >= 0.
    static constexpr float kAlertRunDelay = 1.0f;

    void StartAlert(const glm::vec3& alertObjectPosition, bool isSeeBody,
                    bool isInst = false) override;

private:
    void RunToAlertButton();
};

}  // namespace fletch
