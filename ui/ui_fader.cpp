/*
 * Fades a canvas group in or out and switches its object on or off to match. Group finds or adds
 * the canvas group, and SetActive then replaces any running fade with a new one from the current
 * alpha.
 */
#include "ui/ui_fader.h"

#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"

namespace fletch {

engine::CanvasGroup* UiFader::Group() {
    if (!_canvasGroup) {
        _canvasGroup = GetComponent<engine::CanvasGroup>();
        if (!_canvasGroup) _canvasGroup = GetSceneObject().AddComponent<engine::CanvasGroup>();
    }
    return _canvasGroup;
}

void UiFader::SetActive(bool isActive, bool isInst) {
    engine::CanvasGroup* group = Group();
    // Without this, a hide still running could switch the object off after a later show.
    engine::Tweens::Kill(group);
    // Changes at once, so an element fading out takes no more presses.
    group->interactable = isActive;
    const float target = isActive ? _activeFade : 0.0f;
    if (isInst) {
        GetSceneObject().SetActive(isActive);
        group->alpha = target;
        return;
    }
    if (isActive) GetSceneObject().SetActive(true);
    engine::SceneObject* object = &GetSceneObject();
    // Real time: windows open and close while the game is paused.
    engine::Tweens::Float([group] { return group->alpha; }, [group](float a) { group->alpha = a; },
                          target, _fadeDuration)
        .SetEase(isActive ? engine::Ease::OutSine : engine::Ease::InSine)
        .SetUpdate(true)
        .SetTarget(group)
        .SetLink(object)
        .OnComplete([this, isActive, object] {
            if (!isActive) object->SetActive(false);
            OnComplete.Invoke(isActive);
        });
}

void UiFader::OnDestroy() {
    if (_canvasGroup) engine::Tweens::Kill(_canvasGroup);
}

}  // namespace fletch
