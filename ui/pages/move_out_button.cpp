/*
 * Slides a panel between its resting place and that place plus an offset, turning an optional icon
 * half a turn with it. Start and Move both capture the resting place first, so a Move that comes
 * before Start still has one. A press of the button flips the state through Move, which starts the
 * tweens afresh from the present values, and OnDestroy stops them.
 */
#include "ui/pages/move_out_button.h"

#include "engine/core/transform.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

namespace fletch {

void MoveOutButton::CaptureDefault() {
    // Taken once: read again during a slide, a half-way position would become the resting place.
    if (_captured) return;
    if (!_rectTransform) _rectTransform = GetComponent<engine::RectTransform>();
    if (!_rectTransform) return;
    _defaultPosition = _rectTransform->anchoredPosition;
    _captured = true;
}

void MoveOutButton::Start() {
    CaptureDefault();
    if (_button) _button->onClick.AddListener([this] { Move(!_isOut); });
}

void MoveOutButton::Move(bool isOut) {
    CaptureDefault();
    _isOut = isOut;
    if (!_rectTransform) return;
    // The old slide ends before the new one starts, so two tweens never write the same position.
    _move.Kill();
    engine::RectTransform* rt = _rectTransform;
    const glm::vec2 to = _defaultPosition + (isOut ? _moveOutOn : glm::vec2(0.0f));
    _move = engine::Tweens::Vec2([rt] { return rt->anchoredPosition; },
                                 [rt](glm::vec2 p) { rt->anchoredPosition = p; }, to, kMoveTime)
                .SetEase(engine::Ease::InOutSine)
                .SetLink(&rt->GetSceneObject());
    if (_turnIcon) {
        engine::Transform* icon = _turnIcon;
        if (!_iconCaptured) {
            _iconRestAngle = _iconAngle = icon->LocalEulerAngles().z;
            _iconCaptured = true;
        }
        // An icon resting at 90 degrees goes to 270 when out and back to 90 when in.
        const float target = _iconRestAngle + (isOut ? 180.0f : 0.0f);
        _turn.Kill();
        // The angle is kept here: read back from the rotation it would wrap at 180 degrees.
        _turn = engine::Tweens::Float([this] { return _iconAngle; },
                                      [this, icon](float z) {
                                          _iconAngle = z;
                                          icon->SetLocalEulerAngles({0.0f, 0.0f, z});
                                      },
                                      target, kMoveTime)
                    .SetEase(engine::Ease::InOutSine)
                    .SetLink(&icon->GetSceneObject());
    }
}

void MoveOutButton::OnDestroy() {
    _move.Kill();
    _turn.Kill();
}

}  // namespace fletch
