#pragma once
// A panel that slides out from its place and back, toggled by its own button (the settings
// panel of the start screen).

#include "engine/core/object.h"
#include "engine/tween/tween.h"

#include <glm/vec2.hpp>

namespace engine {
class Button;
class RectTransform;
class Transform;
}  // namespace engine

namespace fletch {

class MoveOutButton : public engine::Behaviour {
public:
    static constexpr float kMoveTime = 0.15f;  // seconds (game time) of a slide

    engine::Button* _button = nullptr;  // toggles the panel
    glm::vec2 _moveOutOn{0.0f, 0.0f};   // canvas units from the resting place when out
    engine::RectTransform* _rectTransform = nullptr;  // what slides; this object's when unset
    // Optional: the handle's chevron, turned half a turn while out so it points the way back.
    engine::Transform* _turnIcon = nullptr;

    // Slides to the resting place (in) or to it plus _moveOutOn (out), in-out sine.
    void Move(bool isOut);
    bool IsOut() const { return _isOut; }
    // The chevron's turn, degrees from where it rests (0 in, 180 out once the slide ends).
    float IconTurn() const { return _iconAngle - _iconRestAngle; }
    glm::vec2 DefaultPosition() const { return _defaultPosition; }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void CaptureDefault();
    glm::vec2 _defaultPosition{0.0f, 0.0f};
    bool _isOut = false;
    bool _captured = false;
    engine::Tween _move;
    engine::Tween _turn;
    float _iconRestAngle = 0.0f;  // degrees about the view axis, captured at the first move
    float _iconAngle = 0.0f;      // degrees, as last set
    bool _iconCaptured = false;
};

}  // namespace fletch
