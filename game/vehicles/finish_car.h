#pragma once
// The parked car at the end of an on-foot level: its door swings open as the character
// arrives (the main character raises the moment, 0.3 s before the last station).

#include "core/helpers/action.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"

namespace fletch {

class MainCharacter;

class FinishCar : public engine::Behaviour {
public:
    static constexpr float kOpenTime = 1.0f;  // game s

    void SetDoor(engine::Transform* door) { _door = door; }
    engine::Transform* Door() const { return _door; }
    // Turns the door locally to (-90, 0, 0) degrees over a second, bouncing at the end.
    void StartFinishAnimation();

protected:
    void Start() override;
    void OnDestroy() override;

private:
    engine::Transform* _door = nullptr;
    engine::Tween _open;
    // The character listened to: at the end of the program it may go before this car.
    engine::Ref<MainCharacter> _listened;
};

}  // namespace fletch
