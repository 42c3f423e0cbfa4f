#include "ui/press_guard.h"

#include "engine/core/input.h"
#include "engine/core/time.h"
#include "engine/ui/canvas.h"

namespace fletch {

engine::CanvasGroup* PressGuard::Group() {
    if (!_canvasGroup) _canvasGroup = GetComponent<engine::CanvasGroup>();
    return _canvasGroup;
}

void PressGuard::OnEnable() {
    _shownAt = engine::Time::RealTime();
    _isArmed = false;
    if (engine::CanvasGroup* g = Group()) g->interactable = false;
}

void PressGuard::Update() {
    if (_isArmed) return;
    // A finger still down began its press before (or just as) the page came: wait it out.
    if (engine::Input::PointerHeld() || engine::Input::PointerReleased()) return;
    if (engine::Time::RealTime() - _shownAt < kSettleTime) return;
    _isArmed = true;
    if (engine::CanvasGroup* g = Group()) g->interactable = true;
}

}  // namespace fletch
