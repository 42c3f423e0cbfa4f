#pragma once
// Shows or hides a screen element by fading its canvas group: shown, the object is active at
// the shown alpha and takes presses; hidden, it is inactive.

#include "core/helpers/action.h"
#include "engine/core/object.h"

namespace engine {
class CanvasGroup;
}

namespace fletch {

class UiFader : public engine::Behaviour {
public:
    float _activeFade = 1.0f;     // alpha of the shown state, 0..1
    float _fadeDuration = 0.15f;  // seconds (real time) of a fade either way
    // The element's group; the one on the same object (added when missing) on first use.
    engine::CanvasGroup* _canvasGroup = nullptr;

    // Raised with the new state when an animated show or hide has finished.
    Action<bool> OnComplete;

    float FadeDuration() const { return _fadeDuration; }
    // Stops a running fade. Instantly: sets the active state and the alpha, no OnComplete.
    // Otherwise a shown element is activated first and fades in (out-sine); a hidden one
    // fades out (in-sine) and is deactivated at the end; then OnComplete.
    void SetActive(bool isActive, bool isInst);
    engine::CanvasGroup* Group();

protected:
    void OnDestroy() override;
};

}  // namespace fletch
