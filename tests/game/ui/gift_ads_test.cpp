// The gifts' rewarded offers over our own ad network, and the win page's order after a
// rank-up on a level past the lessons: payout, then the gift, then the next level.

#include "ad_scene_fixture.h"

#include "engine/ui/selectable.h"
#include "game/player/main_character.h"
#include "game/progression/gift_data.h"
#include "services/advertising/ad_network_settings.h"
#include "services/advertising/local_ad_network.h"
#include "services/corvane/corvane_integration.h"
#include "ui/pages/claim_gift_page.h"
#include "ui/pages/pages.h"
#include "ui/pages/skin_selector_window.h"
#include "ui/rewarded/rewarded_block.h"

namespace fletch {
namespace {

using testing_pages::kDt;

// Two win-page tests play a level from 290 XP to a rank-up and then follow the chain by presses:
// the payout, its count-up, the gift page and the next level. One runs with no advertisement
// loaded and declines each offer, the other takes each offer and closes the advertisements. A
// third test presses the random-skin offer on the start screen in both states. Stored XP, the
// stored level and the gift's opened flag show how far the chain has come, so they are read
// between the steps and not just at the end.
constexpr const char* kGift = "UI/ClaimGiftPage";
constexpr const char* kGet = "UI/ClaimGiftPage/Down/GetGift";
constexpr const char* kGetLoading = "UI/ClaimGiftPage/Down/GetGift/Loading";
constexpr const char* kNoThanks = "UI/ClaimGiftPage/Down/NoThanks";
constexpr const char* kClaim = "UI/ClaimGiftPage/ClaimParent/Claim";
constexpr const char* kRandom = "UI/TapToStart/SkinSelectorWindow/Panel/RandomSkin";

struct AdScene : testing_pages::AdScene {
    AdScene(int level, bool loadAds) : testing_pages::AdScene(level, loadAds) {}

