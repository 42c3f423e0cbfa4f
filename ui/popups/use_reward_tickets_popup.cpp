/*
 * Offers a choice between spending a reward ticket and watching an advertisement, and holds a
 * pause key while it is open. The caller passes two callbacks to Subscribe and then calls
 * SetShow(true); UseTicket or ShowAd takes its callback out, clears both and runs it, so each pair
 * serves one choice. Using a ticket closes the popup at once, while the advertisement path closes
 * it when the rewarded ad is hidden. The ticket card's counter updates itself from the currency
 * manager while it is enabled.
 */
#include "ui/popups/use_reward_tickets_popup.h"

#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "game/progression/currency_values_manager.h"
#include "services/corvane/corvane_callbacks.h"
#include "ui/pause_manager.h"
#include "ui/ui_style.h"

#include <string>

namespace fletch {

using namespace ui_style;

UseRewardTicketsPopup* UseRewardTicketsPopup::Create(engine::Transform& parent) {
    engine::BuildScope scope(parent.GetSceneObject().GetEngine());
    engine::RectTransform* root = CreatePage(parent, "UseRewardTicketsPopup");
    engine::Transform& t = root->GetTransform();
    // The dim background: a button of its own, so a tap on it closes the popup.
    engine::RectTransform* back = engine::CreateStretched(t, "Background");
    auto* backImage = back->GetSceneObject().AddComponent<engine::Image>();
    backImage->color = kBackdrop;
    auto* backButton = back->GetSceneObject().AddComponent<engine::Button>();
    auto* backGroup = back->GetSceneObject().AddComponent<engine::CanvasGroup>();

    constexpr glm::vec2 kMenuSize{900.0f, 980.0f};  // canvas units
    engine::Image* panel = CreatePanel(t, "Menu", {0.0f, 0.0f}, kMenuSize);
    auto* menuGroup = panel->GetSceneObject().AddComponent<engine::CanvasGroup>();
    engine::Transform& m = panel->GetTransform();
    CreatePanelText(m, "Title", "SKIP THE AD?", 90.0f, {0.0f, 350.0f}, {800.0f, 130.0f});
    // The ticket: a gold card with its count.
    engine::Image* ticket =
        engine::CreateImage(m, "Ticket", kGold, {0.5f, 0.5f}, {0.0f, 140.0f}, {360.0f, 200.0f});
    ticket->cornerRadius = 30.0f;
    ticket->gradient = true;
    ticket->gradientColor = {1.0f, 0.6f, 0.08f, 1.0f};
    ticket->outlineColor = kOutline;
    ticket->outlineWidth = 8.0f;
    ticket->raycastTarget = false;
    engine::Text* count = CreateTitle(ticket->GetTransform(), "Count", "0", 90.0f, kWhite,
                                      {0.5f, 0.5f}, {0.0f, 0.0f}, {340.0f, 180.0f});
    auto* counter = ticket->GetSceneObject().AddComponent<RewardTicketsCounter>();
    counter->_counter = count;
    CreatePanelText(m, "Caption", "REWARD TICKETS", 50.0f, {0.0f, -20.0f}, {800.0f, 80.0f});
    engine::Button* use =
        engine::CreateButton(m, "UseTicket", "USE A TICKET", {0.5f, 0.5f}, {0.0f, -170.0f},
                             {700.0f, 170.0f}, ButtonStyle(ButtonKind::Go, 66.0f));
    engine::UiButtonStyle adStyle = ButtonStyle(ButtonKind::Calm, 56.0f);
    adStyle.withIcon = true;
    adStyle.icon = engine::ImageShape::Play;
    engine::Button* ad = engine::CreateButton(m, "ShowAd", "WATCH AN AD", {0.5f, 0.5f},
                                              {0.0f, -360.0f}, {620.0f, 150.0f}, adStyle);
    engine::UiButtonStyle closeStyle = ButtonStyle(ButtonKind::Calm);
    closeStyle.withIcon = true;
    closeStyle.icon = engine::ImageShape::Cross;
    closeStyle.iconSize = 56.0f;
    engine::Button* close = engine::CreateButton(m, "Close", "", {1.0f, 1.0f}, {-20.0f, -20.0f},
                                                 {120.0f, 120.0f}, closeStyle);

    auto* popup = root->GetSceneObject().AddComponent<UseRewardTicketsPopup>();
    popup->_menuCanvasGroup = menuGroup;
    popup->_backgroundButton = backButton;
    popup->_backgroundCanvasGroup = backGroup;
    popup->_menu = &panel->GetRectTransform();
    // For 980 units this gives -(980 + 2400) / 2 = -1690, which puts the menu's top edge at -1200,
    // the bottom edge of a 2400-unit canvas.
    popup->_hiddenY = PopupWindow::HiddenYFor(kMenuSize.y);  // starts wholly below the screen
    popup->_closeButton = close;
    popup->_useTicketButton = use;
    popup->_showAdButton = ad;
    return popup;
}

void UseRewardTicketsPopup::Start() {
    engine::Ref<UseRewardTicketsPopup> self = this;
    if (_useTicketButton)
        _useTicketButton->onClick.AddListener([self] {
            if (UseRewardTicketsPopup* p = self.Get()) p->UseTicket();
        });
    if (_showAdButton)
        _showAdButton->onClick.AddListener([self] {
            if (UseRewardTicketsPopup* p = self.Get()) p->ShowAd();
        });
    // The popup goes together with the advertisement it led to.
    _rewardedHidden = CorvaneCallbacks::Instance().OnRewardedHidden.Subscribe(
        [self](const std::string&, const AdInfo&) {
            // The subscription lasts from Start to OnDestroy, also while the popup is hidden, so
            // the event is ignored unless the popup is open.
            if (UseRewardTicketsPopup* p = self.Get(); p && p->_isShown) p->SetShow(false);
        });
}

void UseRewardTicketsPopup::OnDestroy() {
    // A popup destroyed while open must not leave the game paused.
    if (_isShown) PauseManager::SetPause(false, PauseManager::kUseRewardTicket);
    _rewardedHidden.Reset();
    PopupWindow::OnDestroy();
}

void UseRewardTicketsPopup::UseTicket() {
    // SetShow(false) clears the flag at once though the slide out lasts 0.4 s, so a tap in that
    // time does nothing.
    if (!_isShown) return;
    // Moved to a local and cleared before the call: a moved-from std::function has no specified
    // content, and a callback that calls Subscribe again keeps its new pair.
    auto use = std::move(onUseTicket);
    ResetSubscribes();
    // Granted while game time is still stopped; the pause goes right after.
    if (use) use();
    SetShow(false);
}

void UseRewardTicketsPopup::ShowAd() {
    if (!_isShown) return;
    auto show = std::move(onShowAd);
    ResetSubscribes();
    // This only runs the callback: the popup stays open, with its pause key held, until the
    // rewarded ad is hidden or the player closes it.
    if (show) show();
}

void UseRewardTicketsPopup::SetShow(bool isShow) {
    _isShown = isShow;
    PopupWindow::SetShow(isShow);
    // On a hide the key is let go at once, while the menu is still sliding out; the slide runs on
    // real time, so it moves with or without the pause.
    PauseManager::SetPause(isShow, PauseManager::kUseRewardTicket);
}

void UseRewardTicketsPopup::Subscribe(std::function<void()> useTicket,
                                      std::function<void()> showAd) {
    // Replaces any pair left from an opening that was closed without a choice, as closing does not
    // clear them.
    onUseTicket = std::move(useTicket);
    onShowAd = std::move(showAd);
}

void UseRewardTicketsPopup::ResetSubscribes() {
    onUseTicket = nullptr;
    onShowAd = nullptr;
}

void RewardTicketsCounter::OnEnable() {
    // Read on enabling because changes made while the object was disabled went unheard.
    Show(CurrencyValuesManager::RewardTickets());
    // The lambda holds a bare this, so it relies on OnDisable to end the subscription.
    _changed = CurrencyValuesManager::onRewardTicketsChanged.Subscribe([this](int n) { Show(n); });
}

void RewardTicketsCounter::OnDisable() {
    _changed.Reset();
}

void RewardTicketsCounter::Show(int count) {
    if (_counter) _counter->text = std::to_string(count);
}

}  // namespace fletch
