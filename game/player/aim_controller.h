#pragma once
// Turns the finger on the screen into an aim point, by one of three styles. Screen points are
// pixels from the top-left corner (y grows down), like the touch positions.

#include "engine/core/object.h"

#include <glm/vec2.hpp>

namespace engine {
class RectTransform;
}

namespace fletch {

enum class ShootingInputType {
    WithoutAim = 0,              // the aim is the finger; no marker
    AimBetweenCenterAndTap = 1,  // starts halfway between the centre and the finger, then
                                 // follows the finger's drag like a trackpad; marker shown
    AimTapPosition = 2,          // the aim is the finger; marker shown
};

class AimController : public engine::Behaviour {
public:
    float _swapSensitivity = 1.0f;  // aim pixels per finger pixel of drag (trackpad style), > 0
    bool _isShowAim = true;         // whether the marker is shown at all
    // The finger moves the aim relatively: small corrections stay precise on a phone.
    ShootingInputType _shootingInputType = ShootingInputType::AimBetweenCenterAndTap;

    // One held frame: `dragDelta` is the finger's move since the last frame, `pointer` its
    // position now (both pixels).
    void Aiming(glm::vec2 dragDelta, glm::vec2 pointer);
    // Hides the marker; the next touch starts the aim afresh.
    void ResetAim();
    void StopAiming() { ResetAim(); }

    glm::vec2 CurrentAimScreenPoint() const { return _currentAimScreenPoint; }
    // The aim point over the screen size, per axis (0..1).
    glm::vec2 CurrentAimPercentPoint() const { return _currentAimPercentPoint; }
    bool IsMarkerShown() const { return _isMarkerShown; }
    // The aim marker on the screen canvas (anchored at its lower-left corner); shown while
    // the style shows it, over the aim point. Null: nothing is drawn.
    void SetAimSprite(engine::RectTransform* sprite);
    engine::RectTransform* AimSprite() const { return _aimSprite.Get(); }
    // Pixels; read from the engine when the component wakes and at every aiming frame.
    glm::vec2 ScreenSize() const { return _screenSize; }

protected:
    void Awake() override;

private:
    glm::vec2 _screenSize{0.0f};
    glm::vec2 _currentAimScreenPoint{0.0f};
    glm::vec2 _currentAimPercentPoint{0.5f, 0.5f};
    bool _isMarkerShown = false;
    engine::Ref<engine::RectTransform> _aimSprite;
    void PlaceSprite();
};

}  // namespace fletch
