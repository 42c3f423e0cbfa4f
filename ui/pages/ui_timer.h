#pragma once
// The bonus-level countdown: whole seconds in a pill, red from _lowTimeValue down, with a
// small pop on every new second.

#include "engine/core/object.h"
#include "engine/tween/tween.h"

#include <glm/vec4.hpp>

#include <optional>

namespace engine {
class Text;
class Transform;
}  // namespace engine

namespace fletch {

class UiTimer : public engine::Behaviour {
public:
    // The countdown pill, `position` canvas units below the top centre of `parent`.
    static UiTimer* Create(engine::Transform& parent, float position);

    int _lowTimeValue = 10;                           // seconds at and below which it shows red
    glm::vec4 _lowTimeColor{1.0f, 0.0f, 0.0f, 1.0f};  // RGBA 0..1
    engine::Text* _timeText = nullptr;

    // Called every frame by the bonus levels with the seconds left; a repeated value is
    // ignored. Shows the value, red at or below _lowTimeValue, and pops the label.
    void SetTime(int time);
    int LastTime() const { return _lastTime; }
    bool IsLow() const { return _lastTime >= 0 && _lastTime <= _lowTimeValue; }

protected:
    void OnDestroy() override;

private:
    std::optional<glm::vec4> _startColor;  // the label's own colour, taken on first use
    int _lastTime = -1;
    engine::Sequence _pop;
};

}  // namespace fletch
