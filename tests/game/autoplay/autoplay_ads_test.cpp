// The autoplayer's hand for advertising: it closes advertisements once their close button
// shows, takes the rewarded offers it meets and spends a ticket when the popup offers one.

#include "game/autoplay/autoplayer.h"

#include "game/progression/currency_values_manager.h"
#include "services/advertising/ad_network_settings.h"
#include "services/advertising/local_ad_network.h"
#include "tests/game/ui/game_scene_fixture.h"

#include <gtest/gtest.h>

namespace fletch {
namespace {

constexpr float kDt = 1.0f / 60;

TEST(AutoplayAds, ClosesAdvertisementsTakesOffersAndSpendsATicket) {
    testing_pages::GameScene g(6, {}, false);  // past the lessons: every offer is there
    AdNetworkSettings fast;
    fast.interstitial = {"i", 0.2f, 1.0f, 1.0f};
    fast.rewarded = {"r", 0.2f, 1.0f, 1.0f};
    fast.banner = {"b", 0.2f, 1.0f, 1.0f};
    LocalAdNetwork::SetSettingsForTests(&fast);
    auto* network = g.e.CreateObject("LocalAdNetwork")->AddComponent<LocalAdNetwork>();
    network->Initialize();
    CurrencyValuesManager::SetRewardTickets(1);
    const int xpBefore = PrefsContainer::XP;

    AutoplayOptions options;
    options.levels = 2;
    Autoplayer player(g.e, options);
    for (int i = 0; i < 60 * 300 && !player.IsDone(); ++i) {
        player.BeforeFrame();
        g.e.Step(kDt);
    }
    LocalAdNetwork::SetSettingsForTests(nullptr);
    ASSERT_TRUE(player.IsDone());
    EXPECT_TRUE(player.AllWon());
    EXPECT_EQ(player.Ads().TicketsUsed(), 1);
    EXPECT_EQ(CurrencyValuesManager::RewardTickets(), 0);
    EXPECT_GE(player.Ads().OffersTaken(), 2);  // both multipliers
    EXPECT_GE(player.Ads().AdsClosed(), 1);    // the second multiplier's and the interstitials
    EXPECT_GE(network->ShownCount(AdFormat::Rewarded), 1);
    EXPECT_FALSE(network->IsShowing());
    EXPECT_GT(static_cast<int>(PrefsContainer::XP), xpBefore);
}

}  // namespace
}  // namespace fletch
