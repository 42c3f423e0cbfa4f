#pragma once
// The black layer between levels: fades in before the next level is built and out after.

#include "engine/core/object.h"

#include <functional>

namespace fletch {

class FadeScreen : public engine::Behaviour {
public:
    // Stops a running fade; fades to visible (alpha 1) or invisible (0) over fadeTime game
    // seconds, linearly; deactivates when faded out; then calls onComplete.
    void Fade(bool isVisible, float fadeTime, std::function<void()> onComplete = {});
    float Alpha() const { return _alpha; }

private:
    engine::Routine Run(float from, float to, float duration, std::function<void()> onComplete);
    float _alpha = 0;
    engine::RoutineHandle _fade;
};

class BloodScreen : public engine::Behaviour {
public:
    void Show(float fadeTime, float stayOnScreen);
    void Hide();
    float Alpha() const { return _alpha; }

private:
    float _alpha = 0;
};

}  // namespace fletch
