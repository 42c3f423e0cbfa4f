#pragma once
// The shared base of the game's popups: a menu that slides up from below the screen over a
// darkening background, closed by its close button or a tap on the background. Both tweens
// run on unscaled time, so popups move while game time stands still.

#include "engine/core/object.h"
#include "engine/tween/tween.h"

namespace engine {
class Button;
class CanvasGroup;
class RectTransform;
}  // namespace engine

namespace fletch {

class PopupWindow : public engine::Behaviour {
public:
    static constexpr float kHiddenY = -1100.0f;       // canvas units below the rest position
    static constexpr float kFadeTime = 0.3f;          // real seconds of the background fade
    static constexpr float kSlideTime = 0.4f;         // real seconds of the slide
    static constexpr float kTallestCanvas = 2400.0f;  // canvas units: a 9:20 phone, 1080 wide

    // The hidden place of a centred menu `menuHeight` canvas units tall: just below the bottom
    // of the tallest screen.
    static constexpr float HiddenYFor(float menuHeight) {
        return -(menuHeight + kTallestCanvas) * 0.5f;
    }

    engine::CanvasGroup* _menuCanvasGroup = nullptr;
    engine::Button* _backgroundButton = nullptr;            // optional
    engine::CanvasGroup* _backgroundCanvasGroup = nullptr;  // optional
    engine::RectTransform* _menu = nullptr;
    engine::Button* _closeButton = nullptr;
    // Tuning: where the hidden menu rests, canvas units from its shown place (< 0: below). A
    // menu taller than 1100 units hides further down (HiddenYFor), so that it starts wholly off
    // the screen.
    float _hiddenY = kHiddenY;

    // Once: the close and background buttons hide the popup; background clear, menu below.
    void InitPopup();
    virtual void SetShow(bool isShow);
    bool IsInited() const { return _isInited; }

protected:
    void OnEnable() override { InitPopup(); }
    void OnDestroy() override;

private:
    bool _isInited = false;
    engine::Tween _fade;
    engine::Tween _slide;
};

}  // namespace fletch
