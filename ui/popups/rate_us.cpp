/*
 * Builds and runs the star rating window and keeps the stored date that decides when it is due.
 * SetupOnNextDay writes that date, IsNeedShow tests it, and SetActive(true) clears it and slides
 * the window in. Star taps go to SetRate, which stores a zero-based choice and enables the rate
 * button; Rate then reports it and closes the window. Init attaches the listeners once and leaves
 * the object inactive, so SetActive runs it before anything else.
 */
#include "ui/popups/rate_us.h"

#include "core/prefs/date_text.h"
#include "core/prefs/prefs_container.h"
#include "engine/core/clock.h"
#include "engine/core/engine.h"
#include "engine/net/url_opener.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "services/analytics/analytics_manager.h"
#include "ui/ui_style.h"

#include <chrono>

namespace fletch {

using namespace ui_style;

RateUs* RateUs::Create(engine::Transform& parent) {
    engine::BuildScope scope(parent.GetSceneObject().GetEngine());
    engine::RectTransform* root = CreatePage(parent, "RateUs");
    auto* window = root->GetSceneObject().AddComponent<engine::CanvasGroup>();
    engine::Transform& t = root->GetTransform();
    engine::Image* back = CreateBackdrop(t);
    auto* backGroup = back->GetSceneObject().AddComponent<engine::CanvasGroup>();
    engine::Image* panel = CreatePanel(t, "Panel", {0.0f, 0.0f}, {880.0f, 1000.0f});
    engine::Transform& p = panel->GetTransform();
    CreatePanelText(p, "Title", "ENJOYING\nTHE GAME?", 90.0f, {0.0f, 320.0f}, {760.0f, 240.0f});
    CreatePanelText(p, "Hint", "TAP A STAR TO RATE US", 46.0f, {0.0f, 160.0f}, {760.0f, 80.0f});
    auto* page = root->GetSceneObject().AddComponent<RateUs>();
    constexpr float kStar = 130.0f;  // canvas units
    for (int i = 0; i < 5; ++i) {
        // Centres the row on the middle star: the step is 130 * 1.15 = 149.5 units, so the five
        // stars sit at -299, -149.5, 0, 149.5 and 299.
        const float x = (static_cast<float>(i) - 2.0f) * kStar * 1.15f;
        engine::Button* star = engine::CreateButton(p, "Star" + std::to_string(i), "", {0.5f, 0.5f},
                                                    {x, 20.0f}, glm::vec2(kStar));
        if (auto* face = star->GetSceneObject().GetComponent<engine::Image>()) {
            face->shape = engine::ImageShape::Star;
            face->color = {0.80f, 0.82f, 0.90f, 1.0f};
            face->gradient = false;
            face->shadowColor = {0, 0, 0, 0};
        }
        engine::Image* filled = engine::CreateImage(star->GetTransform(), "Filled", kGold,
                                                    {0.5f, 0.5f}, {0.0f, 0.0f}, glm::vec2(kStar));
        filled->shape = engine::ImageShape::Star;
        filled->gradient = true;
        filled->gradientColor = {1.0f, 0.6f, 0.08f, 1.0f};
        filled->outlineColor = kOutline;
        filled->outlineWidth = 6.0f;
        filled->raycastTarget = false;
        // This group is the one Init looks up through the star button and SetRate switches between
        // 0 and 1. With raycasts off, a tap on the gold star still reaches the button below it.
        filled->GetSceneObject().AddComponent<engine::CanvasGroup>()->blocksRaycasts = false;
        page->_stars.push_back(star);
    }
    engine::Button* rate = engine::CreateButton(p, "Rate", "RATE", {0.5f, 0.0f}, {0.0f, 330.0f},
                                                {600.0f, 180.0f}, ButtonStyle(ButtonKind::Go));
    engine::Button* later =
        engine::CreateButton(p, "Later", "LATER", {0.5f, 0.0f}, {0.0f, 140.0f}, {460.0f, 140.0f},
                             ButtonStyle(ButtonKind::Calm, 56.0f));
    page->_windowCanvasGroup = window;
    page->_backgroundCanvasGroup = backGroup;
    page->_menu = &panel->GetRectTransform();
    page->_rateUsButton = rate;
    page->_closeButtons = {later};
    return page;
}

void RateUs::Init() {
    if (_isInited) return;
    _isInited = true;
    if (const engine::Canvas* canvas = GetSceneObject().GetComponentInParent<engine::Canvas>())
        if (auto* rect = canvas->GetSceneObject().GetComponent<engine::RectTransform>()) {
            const engine::UiRect r = rect->Rect();
            // An empty rect is ignored and the 1080 x 1920 default kept: with a height of 0 the
            // hidden place, -height, would be the shown place.
            if (r.width > 0.0f && r.height > 0.0f) _canvasSize = {r.width, r.height};
        }
    engine::Ref<RateUs> self = this;
    for (engine::Button* b : _closeButtons)
        b->onClick.AddListener([self] {
            RateUs* r = self.Get();
            if (!r) return;
            if (AnalyticsManager* a = AnalyticsManager::Instance()) a->RateUs(0);
            r->SetActive(false);
        });
    if (_backgroundCanvasGroup) _backgroundCanvasGroup->alpha = 0.0f;
    if (_menu) _menu->anchoredPosition = {0.0f, -_canvasSize.y};
    _starCanvasGroups.clear();
    for (size_t j = 0; j < _stars.size(); ++j) {
        // Pushed even when null, so that index j here matches star j; SetRate skips the null
        // entries.
        _starCanvasGroups.push_back(
            _stars[j]->GetSceneObject().GetComponentInChildren<engine::CanvasGroup>(true));
        const int index = static_cast<int>(j);
        _stars[j]->onClick.AddListener([self, index] {
            if (RateUs* r = self.Get()) r->SetRate(index);
        });
    }
    if (_rateUsButton)
        _rateUsButton->onClick.AddListener([self] {
            if (RateUs* r = self.Get(); r && r->_rate >= 0) r->Rate(r->_rate);
        });
    // Turns off the object it was called on, which is why SetActive calls Init before activating
    // it: in the reverse order the first show would end inactive.
    GetSceneObject().SetActive(false);
}

void RateUs::OnDestroy() {
    _fade.Kill();
    _slide.Kill();
}

void RateUs::SetRate(int rate) {
    if (_rateUsButton) _rateUsButton->interactable = true;
    _rate = rate;
    // Choosing again lowers the rating as well as raising it: after index 4, a tap on index 2
    // leaves stars 0 to 2 lit and clears 3 and 4.
    for (size_t i = 0; i < _starCanvasGroups.size(); ++i)
        if (_starCanvasGroups[i])
            _starCanvasGroups[i]->alpha = static_cast<int>(i) <= rate ? 1.0f : 0.0f;
}

void RateUs::Rate(int rateValue) {
    // Converts the index to a star count: index 2 reports 3 and just closes, index 3 reports 4 and
    // also opens the store page.
    if (AnalyticsManager* a = AnalyticsManager::Instance()) a->RateUs(rateValue + 1);
    if (rateValue > 2) engine::UrlOpener::Open(kStoreLink);
    SetActive(false);
}

void RateUs::SetActive(bool isActive) {
    Init();
    // Cleared on showing rather than on rating, so IsNeedShow turns false even if the player just
    // closes the window.
    if (isActive) PrefsContainer::RateUsDateShow = "";
    if (_windowCanvasGroup) _windowCanvasGroup->interactable = false;
    glm::vec2 target{0.0f, -_canvasSize.y};
    float backAlpha = 0.0f;
    if (isActive) {
        GetSceneObject().SetActive(true);
        for (engine::CanvasGroup* g : _starCanvasGroups)
            if (g) g->alpha = 0.0f;
        _rate = -1;
        if (_rateUsButton) _rateUsButton->interactable = false;
        target = {0.0f, 0.0f};
        backAlpha = 1.0f;
    }
    _fade.Kill();
    _slide.Kill();
    if (engine::CanvasGroup* bg = _backgroundCanvasGroup)
        _fade = engine::Tweens::Float([bg] { return bg->alpha; }, [bg](float a) { bg->alpha = a; },
                                      backAlpha, kFadeTime)
                    .SetUpdate(true)
                    .SetLink(&GetSceneObject());
    engine::Ref<RateUs> self = this;
    auto done = [self, isActive] {
        RateUs* r = self.Get();
        if (!r) return;
        if (!isActive) r->GetSceneObject().SetActive(false);
        if (r->_windowCanvasGroup) r->_windowCanvasGroup->interactable = true;
    };
    if (engine::RectTransform* menu = _menu)
        _slide = engine::Tweens::Vec2([menu] { return menu->anchoredPosition; },
                                      [menu](glm::vec2 v) { menu->anchoredPosition = v; }, target,
                                      kSlideTime)
                     .SetEase(isActive ? engine::Ease::OutBack : engine::Ease::InBack)
                     .SetUpdate(true)
                     .SetLink(&GetSceneObject())
                     .OnComplete(done);
    else
        done();
}

void RateUs::SetupOnNextDay() {
    // The date is 24 hours from now, not the next midnight: called at 15:00, it makes the window
    // due at 15:00 the following day.
    PrefsContainer::RateUsDateShow =
        WriteDateText(engine::Clock::Now() + std::chrono::hours(24));
}

bool RateUs::IsNeedShow() const {
    const std::string text = PrefsContainer::RateUsDateShow;
    if (text.empty()) return false;
    const auto when = ReadDateText(text);
    // A text that cannot be read counts as not due. The stored date has no expiry, so a player who
    // returns a week later still gets the window.
    return when && engine::Clock::Now() >= *when;
}

}  // namespace fletch
