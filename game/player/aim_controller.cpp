/*
 * Turns held-finger frames into an aim point, kept in pixels and as a share of the screen, and
 * moves a marker over it. Aiming handles one held frame in a fixed order: rescale for a changed
 * window, seed the aim on a touch's first frame, apply the input style, place the marker. The
 * marker flag doubles as the memory that a touch has begun, so ResetAim must run between touches
 * for the next one to seed again.
 */
#include "game/player/aim_controller.h"

#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

#include <glm/common.hpp>

namespace fletch {

void AimController::Awake() {
    engine::Engine& e = GetSceneObject().GetEngine();
    _screenSize =
        glm::vec2(static_cast<float>(e.ScreenWidth()), static_cast<float>(e.ScreenHeight()));
    _isMarkerShown = false;
}

void AimController::Aiming(glm::vec2 dragDelta, glm::vec2 pointer) {
    // The window may have been resized since the last frame: the aim keeps its place on the
    // picture.
    engine::Engine& e = GetSceneObject().GetEngine();
    const glm::vec2 screen(static_cast<float>(e.ScreenWidth()),
                           static_cast<float>(e.ScreenHeight()));
    if (screen != _screenSize) {
        // On 1000x2000 shrunk to 500x1000 an aim at (100, 200) becomes (50, 100). The guard avoids
        // dividing by an empty old size.
        if (_screenSize.x > 0 && _screenSize.y > 0) _currentAimScreenPoint *= screen / _screenSize;
        _screenSize = screen;
    }
    if (_isShowAim && !_isMarkerShown) {
        // The first frame of a touch.
        if (_shootingInputType != ShootingInputType::WithoutAim) {
            _isMarkerShown = true;
            const glm::vec2 centre = _screenSize * 0.5f;
            // With a 1000x2000 screen and the finger at (900, 400), the aim starts at (700, 700).
            // The tap style overwrites this seed with the pointer just below.
            _currentAimScreenPoint = centre + (pointer - centre) * 0.5f;
        }
    }
    switch (_shootingInputType) {
        case ShootingInputType::WithoutAim:
        case ShootingInputType::AimTapPosition:
            _currentAimScreenPoint = pointer;
            break;
        case ShootingInputType::AimBetweenCenterAndTap:
            _currentAimScreenPoint =
                glm::clamp(_currentAimScreenPoint + dragDelta * _swapSensitivity, glm::vec2(0.0f),
                           _screenSize);
            break;
    }
    _currentAimPercentPoint =
        glm::vec2(_screenSize.x > 0 ? _currentAimScreenPoint.x / _screenSize.x : 0.5f,
                  _screenSize.y > 0 ? _currentAimScreenPoint.y / _screenSize.y : 0.5f);
    if (_isShowAim) PlaceSprite();
}

void AimController::ResetAim() {
    _isMarkerShown = false;
    if (engine::RectTransform* sprite = _aimSprite.Get()) sprite->GetSceneObject().SetActive(false);
}

void AimController::SetAimSprite(engine::RectTransform* sprite) {
    _aimSprite = sprite;
    if (sprite) {
        sprite->SetAnchor({0.0f, 0.0f});
        sprite->GetSceneObject().SetActive(_isMarkerShown);
    }
}

void AimController::PlaceSprite() {
    engine::RectTransform* sprite = _aimSprite.Get();
    if (!sprite) return;
    if (sprite->GetSceneObject().ActiveSelf() != _isMarkerShown)
        sprite->GetSceneObject().SetActive(_isMarkerShown);
    if (!_isMarkerShown) return;
    const engine::Canvas* canvas = sprite->GetSceneObject().GetComponentInParent<engine::Canvas>();
    if (!canvas) return;
    // Screen points grow down from the top; the canvas up from its lower-left corner.
    const glm::vec2 size = canvas->Size();
    // A share of (0.7, 0.35) on a 1080x1920 canvas lands at (756, 1248).
    sprite->anchoredPosition =
        glm::vec2(size.x * _currentAimPercentPoint.x, size.y * (1.0f - _currentAimPercentPoint.y));
}

}  // namespace fletch
