#pragma once
// The primary pointer as three events carrying a snapshot of the touch: it began, it is held
// (every frame), it ended. Screen positions are pixels from the top-left (y grows down).
// A press that lands on the interface (a button) does not start a touch.

#include "core/helpers/action.h"
#include "engine/core/object.h"

#include <glm/vec2.hpp>

#include <optional>

namespace fletch {

class TouchData {
public:
    // A blank snapshot: not touching, stamped with the current game and real times.
    static TouchData Blank();
    // The next snapshot of a held touch at the pointer position `position`.
    static TouchData From(const TouchData& previous, const glm::vec2& position);

    bool IsTouching() const { return _isTouching; }
    float TouchTimeScaled() const { return _touchTimeScaled; }
    float TouchTimeUnscaled() const { return _touchTimeUnscaled; }
    float SummaryDragDistance() const { return _summaryDragDistance; }  // pixels
    const std::optional<glm::vec2>& PrevMousePos() const { return _previousTouchPosition; }
    glm::vec2 DragDelta() const { return _dragDelta; }  // pixels
    // Read live from the engine, not stored.
    glm::vec2 TouchPosition() const;
    float TouchDurationScaled() const;
    float TouchDurationUnscaled() const;

private:
    bool _isTouching = false;
    float _touchTimeScaled = 0;
    float _touchTimeUnscaled = 0;
    std::optional<glm::vec2> _previousTouchPosition;
    float _summaryDragDistance = 0;
    glm::vec2 _dragDelta{0.0f};
};

class InputController : public engine::Behaviour {
public:
    static InputController* Instance() { return _instance.Get(); }
    const TouchData& GetTouchData() const { return _touchData; }

    Action<const TouchData&> OnTouched;
    Action<const TouchData&> OnTouchHold;
    Action<const TouchData&> OnTouchReleased;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    static engine::Ref<InputController> _instance;
    TouchData _touchData;
    bool _tracking = false;  // a touch that began off the interface is down
};

}  // namespace fletch
