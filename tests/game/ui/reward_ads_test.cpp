// The daily page's doubled claim and the chests page's key offer over our own ad network:
// nothing is paid without a watched advertisement, and a watched one pays once.

#include "ad_scene_fixture.h"

#include "game/progression/loot_keys_manager.h"
#include "services/advertising/ad_network_settings.h"
#include "services/advertising/local_ad_network.h"
#include "services/corvane/corvane_integration.h"
#include "ui/pages/chests_page.h"
#include "ui/pages/daily_reward_page.h"

namespace fletch {
namespace {

using testing_pages::kDt;

// The Game scene at level 5 with a daily reward waiting.
struct RewardAdScene : testing_pages::AdScene {
    explicit RewardAdScene(bool loadAds)
        : testing_pages::AdScene(5, loadAds, testing_pages::FastAdNetwork(), true) {}
};

constexpr const char* kClaimX2 = "UI/DailyRewardPage/Panel/ClaimX2";

TEST(DailyPageAds, TheDoubledClaimPaysOnlyAfterAWatchedAdvertisement) {
    struct Case {
        const char* what;
        bool adReady;
        int xpAdded;  // day 1: 150 XP, doubled
        int index;
    };
    const Case cases[] = {
        {"no advertisement to watch", false, 0, 0},
        {"an advertisement watched", true, 300, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RewardAdScene g(c.adReady);
        ASSERT_TRUE(g.Shown(kClaimX2));
        const int xp = PrefsContainer::XP;
        g.Settle();
        g.TapOn(kClaimX2);
        g.Run(0.2f);
        EXPECT_EQ(g.AdShown(), c.adReady);
        EXPECT_EQ(PrefsContainer::XP, xp) << "nothing before the advertisement has played";
        EXPECT_EQ(PrefsContainer::DailyRewardIndex, 0);
        if (c.adReady) ASSERT_NO_FATAL_FAILURE(g.CloseAd());
        g.Run(0.5f);
        EXPECT_EQ(PrefsContainer::XP, xp + c.xpAdded);
        EXPECT_EQ(PrefsContainer::DailyRewardIndex, c.index);
        EXPECT_EQ(g.Shown("UI/DailyRewardPage"), !c.adReady);
        if (!c.adReady) {
            // The plain claim still pays the plain amount.
            g.TapOn("UI/DailyRewardPage/Panel/Claim");
            EXPECT_EQ(PrefsContainer::XP, xp + 150);
            EXPECT_EQ(PrefsContainer::DailyRewardIndex, 1);
        }
    }
}

TEST(ChestsPageAds, AWatchedKeyOfferGrantsItsKeysOnce) {
    RewardAdScene g(true);
    g.gm->GetDailyRewardPage()->GetSceneObject().SetActive(false);
    PrefsContainer::LootKey = 1;
    g.gm->SetGameStateIfChanged(GameState::Chests);
    g.Run(1.0f);
    g.TapOn("UI/ChestsPage/Chests/Chest_5");
    g.Run(0.3f);
    ASSERT_TRUE(g.Shown("UI/ChestsPage/KeysOffer"));
    g.TapOn("UI/ChestsPage/KeysOffer");
    g.Run(0.2f);
    ASSERT_TRUE(g.AdShown());
    EXPECT_EQ(PrefsContainer::LootKey, 0) << "no key before the advertisement has played";
    ASSERT_NO_FATAL_FAILURE(g.CloseAd());
    g.Run(0.3f);
    EXPECT_EQ(PrefsContainer::LootKey, 3);
    EXPECT_EQ(g.gm->GetChestsPage()->RewardState(), 1);
    EXPECT_FALSE(g.Shown("UI/ChestsPage/KeysOffer"));
}

}  // namespace
}  // namespace fletch
