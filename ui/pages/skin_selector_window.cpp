#include "ui/pages/skin_selector_window.h"

#include "engine/core/engine.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "ui/ui_fader.h"
#include "ui/ui_style.h"

namespace fletch {

SkinSelectorWindow* SkinSelectorWindow::Create(engine::Transform& parent) {
    using namespace ui_style;
    engine::BuildScope scope(parent.GetSceneObject().GetEngine());
    engine::RectTransform* root = CreatePage(parent, "SkinSelectorWindow");
    engine::Transform& t = root->GetTransform();
    CreateBackdrop(t);
    engine::Image* panel = CreatePanel(t, "Panel", {0.0f, 0.0f}, {900.0f, 1100.0f});
    CreatePanelText(panel->GetTransform(), "Title", "SKINS", 110.0f, {0.0f, 400.0f},
                    {760.0f, 150.0f});
    CreatePanelText(panel->GetTransform(), "Soon", "NEW BOWS AND HANDS\nCOMING SOON", 56.0f,
                    {0.0f, 60.0f}, {760.0f, 260.0f});
    engine::Button* close =
        engine::CreateButton(panel->GetTransform(), "Close", "CLOSE", {0.5f, 0.0f}, {0.0f, 170.0f},
                             {560.0f, 180.0f}, ButtonStyle(ButtonKind::Calm));
    auto* window = root->GetSceneObject().AddComponent<SkinSelectorWindow>();
    window->_close = close;
    window->_fader = root->GetSceneObject().AddComponent<UiFader>();
    return window;
}

void SkinSelectorWindow::Init() {
    if (!_isInited && _close) _close->onClick.AddListener([this] { SetShow(false); });
    _isInited = true;
    if (_fader)
        _fader->SetActive(false, true);
    else
        GetSceneObject().SetActive(false);
}

void SkinSelectorWindow::SetShow(bool isShow) {
    if (_fader)
        _fader->SetActive(isShow, false);
    else
        GetSceneObject().SetActive(isShow);
}

bool SkinSelectorWindow::IsShown() const {
    return GetSceneObject().ActiveSelf();
}

}  // namespace fletch
