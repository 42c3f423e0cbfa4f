/*
 * Shows and hides a popup by running two tweens side by side, one on the background's alpha and
 * one on the menu's position. SetShow makes sure the one-time setup has run, locks the menu,
 * replaces both tweens and leaves the finish to a callback on the slide, which unlocks the menu
 * and, after a hide, deactivates the object.
 */
#include "ui/popups/popup_window.h"

#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

namespace fletch {

void PopupWindow::InitPopup() {
    if (_isInited) return;
    _isInited = true;
    engine::Ref<PopupWindow> self = this;
    auto hide = [self] {
        // SetShow is virtual, so a tap on either button also runs the subclass's part of closing.
        if (PopupWindow* p = self.Get()) p->SetShow(false);
    };
    if (_backgroundButton) _backgroundButton->onClick.AddListener(hide);
    if (_closeButton) _closeButton->onClick.AddListener(hide);
    if (_backgroundCanvasGroup) _backgroundCanvasGroup->alpha = 0.0f;
    if (_menu) _menu->anchoredPosition = {0.0f, _hiddenY};
}

void PopupWindow::OnDestroy() {
    _fade.Kill();
    _slide.Kill();
}

void PopupWindow::SetShow(bool isShow) {
    InitPopup();
    if (_menuCanvasGroup) _menuCanvasGroup->interactable = false;
    if (isShow) GetSceneObject().SetActive(true);
    // An earlier hide must not finish under a new show: its callback would deactivate the popup.
    // The new tweens start from the current alpha and position, so a reversal midway does not
    // jump.
    _fade.Kill();
    _slide.Kill();
    if (engine::CanvasGroup* bg = _backgroundCanvasGroup) {
        _fade = engine::Tweens::Float([bg] { return bg->alpha; }, [bg](float a) { bg->alpha = a; },
                                      isShow ? 1.0f : 0.0f, kFadeTime)
                    .SetUpdate(true)
                    .SetLink(&GetSceneObject());
    }
    engine::Ref<PopupWindow> self = this;
    auto done = [self, isShow] {
        PopupWindow* p = self.Get();
        if (!p) return;
        if (!isShow) p->GetSceneObject().SetActive(false);
        if (p->_menuCanvasGroup) p->_menuCanvasGroup->interactable = true;
    };
    if (engine::RectTransform* menu = _menu) {
        _slide = engine::Tweens::Vec2([menu] { return menu->anchoredPosition; },
                                      [menu](glm::vec2 v) { menu->anchoredPosition = v; },
                                      {0.0f, isShow ? 0.0f : _hiddenY}, kSlideTime)
                     .SetEase(isShow ? engine::Ease::OutBack : engine::Ease::InBack)
                     .SetUpdate(true)
                     .SetLink(&GetSceneObject())
                     .OnComplete(done);
    } else {
        done();
    }
}

}  // namespace fletch
