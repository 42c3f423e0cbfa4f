// The rank-up gift: the win page's payout opens the claim-gift page after a new rank (not
// with 3 loot keys, not without a rank-up); the offer opens and wears the gift, the claim
// or no-thanks button goes on to the next level, an XP box leaves by itself.

#include "game_scene_fixture.h"

#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "game/player/bow_weapon.h"
#include "game/player/main_character.h"
#include "game/progression/gift_controller.h"
#include "services/advertising/advertising_manager.h"
#include "ui/pages/claim_gift_page.h"
#include "ui/rewarded/rewarded_block.h"

namespace fletch {
namespace {

using testing_pages::GameScene;

constexpr const char* kPage = "UI/ClaimGiftPage";
constexpr const char* kGet = "UI/ClaimGiftPage/Down/GetGift";
constexpr const char* kNoThanks = "UI/ClaimGiftPage/Down/NoThanks";
constexpr const char* kClaim = "UI/ClaimGiftPage/ClaimParent/Claim";
constexpr float kShow = 2.25f;  // s of the page's show before its offer takes presses

// The show and the advertising manager's no-thanks delay with its fade.
float NoThanksDue() {
    return kShow + AdvertisingManager::Instance()->NoThanksDelay() + RewardedBlock::kNoThanksFade;
}

// Wins the first level with `xp` collected, starting from `lifetimeXp`, and lets the
// payout run.
void WinWith(GameScene& g, int lifetimeXp, int xp) {
    PrefsContainer::XP = lifetimeXp;
    g.gm->SetGameState(GameState::Gameplay);
    g.gm->GetMainCharacter()->CollectXp(xp);
    g.PlayToWin();
    g.Run(2.5f);  // the tutorial level pays at once; the count-up and the pause after it
}

TEST(ClaimGiftPage, ARankUpOpensTheGiftWhoseOfferOpensAndWearsItThenClaimGoesOn) {
    GameScene g;
    WinWith(g, 290, 30);  // 300 reaches the second rank
    ASSERT_TRUE(g.Shown(kPage));
    ClaimGiftPage* page = g.gm->GetClaimGiftPage();
    auto* bow = dynamic_cast<BowWithEffectData*>(page->OpeningGift());
    ASSERT_NE(bow, nullptr) << "the alternation starts with the bows";
    EXPECT_FALSE(bow->IsOpened());
    EXPECT_EQ(bow->UnlockType, UnlockGiftType::RandomUnlock);
    EXPECT_FALSE(g.Shown(kClaim));
    EXPECT_FALSE(page->IsNoThanksShown());
    g.TapOn(kGet);  // still fading in: the offer takes no press yet
    EXPECT_FALSE(bow->IsOpened());
    g.Run(NoThanksDue() + 0.1f);
    EXPECT_TRUE(page->IsNoThanksShown());
    EXPECT_EQ(static_cast<int>(PrefsContainer::Level), 0);

    g.TapOn(kGet);
    EXPECT_TRUE(bow->IsOpened());
    GiftController* gifts = g.gm->GetGiftController();
    EXPECT_EQ(static_cast<int>(PrefsContainer::SelectedBowIndex), gifts->GetBowDataIndex(bow));
    EXPECT_EQ(dynamic_cast<BowWeapon*>(g.gm->GetMainCharacter()->Weapon())->GetKillEffect(),
              bow->KillEffect);
    EXPECT_FALSE(g.Shown(kGet));
    EXPECT_FALSE(g.Shown(kNoThanks));
    ASSERT_TRUE(g.Shown(kClaim));
    EXPECT_EQ(static_cast<int>(PrefsContainer::RandomIndexGiftType), 1);

    g.TapOn(kClaim);
    g.Tap(g.CentreOf(kClaim));  // a second press changes nothing
    g.Run(2.0f);
    EXPECT_EQ(static_cast<int>(PrefsContainer::Level), 1);
    EXPECT_FALSE(g.Shown(kPage));
    EXPECT_EQ(g.gm->GetGameState(), GameState::TapToPlay);
}

TEST(ClaimGiftPage, NoGiftWithoutARankUpOrWithThreeLootKeys) {
    {
        GameScene g;
        WinWith(g, 0, 30);  // still the first rank
        EXPECT_FALSE(g.Shown(kPage));
    }
    {
        GameScene g;
        PrefsContainer::LootKey = 3;
        WinWith(g, 290, 30);
        EXPECT_FALSE(g.Shown(kPage));
    }
    {
        GameScene g;
        PrefsContainer::LootKey = 2;
        WinWith(g, 290, 30);
        EXPECT_TRUE(g.Shown(kPage));
    }
}

TEST(ClaimGiftPage, NoThanksShowsLateAndLeavesWithoutTheGift) {
    GameScene g;
    PrefsContainer::XP = 290;
    g.gm->SetGameState(GameState::Gameplay);
    g.gm->GetMainCharacter()->CollectXp(30);
    g.PlayToWin();
    g.Run(1.8f);  // the page has just opened: its show is running
    ASSERT_TRUE(g.Shown(kPage));
    EXPECT_FALSE(g.gm->GetClaimGiftPage()->IsNoThanksShown());
    g.Run(NoThanksDue() - RewardedBlock::kNoThanksFade - 1.0f);  // it opened about 1.3 s in
    EXPECT_FALSE(g.gm->GetClaimGiftPage()->IsNoThanksShown());
    g.Run(2.0f);
    ASSERT_TRUE(g.gm->GetClaimGiftPage()->IsNoThanksShown());
    GiftData* gift = g.gm->GetClaimGiftPage()->OpeningGift();
    g.TapOn(kNoThanks);
    g.Run(2.0f);
    EXPECT_FALSE(gift->IsOpened());
    EXPECT_EQ(static_cast<int>(PrefsContainer::SelectedBowIndex), 0);
    EXPECT_EQ(static_cast<int>(PrefsContainer::Level), 1);
}

TEST(ClaimGiftPage, WithEverySkinOpenTheXpBoxCreditsAndLeavesByItself) {
    GameScene g;
    g.gm->GetGiftController()->OpenAllSkins(ChangeCondition::cheat_menu);
    WinWith(g, 290, 30);
    ASSERT_TRUE(g.Shown(kPage));
    auto* xp = dynamic_cast<XpGiftData*>(g.gm->GetClaimGiftPage()->OpeningGift());
    ASSERT_NE(xp, nullptr);
    EXPECT_TRUE(g.Shown("UI/ClaimGiftPage/GiftVisual/XpBox"));
    g.Run(2.0f);
    const int before = PrefsContainer::XP;
    g.TapOn(kGet);
    EXPECT_EQ(static_cast<int>(PrefsContainer::XP), before + xp->Xp);
    EXPECT_FALSE(g.Shown(kClaim));
    EXPECT_TRUE(g.gm->GetClaimGiftPage()->_xpBox->IsOpen());
    g.Run(2.0f);
    EXPECT_EQ(static_cast<int>(PrefsContainer::Level), 0) << "the box stays 2.5 s";
    g.Run(2.5f);
    EXPECT_EQ(static_cast<int>(PrefsContainer::Level), 1);
}

}  // namespace
}  // namespace fletch
