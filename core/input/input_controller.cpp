/*
 * Follows the primary pointer from press to release and reports it through three events. Update
 * reads the engine's pointer state, keeps one TouchData snapshot and replaces it as the touch goes
 * on, building each held snapshot from the one before. An instance that fails to claim the shared
 * slot in Awake disables itself.
 */
#include "core/input/input_controller.h"

#include "core/settings/service_instance.h"
#include "engine/core/input.h"
#include "engine/core/time.h"

#include <glm/geometric.hpp>

namespace fletch {

engine::Ref<InputController> InputController::_instance;

TouchData TouchData::Blank() {
    TouchData t;
    t._touchTimeScaled = static_cast<float>(engine::Time::GameTime());
    t._touchTimeUnscaled = static_cast<float>(engine::Time::RealTime());
    return t;
}

// The first snapshot of a touch has no earlier position, so its delta is 0. Going from (100, 200)
// to (103, 204) then gives a delta of (3, 4) and adds 5 to the total, which sums the path and not
// the straight distance.
TouchData TouchData::From(const TouchData& previous, const glm::vec2& position) {
    TouchData t;
    t._isTouching = true;
    t._dragDelta = previous._previousTouchPosition ? position - *previous._previousTouchPosition
                                                   : glm::vec2(0.0f);
    t._summaryDragDistance = previous._summaryDragDistance + glm::length(t._dragDelta);
    // The times of the press are carried along, so the durations count from the press.
    t._touchTimeScaled = previous._touchTimeScaled;
    t._touchTimeUnscaled = previous._touchTimeUnscaled;
    t._previousTouchPosition = position;
    return t;
}

glm::vec2 TouchData::TouchPosition() const {
    return engine::Input::PointerPosition();
}
float TouchData::TouchDurationScaled() const {
    return static_cast<float>(engine::Time::GameTime()) - _touchTimeScaled;
}
float TouchData::TouchDurationUnscaled() const {
    return static_cast<float>(engine::Time::RealTime()) - _touchTimeUnscaled;
}

void InputController::Awake() {
    if (!ClaimServiceInstance(_instance, this)) {
        SetEnabled(false);  // gone at the end of the frame; never raises an event
        return;
    }
    _touchData = TouchData::Blank();
}

void InputController::OnDestroy() {
    ReleaseServiceInstance(_instance, this);
}

void InputController::Update() {
    using engine::Input;
    // Every touch is followed, also one that began on the interface: the tap that starts a
    // level begins the aim. Whether a touch may aim is the weapon's pointer-down.
    if (Input::PointerPressed()) {
        _tracking = true;
        _touchData = TouchData::Blank();
        OnTouched.Invoke(_touchData);
    }
    if (!_tracking) return;
    if (Input::PointerHeld()) {
        // Handlers get the snapshot from before this frame's position is added; on the press frame
        // that is the blank one.
        OnTouchHold.Invoke(_touchData);
        _touchData = TouchData::From(_touchData, Input::PointerPosition());
    }
    // The second test also ends a touch whose release was not reported.
    if (Input::PointerReleased() || !Input::PointerHeld()) {
        // The reset has to follow the event, which hands out the final drag totals by reference.
        OnTouchReleased.Invoke(_touchData);
        _touchData = TouchData::Blank();
        _tracking = false;
    }
}

}  // namespace fletch
