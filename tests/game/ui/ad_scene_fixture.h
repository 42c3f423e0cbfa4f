#pragma once
// The Game scene with the advertising manager (no ads toggle) over our own ad network, for
// tests that press a rewarded offer and watch the advertisement to its end.

#include "game_scene_fixture.h"

#include "services/advertising/ad_network_settings.h"
#include "services/advertising/local_ad_network.h"
#include "services/corvane/corvane_integration.h"

#include <utility>
#include <vector>

namespace fletch::testing_pages {

// Loads in 0.2 s, always fills, an advertisement of 3 s, an interstitial closable after 2 s.
inline AdNetworkSettings FastAdNetwork() {
    AdNetworkSettings s;
    s.interstitial = {"test-interstitial", 0.2f, 1.0f, 1.0f};
    s.rewarded = {"test-rewarded", 0.2f, 1.0f, 1.0f};
    s.banner = {"test-banner", 0.2f, 1.0f, 1.0f};
    s.interstitialCloseAfter = 2.0f;
    s.rewardedLength = 3.0f;
    return s;
}

// `loadAds`: the network loaded before the test starts, or never asked to load.
// `isDailyWaiting`: as GameScene's (the daily page opens by itself from its level on).
struct AdScene : GameScene {
    explicit AdScene(int level, bool loadAds = true, AdNetworkSettings s = FastAdNetwork(),
                     bool isDailyWaiting = false)
        : GameScene(level, {}, false, isDailyWaiting), settings(std::move(s)) {
        LocalAdNetwork::SetSettingsForTests(&settings);
        network = e.CreateObject("LocalAdNetwork")->AddComponent<LocalAdNetwork>();
        reports = CorvaneIntegration::ConnectAdReports();
        if (loadAds) {
            network->Initialize();
            Run(0.3f);
        }
    }
    ~AdScene() { LocalAdNetwork::SetSettingsForTests(nullptr); }

    bool AdShown() const { return Shown("AdCanvas"); }
    // Waits (in real time: game time stands still) for the close button, and presses it.
    void CloseAd() {
        for (int i = 0; i < 600 && !Shown("AdCanvas/Ad/Close"); ++i) e.Step(kDt);
        ASSERT_TRUE(Shown("AdCanvas/Ad/Close"));
        TapOn("AdCanvas/Ad/Close");
    }

    AdNetworkSettings settings;
    LocalAdNetwork* network = nullptr;
    std::vector<Subscription> reports;  // the facade's ad lines, as the launcher keeps them
};

}  // namespace fletch::testing_pages
