#pragma once
// The two full-screen layers: the black cover between levels, and the red flash when the
// player's car is hit.

#include "engine/core/object.h"
#include "engine/tween/tween.h"

#include <functional>

namespace engine {
class CanvasGroup;
class Transform;
}  // namespace engine

namespace fletch {

class FadeScreen : public engine::Behaviour {
public:
    // A black layer over everything under `parent`; it takes presses while it is up.
    static FadeScreen* Create(engine::Transform& parent);

    engine::CanvasGroup* _canvasGroup = nullptr;  // the layer's group (added when missing)

    // Stops a running fade; activates first when fading in; fades the alpha to 1 or 0 over
    // fadeTime game seconds, linearly (at once for 0); deactivates when faded out; then
    // calls onComplete.
    void Fade(bool isVisible, float fadeTime, std::function<void()> onComplete = {});
    float Alpha() const;

protected:
    void OnDestroy() override;

private:
    engine::CanvasGroup* Group();
    engine::Tween _fade;
};

class BloodScreen : public engine::Behaviour {
public:
    // A red vignette that never takes presses.
    static BloodScreen* Create(engine::Transform& parent);

    engine::CanvasGroup* _canvasGroup = nullptr;

    // Stops a running flash; activates; alpha to 1 over fadeTime (linear), holds
    // stayOnScreen seconds, alpha to 0 over fadeTime, deactivates. Game seconds.
    void Show(float fadeTime, float stayOnScreen);
    // Stops, alpha 0, deactivates.
    void Hide();
    float Alpha() const;

protected:
    void OnDestroy() override;

private:
    engine::CanvasGroup* Group();
    engine::Sequence _bloodSequence;
};

}  // namespace fletch
