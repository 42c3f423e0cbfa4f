#pragma once
// Our own ad network, standing in for the outside mediation SDK behind the integration
// facade. It loads one interstitial, one rewarded and one banner unit at a time, each with
// the load time and fill chance of AdNetworkSettings (draws from its own generator seeded
// from the game's seed, so runs repeat), and shows an advertisement as a full-screen page
// of ours: a card for something of the game's own, a countdown and a close button that
// appears after a few seconds; the banner is a strip at the bottom of the screen.
//
// Every event goes to the callback hub from this behaviour's update or from a press, so on
// the main thread: loaded, load failed (no fill), displayed, display failed, hidden, and for
// rewarded units the reward. The reward is earned when the countdown ends; with the
// settings' late-reward chance it is reported on the frame after the hidden event.
// Everything runs on unscaled time: advertisements play while game time stands still.

#include "engine/core/object.h"
#include "engine/core/random.h"
#include "services/advertising/ad_types.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace fletch {

class AdNetworkSettings;

// What an advertisement's card shows: one of the game's own things.
struct AdCreative {
    std::string title;     // "FREESE BOW"
    std::string subtitle;  // one line under it
    float hue = 0.6f;      // 0..1, the card's colour
};

enum class AdUnitState { Idle, Loading, Ready, Showing, WaitingRetry };
std::string_view AdUnitStateName(AdUnitState s);
enum class AdFormat { Interstitial, Rewarded, Banner };

class LocalAdNetwork : public engine::Behaviour {
public:
    static LocalAdNetwork* Instance() { return _instance.Get(); }
    // The cards to draw from; set by the game (its skins and levels). Without any the card
    // advertises the game itself.
    static void SetCreatives(std::function<std::vector<AdCreative>()> provider);

    // Tests: use these settings instead of the asset (nullptr: the asset again).
    static void SetSettingsForTests(const AdNetworkSettings* settings) { _override = settings; }

    // Starts loading every unit (the mediation SDK's initialisation).
    void Initialize();
    bool IsInitialized() const { return _initialized; }

    bool IsInterstitialReady() const { return _units[0].state == AdUnitState::Ready; }
    void ShowInterstitial();
    bool IsRewardedReady() const { return _units[1].state == AdUnitState::Ready; }
    void ShowRewarded(AdRewardType placement);
    void ShowBanner();
    void HideBanner();
    bool IsBannerShown() const { return _bannerShown; }
    // The state of every unit on a page of its own (the cheat menu's "Mediation debuger").
    void ShowMediationDebugger();
    std::string DebuggerText() const;

    // The advertisement on screen: its close button (pressed by the player).
    void Close();
    bool IsShowing() const { return _showing != nullptr; }
    bool IsCloseShown() const;
    AdUnitState State(AdFormat f) const { return _units[static_cast<int>(f)].state; }
    const AdCreative& ShownCreative() const { return _creative; }

    // Counters for tests and the debugger.
    int ShownCount(AdFormat f) const { return _units[static_cast<int>(f)].shown; }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct Unit {
        AdFormat format = AdFormat::Interstitial;
        AdUnitState state = AdUnitState::Idle;
        float timer = 0.0f;  // real seconds left of a load or a retry wait
        int loaded = 0, failed = 0, shown = 0;
    };
    const AdNetworkSettings& Settings() const;
    void StartLoad(Unit& u);
    void FinishLoad(Unit& u);
    bool DrawDisplayFailure(Unit& u, AdRewardType placement);
    void BuildPage();
    void OpenPage(Unit& u, AdRewardType placement);
    void UpdatePage(float dt);
    std::string UnitId(AdFormat f) const;
    AdCreative PickCreative();

    static engine::Ref<LocalAdNetwork> _instance;
    static std::function<std::vector<AdCreative>()> _creatives;
    static inline const AdNetworkSettings* _override = nullptr;
    engine::RandomGenerator _random;
    Unit _units[3];
    bool _initialized = false;
    bool _bannerWanted = false;
    bool _bannerShown = false;

    // The advertisement on screen.
    Unit* _showing = nullptr;
    AdRewardType _placement = AdRewardType::other;
    AdCreative _creative;
    float _elapsed = 0.0f;     // real seconds on screen
    float _closeAfter = 0.0f;  // real seconds before the close button shows
    bool _earned = false;      // a rewarded one played to its end
    bool _lateReward = false;  // report the reward after the hidden event
    bool _rewardReported = false;
    int _pendingLateReward = 0;  // frames until a late reward is reported (0 = none)
    AdRewardType _pendingPlacement = AdRewardType::other;

    engine::SceneObject* _page = nullptr;
    engine::Text* _pageTag = nullptr;
    engine::Image* _card = nullptr;
    engine::Text* _cardTitle = nullptr;
    engine::Text* _cardSubtitle = nullptr;
    engine::Text* _countdown = nullptr;
    engine::Button* _close = nullptr;
    engine::SceneObject* _banner = nullptr;
    engine::Text* _bannerText = nullptr;
    engine::SceneObject* _debugger = nullptr;
    engine::Text* _debuggerText = nullptr;
};

}  // namespace fletch
