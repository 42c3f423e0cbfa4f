/*
 * Turns the ad network's events into a game pause, an interstitial cool-down, banner visibility
 * and the payment of one pending reward. Awake claims the single instance, and Start subscribes
 * the handlers for that instance alone. Requests leave through the two TryShow methods and their
 * outcome comes back later as events, so TryShowRewarded parks its callback in _onReceivedRewaeded
 * until a reward or hidden event takes it out. The ads toggle bypasses this: the banner hides,
 * interstitials are skipped and rewarded offers pay at once.
 */
#include "services/advertising/advertising_manager.h"

#include "core/cheat/cheat_manager.h"
#include "core/prefs/prefs_container.h"
#include "core/settings/service_instance.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "services/corvane/corvane_callbacks.h"
#include "services/corvane/corvane_integration.h"

namespace fletch {

engine::Ref<AdvertisingManager> AdvertisingManager::_instance;
AdvertisingGameLink AdvertisingManager::_link;
bool AdvertisingManager::_startWithAdsOff = false;

void AdvertisingManager::Awake() {
    if (!ClaimServiceInstance(_instance, this)) return;
    // Copied once, so SetStartWithAdsOff has to run before the manager is made.
    _cheatAdsToggle = _startWithAdsOff;
}

void AdvertisingManager::OnDestroy() {
    // The handlers capture this, so the subscriptions must not outlast the manager.
    _subscriptions.clear();
    ReleaseServiceInstance(_instance, this);
}

bool AdvertisingManager::IsRewardedReady() const {
    // With ads toggled off every offer pays at once, so no button should wait on a spinner.
    return _cheatAdsToggle || CorvaneIntegration::IsRewardedReady();
}

void AdvertisingManager::SetPause(bool isPause) {
    if (_link.setPause) _link.setPause(isPause, AD_PAUSE_STATE);
}

void AdvertisingManager::Start() {
    // A manager that lost the claim in Awake must not subscribe, or each event would be handled
    // twice.
    if (_instance.Raw() != this) return;
    CorvaneCallbacks& hub = CorvaneCallbacks::Instance();
    using S = const std::string&;
    _subscriptions.push_back(
        hub.OnInterstitialDisplayed.Subscribe([this](S, const AdInfo&) { SetPause(true); }));
    _subscriptions.push_back(hub.OnInterstitialHidden.Subscribe([this](S, const AdInfo&) {
        // The cool-down counts from the moment the advertisement closes, not from when it opened.
        RestartCoolDown();
        SetPause(false);
    }));
    _subscriptions.push_back(hub.OnRewardedLoaded.Subscribe(
        [this](S, const AdInfo&) { OnRewardedChangedState.Invoke(true); }));
    _subscriptions.push_back(hub.OnRewardedLoadFailed.Subscribe(
        [this](S, const AdError&) { OnRewardedChangedState.Invoke(false); }));
    _subscriptions.push_back(
        hub.OnRewardedDisplayFailed.Subscribe([this](S, const AdInfo&, const AdError&) {
            OnRewardedChangedState.Invoke(IsRewardedReady());
        }));
    _subscriptions.push_back(
        hub.OnRewardedDisplayed.Subscribe([this](S, const AdInfo&) { SetPause(true); }));
    _subscriptions.push_back(
        hub.OnRewardedReceivedReward.Subscribe([this](S, const AdReward&, const AdInfo&) {
            RestartCoolDown();
            // Emptied before the call, so a repeated reward event finds nothing to pay, and a new
            // request made inside the grant is not wiped afterwards.
            auto grant = std::move(_onReceivedRewaeded);
            _onReceivedRewaeded = nullptr;
            if (grant) grant(ChangeCondition::ad_watch);
        }));
    _subscriptions.push_back(hub.OnRewardedHidden.Subscribe([this](S, const AdInfo&) {
        // A reward reported after this is not granted: nothing is pending any more.
        _onReceivedRewaeded = nullptr;
        RestartCoolDown();
        SetPause(false);
    }));
    _subscriptions.push_back(hub.OnBannerLoaded.Subscribe([this](S, const AdInfo&) {
        // Repeated load events change nothing; just a change of the flag reaches the banner.
        if (_isBannerLoaded) return;
        _isBannerLoaded = true;
        UpdateBannerState();
    }));
    _subscriptions.push_back(hub.OnBannerLoadFailed.Subscribe([this](S, const AdError&) {
        if (!_isBannerLoaded) return;
        _isBannerLoaded = false;
        UpdateBannerState();
    }));

    CheatManager::AddButton("Ad", "", "Mediation debuger",
                            [] { CorvaneIntegration::ShowMediationDebugger(); });
    // The button's callback holds a Ref instead of this and checks it, in case it is pressed after
    // the manager is gone.
    engine::Ref<AdvertisingManager> self = this;
    CheatManager::AddButton("Ad", "", "Ads toggle", [self] {
        if (AdvertisingManager* m = self.Get()) m->ToggleCheatAds();
    });
    UpdateBannerState();
}

void AdvertisingManager::ToggleCheatAds() {
    _cheatAdsToggle = !_cheatAdsToggle;
    UpdateBannerState();
    OnRewardedChangedState.Invoke(IsRewardedReady());
    engine::Log::Debug("Cheat toggle is: {}", _cheatAdsToggle);
}

void AdvertisingManager::Update() {
    // The last step may take the timer slightly below zero, which is why the tests compare with
    // zero by sign and not for equality.
    if (_timerBetweenInterstitial > 0.0f) _timerBetweenInterstitial -= engine::Time::DeltaTime();
}

void AdvertisingManager::UpdateBannerState() {
    if (_cheatAdsToggle || !_isBannerLoaded)
        CorvaneIntegration::HideBanner();
    else
        CorvaneIntegration::ShowBanner();
}

void AdvertisingManager::TryShowInterstitial() {
    if (_cheatAdsToggle || _timerBetweenInterstitial > 0.0f) return;
    if (!CorvaneIntegration::IsInterstitialReady()) return;
    // No interstitial is shown while the stored level is 0 or less.
    if (PrefsContainer::Level <= 0) return;
    CorvaneIntegration::ShowInterstitial();
}

void AdvertisingManager::TryShowRewarded(AdRewardType adRewardType,
                                         std::function<void(ChangeCondition)> receivedRewarded) {
    // Replaces the callback of an earlier request that is still pending; that one is then not
    // paid.
    _onReceivedRewaeded = receivedRewarded;
    if (_cheatAdsToggle) {
        _onReceivedRewaeded = nullptr;
        if (receivedRewarded) receivedRewarded(ChangeCondition::cheat_menu);
        return;
    }
    const bool ready = IsRewardedReady();
    const int tickets = _link.getRewardTickets ? _link.getRewardTickets() : 0;
    if (tickets >= 1 && _link.openTicketsPopup) {
        // Offered whether or not an advertisement is ready.
        auto useTicket = [receivedRewarded] {
            // The ticket stands in for the advertisement: nothing stays pending.
            if (AdvertisingManager* m = Instance()) m->_onReceivedRewaeded = nullptr;
            if (receivedRewarded) receivedRewarded(ChangeCondition::reward_ticket);
            // The count is read again after the grant, so a change made by the reward is kept:
            // with 3 tickets and a reward that adds 1, the result is 3, not 2.
            if (_link.getRewardTickets && _link.setRewardTickets)
                _link.setRewardTickets(_link.getRewardTickets() - 1);
            if (_link.sendUseRewardTicket) _link.sendUseRewardTicket();
        };
        // The callback stays in _onReceivedRewaeded on this path, and the reward event pays it.
        auto watch = [adRewardType] { CorvaneIntegration::ShowRewarded(adRewardType); };
        // A popup that reports false did not open, so the request goes on to a direct show.
        if (_link.openTicketsPopup(useTicket, watch)) return;
    }
    if (ready) CorvaneIntegration::ShowRewarded(adRewardType);
    // Otherwise the request is dropped silently.
}

void AdvertisingManager::ChangedLoadedRewarded() {
    OnRewardedChangedState.Invoke(IsRewardedReady());
}

void AdvertisingManager::OnBannerLoadedState(bool isLoaded) {
    if (isLoaded == _isBannerLoaded) return;
    _isBannerLoaded = isLoaded;
    UpdateBannerState();
}

void RegisterAdvertisingTemplates(engine::Engine& engine) {
    engine.RegisterTemplate({"AdvertisingManager",
                             [](engine::SceneObject& o) { o.AddComponent<AdvertisingManager>(); }});
}

}  // namespace fletch