    // Level 6 won with 30 XP from 290: the payout reaches the second rank.
    void WinToARankUp() {
        // Stored before the level starts, so the payout adds to a known 290; the 30 XP collected
        // in play reaches the store only with that payout.
        PrefsContainer::XP = 290;
        Tap(CentreOf("UI/TapToStart/TapArea"));
        gm->GetMainCharacter()->CollectXp(30);
        // A fatal failure in here leaves only the function it happens in, which is why callers
        // wrap the whole helper in ASSERT_NO_FATAL_FAILURE.
        PlayToWin();
        Settle();
    }
    float NoThanksDue() const {
        return AdvertisingManager::Instance()->NoThanksDelay() + RewardedBlock::kNoThanksFade;
    }
};

TEST(WinPageOrder, DeclinedMultiplierPaysThenTheGiftWithoutAnAdTheNoThanksLeadsOn) {
    AdScene g(5, false);  // no advertisement will ever be ready
    ASSERT_NO_FATAL_FAILURE(g.WinToARankUp());
    g.Run(g.NoThanksDue());
    g.TapOn("UI/WinPage/Continue");
    EXPECT_EQ(static_cast<int>(PrefsContainer::XP), 290 + g.gm->GetWinPage()->XpForLevel());
    // The count-up first: neither the gift nor the next level yet, and a second tap waits.
    EXPECT_FALSE(g.Shown(kGift));
    g.TapOn("UI/WinPage/Continue");
    // The stored level counts from zero: 5 is the sixth level, still the current one, and 6 will
    // mean that the game has moved on.
    EXPECT_EQ(PrefsContainer::Level, 5);
    g.Run(WinPage::kPayoutCountTime + 1.0f);
    ASSERT_TRUE(g.Shown(kGift));
    EXPECT_EQ(g.gm->GetGameState(), GameState::Win);
    EXPECT_EQ(PrefsContainer::Level, 5);
    // Kept now, so that the same record can still be checked after the page has closed.
    GiftData* gift = g.gm->GetClaimGiftPage()->OpeningGift();

    g.Run(2.5f);  // the show is over: the offer spins its loading mark
    EXPECT_TRUE(g.Shown(kGetLoading));
    g.TapOn(kGet);
    g.Run(0.2f);
    EXPECT_FALSE(g.AdShown());
    EXPECT_FALSE(gift->IsOpened());
    EXPECT_TRUE(g.ui->Find<engine::Button>(kGet)->IsInteractable()) << "the page never locks";
    g.Run(g.NoThanksDue());
    ASSERT_TRUE(g.gm->GetClaimGiftPage()->IsNoThanksShown());
    g.TapOn(kNoThanks);
    g.Run(1.0f);
    EXPECT_FALSE(gift->IsOpened());
    EXPECT_EQ(PrefsContainer::Level, 6);
    EXPECT_EQ(g.gm->GetGameState(), GameState::TapToPlay);
}

TEST(WinPageOrder, TakenMultiplierPaysThenTheGiftIsGrantedAfterItsAdvertisement) {
    AdScene g(5, true);
    ASSERT_NO_FATAL_FAILURE(g.WinToARankUp());
    g.Run(WinPage::kInterstitialDelay);
    // Whether an interstitial comes up is left open, but one that does has to be closed before
    // Multiply can be pressed.
    if (g.AdShown()) ASSERT_NO_FATAL_FAILURE(g.CloseAd());  // the win's interstitial
    g.Run(0.5f);
    g.TapOn("UI/WinPage/Multiply");
    ASSERT_TRUE(g.AdShown());
    EXPECT_EQ(static_cast<int>(PrefsContainer::XP), 290);
    ASSERT_NO_FATAL_FAILURE(g.CloseAd());
    // At least the plain payout, as the test does not fix the size of the multiplier.
    EXPECT_GE(static_cast<int>(PrefsContainer::XP), 290 + g.gm->GetWinPage()->XpForLevel());
    EXPECT_FALSE(g.Shown(kGift));
    g.Run(WinPage::kPayoutCountTime + 1.0f);
    ASSERT_TRUE(g.Shown(kGift));
    EXPECT_EQ(PrefsContainer::Level, 5);
    GiftData* gift = g.gm->GetClaimGiftPage()->OpeningGift();

    g.Run(2.5f);
    // One advertisement has been used up by the multiplier, so this also shows that another is
    // ready for the gift.
    EXPECT_FALSE(g.Shown(kGetLoading));
    g.TapOn(kGet);
    ASSERT_TRUE(g.AdShown());
    EXPECT_FALSE(gift->IsOpened()) << "nothing before the advertisement";
    ASSERT_NO_FATAL_FAILURE(g.CloseAd());
    EXPECT_TRUE(gift->IsOpened());
    ASSERT_TRUE(g.Shown(kClaim));
    // The gift is open already, but the level moves on only after this press.
    g.TapOn(kClaim);
    g.Run(1.0f);
    EXPECT_EQ(PrefsContainer::Level, 6);
}

TEST(GiftAds, TheRandomSkinButtonOpensItsSkinAfterAnAdvertisementOnly) {
    for (const bool loaded : {false, true}) {
        SCOPED_TRACE(loaded);
        // A new scene for each pass, so a skin won in one cannot change the draw in the other.
        AdScene g(0, loaded);
        g.Settle();
        g.TapOn("UI/TapToStart/SkinsButton");
        g.Run(0.5f);
        GetRandomSkinButton* offer = g.ui->Find<GetRandomSkinButton>(kRandom);
        ASSERT_NE(offer, nullptr);
        // Taken before the press, because a grant puts the next prize into the same field.
        GiftData* prize = offer->_gift;
        ASSERT_NE(prize, nullptr);
        EXPECT_EQ(offer->IsLoadingShown(), !loaded);
        // Without an advertisement the offer is dimmed and its video sign gives way.
        EXPECT_EQ(g.Shown(std::string(kRandom) + "/NoRewarded"), !loaded);
        EXPECT_EQ(g.Shown(std::string(kRandom) + "/Video"), loaded);
        g.TapOn(kRandom);
        EXPECT_FALSE(prize->IsOpened());
        EXPECT_EQ(g.AdShown(), loaded);
        if (loaded) {
            ASSERT_NO_FATAL_FAILURE(g.CloseAd());
            EXPECT_TRUE(prize->IsOpened());
            EXPECT_NE(offer->_gift, prize) << "the next prize is drawn";
        } else {
            EXPECT_TRUE(g.ui->Find<engine::Button>(kRandom)->IsInteractable());
        }
    }
}

}  // namespace
}  // namespace fletch
