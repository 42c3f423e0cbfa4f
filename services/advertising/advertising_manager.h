#pragma once
// The game's single gate to advertisements: the banner, interstitials between levels with a
// cool-down, and rewarded advertisements, for which a reward ticket may stand in. Game time
// stands still ("AD_PAUSE") while an advertisement is on screen. It reaches the ad network
// only through CorvaneIntegration and hears back through CorvaneCallbacks.
//
// The services sit below the game, so what the manager needs of the game (the keyed pause,
// the ticket count, the tickets popup) is handed to it as AdvertisingGameLink by the game.

#include "core/helpers/action.h"
#include "engine/core/object.h"
#include "services/advertising/ad_types.h"

#include <functional>
#include <string_view>

namespace fletch {

struct AdvertisingGameLink {
    // PauseManager::SetPause(isPause, key).
    std::function<void(bool, std::string_view)> setPause;
    // CurrencyValuesManager::RewardTickets and its setter.
    std::function<int()> getRewardTickets;
    std::function<void(int)> setRewardTickets;
    // Opens the reward-tickets popup with its two choices; false when there is none.
    std::function<bool(std::function<void()> onUseTicket, std::function<void()> onShowAd)>
        openTicketsPopup;
    // AnalyticsManager::SendUseRewardTicket().
    std::function<void()> sendUseRewardTicket;
};

class AdvertisingManager : public engine::Behaviour {
public:
    static constexpr std::string_view AD_PAUSE_STATE = "AD_PAUSE";

    static AdvertisingManager* Instance() { return _instance.Get(); }
    static void SetGameLink(AdvertisingGameLink link) { _link = std::move(link); }
    static const AdvertisingGameLink& GameLink() { return _link; }
    // --no-ads: every manager made from now on starts with the "Ads toggle" on.
    static void SetStartWithAdsOff(bool off) { _startWithAdsOff = off; }

    float _timeBetweenInterstitial = 30.0f;   // game seconds of the interstitial cool-down, >= 0
    float _noThanksDelay = 3.0f;              // game seconds before a no-thanks button shows, >= 0
    bool _isRewaededLoadedForEditor = false;  // carried for authoring; not read

    bool IsRewardedReady() const;
    bool IsCanShowInterstitial() const { return _timerBetweenInterstitial <= 0.0f; }
    float NoThanksDelay() const { return _noThanksDelay; }
    float TimerBetweenInterstitial() const { return _timerBetweenInterstitial; }
    bool IsCheatAdsToggle() const { return _cheatAdsToggle; }
    bool IsBannerLoaded() const { return _isBannerLoaded; }
    bool HasPendingReward() const { return static_cast<bool>(_onReceivedRewaeded); }

    void TryShowInterstitial();
    // `receivedRewarded` runs at most once, with the condition under which the reward was
    // granted, and never when the player gets nothing.
    void TryShowRewarded(AdRewardType adRewardType,
                         std::function<void(ChangeCondition)> receivedRewarded);
    void UpdateBannerState();
    // The cheat "Ads toggle".
    void ToggleCheatAds();

    // Editor hooks.
    void ChangedLoadedRewarded();
    void OnBannerLoadedState(bool isLoaded);

    Action<bool> OnRewardedChangedState;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void SetPause(bool isPause);
    void RestartCoolDown() { _timerBetweenInterstitial = _timeBetweenInterstitial; }

    static engine::Ref<AdvertisingManager> _instance;
    static AdvertisingGameLink _link;
    static bool _startWithAdsOff;
    float _timerBetweenInterstitial = 0.0f;
    bool _cheatAdsToggle = false;
    bool _isBannerLoaded = false;
    std::function<void(ChangeCondition)> _onReceivedRewaeded;
    std::vector<Subscription> _subscriptions;
};

// Registers the template "AdvertisingManager".
void RegisterAdvertisingTemplates(engine::Engine& engine);

}  // namespace fletch
