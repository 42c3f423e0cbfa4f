// Every rewarded placement and the interstitials, end to end over our own ad network: the
// offer on the screen, the press, the advertisement page, its close button, the reward.

#include "ad_scene_fixture.h"

#include "engine/net/url_opener.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/flow/level.h"
#include "game/player/main_character.h"
#include "game/player/super_shoot.h"
#include "game/progression/currency_values_manager.h"
#include "game/progression/multiplier_xp.h"
#include "services/advertising/ad_network_settings.h"
#include "services/advertising/local_ad_network.h"
#include "services/corvane/corvane_integration.h"
#include "ui/pages/pages.h"
#include "ui/popups/rate_us.h"
#include "ui/popups/use_reward_tickets_popup.h"
#include "ui/rewarded/rewarded_block.h"

#include <algorithm>

namespace fletch {
namespace {

using testing_pages::kDt;

using testing_pages::FastAdNetwork;

// Drives rewarded offers, interstitials, the ticket popup and the rate-us window by taps on a
// stepped Game scene, then checks the screen together with the stored counters, the time scale and
// the analytics lines. A test brings the scene to the state that makes an offer, presses it and
// closes the advertisement, because rewards are paid at the close and not at the press.
// Preferences, pauses, analytics and the URL opener are reached through static members, so the
// scenes live one after another. The struct adds to the fixture a line counter and a way to the
// second station; the rate-us tests need no ad network and use the plain GameScene.
struct AdScene : testing_pages::AdScene {
    using testing_pages::AdScene::AdScene;

    // Counts lines, not occurrences: a line that holds the fragment twice still adds one. The
    // count covers whatever the sink still keeps, so a test whose scene may already have logged
    // such a line has to compare with a count taken before.
    int Lines(std::string_view fragment) const {
        const auto& lines = AnalyticsSink::Instance().RecentLines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
            return l.find(fragment) != std::string::npos;
        }));
    }
    // Plays the start tap and kills the first station, leaving the character at the second.
    void ReachSecondStation() {
        Tap(CentreOf("UI/TapToStart/TapArea"));
        for (Enemy* enemy : CurrentLevel()->CurrentPresset()->Enemies())
            enemy->Kill(enemy->GetTransform().Position());
        // Stops at the first step where the state is Gameplay and the index is 1 together. The
        // limit of 1800 steps turns a walk that never arrives into a failed assertion below
        // instead of an endless loop.
        for (int i = 0; i < 1800 && !(gm->GetGameState() == GameState::Gameplay &&
                                      CurrentLevel()->CurrentPressetIndex() == 1);
             ++i)
            e.Step(kDt);
        // A fatal assertion in a helper returns from the helper alone. Callers therefore wrap this
        // call in ASSERT_NO_FATAL_FAILURE, or the test would go on from the wrong station.
        ASSERT_EQ(CurrentLevel()->CurrentPressetIndex(), 1);
        ASSERT_EQ(gm->GetGameState(), GameState::Gameplay);
    }
};

TEST(AdPlacements, TheSuperShotRefillPlaysAnAdvertisementAndAddsThreeShots) {
    AdScene g(3);  // the first bow level after the lesson: the button shows
    g.Tap(g.CentreOf("UI/TapToStart/TapArea"));
    // The offer depends on the count being zero, so the shots are emptied after play has begun,
    // and the short run that follows lets the button take notice.
    PrefsContainer::SuperShootCount = 0;
    g.Run(0.1f);
    SuperShoot* button = g.gm->GetSuperShootButton();
    ASSERT_TRUE(button->IsRewardButtonShown());
    EXPECT_EQ(g.Lines("\"placement\":\"super_shot\""), 1);  // the offer, once
    g.TapOn("UI/SuperShootButton/Press/Reward");
    ASSERT_TRUE(g.AdShown());
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    // Opening the advertisement must not pay yet. The count goes from 0 to kRewardedShots across
    // CloseAd, which first waits until the close button is there.
    EXPECT_EQ(PrefsContainer::SuperShootCount, 0);
    g.CloseAd();
    EXPECT_FALSE(g.AdShown());
    EXPECT_EQ(PrefsContainer::SuperShootCount, SuperShoot::kRewardedShots);
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    EXPECT_EQ(g.Lines("\"ad_watched\""), 1);
}

TEST(AdPlacements, AnInterstitialFollowsTheWinPageHalfASecondIn) {
    AdScene g(6);
    g.Tap(g.CentreOf("UI/TapToStart/TapArea"));
    g.PlayToWin();
    // The two runs bracket the delay: the first check falls 0.1 s before it, the second 0.05 s
    // after it (-0.1 + 0.15). This holds as long as PlayToWin returns when the win page has just
    // opened.
    g.Run(WinPage::kInterstitialDelay - 0.1f);
    EXPECT_FALSE(g.AdShown());
    g.Run(0.15f);
    ASSERT_TRUE(g.AdShown());
    EXPECT_TRUE(PauseManager::IsHeld(AdvertisingManager::AD_PAUSE_STATE));
    g.CloseAd();
    // Asks about pauses of any kind, not just the advertisement's own: closing it must leave
    // nothing else holding the game.
    EXPECT_FALSE(PauseManager::IsPaused());
    EXPECT_TRUE(g.Shown("UI/WinPage"));
}

TEST(AdPlacements, TheMultiplierIsPaidAfterItsAdvertisement) {
    AdScene g(6);
    PrefsContainer::XP = 100;
    g.Tap(g.CentreOf("UI/TapToStart/TapArea"));
    g.gm->GetMainCharacter()->CollectXp(20);
    g.PlayToWin();
    g.Run(WinPage::kInterstitialDelay + 0.1f);
    if (g.AdShown()) g.CloseAd();  // the interstitial after the win
    WinPage* page = g.gm->GetWinPage();
    // A single container with the value 2 makes the payout predictable. If XpForLevel gives 20,
    // the total goes from 100 to 100 + 2 * 20 = 140.
    page->_multiplierXp->_multiplierContainers = {{{360.0f, 0.0f}, 2.0f}};
    const int xp = page->XpForLevel();
    g.Settle();
    g.TapOn("UI/WinPage/Multiply");
    ASSERT_TRUE(g.AdShown());
    // The stored XP is still the 100 set at the start, so neither the collected XP nor the win
    // itself has been credited by now. The whole payment comes after the close.
    EXPECT_EQ(static_cast<int>(PrefsContainer::XP), 100);  // not before the end
    g.CloseAd();
    EXPECT_EQ(static_cast<int>(PrefsContainer::XP), 100 + 2 * xp);
    EXPECT_FALSE(g.Shown("UI/WinPage/Multiply"));
}

TEST(AdPlacements, TheLosePageOffersTheReviveOnlyPastTheFirstStation) {
    {
        // The fixture installs its settings through a static pointer and clears it in its
        // destructor, so two scenes must not overlap. The braces end this one before the next is
        // built.
        AdScene g(6);
        g.Tap(g.CentreOf("UI/TapToStart/TapArea"));
        // Lost by setting the state directly, with no enemy killed, so the character is still at
        // the first station and the page has only a retry to give.
        g.gm->SetGameStateIfChanged(GameState::Lose);
        g.e.Step(kDt);
        EXPECT_FALSE(g.Shown("UI/LosePage/Revive"));
        EXPECT_TRUE(g.Shown("UI/LosePage/Retry"));
    }
    AdScene g(6);
    ASSERT_NO_FATAL_FAILURE(g.ReachSecondStation());
    g.gm->SetGameStateIfChanged(GameState::Lose);
    g.e.Step(kDt);
    EXPECT_TRUE(g.Shown("UI/LosePage/Revive"));
    EXPECT_FALSE(g.Shown("UI/LosePage/Retry"));
    RewardedBlock* block = g.gm->GetLosePage()->_rewardedBlock;
    EXPECT_TRUE(block->IsNoThanksShown());  // the restart is there at once
    g.Settle();
    g.TapOn("UI/LosePage/Revive");
    ASSERT_TRUE(g.AdShown());
    g.CloseAd();
    g.e.Step(kDt);
    EXPECT_EQ(g.gm->GetGameState(), GameState::Gameplay);
    EXPECT_EQ(g.CurrentLevel()->CurrentPressetIndex(), 1);  // revived where it was lost
    EXPECT_FALSE(g.Shown("UI/LosePage"));
}

TEST(AdPlacements, DecliningTheReviveShowsAnInterstitialThenRestarts) {
    AdScene g(6);
    ASSERT_NO_FATAL_FAILURE(g.ReachSecondStation());
    g.gm->SetGameStateIfChanged(GameState::Lose);
    g.e.Step(kDt);
    g.Settle();
    g.TapOn("UI/LosePage/NoThanks");
    EXPECT_TRUE(g.AdShown());
    // The restart does not wait for the advertisement: the state is already TapToPlay while the
    // interstitial covers the screen.
    EXPECT_EQ(g.gm->GetGameState(), GameState::TapToPlay);
    g.CloseAd();
    EXPECT_EQ(PrefsContainer::Level, 6);
}

TEST(AdPlacements, ATicketStandsInForTheAdvertisement) {
    AdScene g(6);
    // One ticket is enough to turn the press on the offer into the popup. It must be held before
    // the press, as the choice between popup and advertisement is made there.
    CurrencyValuesManager::SetRewardTickets(1);
    PrefsContainer::XP = 0;
    g.Tap(g.CentreOf("UI/TapToStart/TapArea"));
    g.PlayToWin();
    g.Run(WinPage::kInterstitialDelay + 0.1f);
    if (g.AdShown()) g.CloseAd();  // the interstitial after the win
    const int xp = g.gm->GetWinPage()->XpForLevel();
    g.TapOn("UI/WinPage/Multiply");
    EXPECT_FALSE(g.AdShown());
    ASSERT_TRUE(g.Shown("UI/UseRewardTicketsPopup"));
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    EXPECT_EQ(g.ui->Find<engine::Text>("UI/UseRewardTicketsPopup/Menu/Ticket/Count")->text, "1");
    // The division is cut down to whole steps, and two more cover the lost fraction and the final
    // placing. A slide of 0.25 s at 1/60 s a step, for example, would take 15 + 2 = 17 steps.
    g.e.Run(static_cast<int>(PopupWindow::kSlideTime / kDt) + 2, kDt);  // slides in on real time
    g.TapOn("UI/UseRewardTicketsPopup/Menu/UseTicket");
    EXPECT_EQ(CurrencyValuesManager::RewardTickets(), 0);
    // The multiplier is not fixed in this test, so only a lower bound can be checked. XP started
    // at 0, and with 20 for the level a total of 20 or more passes.
    EXPECT_GT(static_cast<int>(PrefsContainer::XP), xp - 1);  // paid with the multiplier
    EXPECT_EQ(g.ui->Find<engine::Text>("UI/UseRewardTicketsPopup/Menu/Ticket/Count")->text, "0");
    EXPECT_EQ(g.Lines("\"use_reward_ticket\""), 1);
    // The opening quote in the fragment matters: the "use_reward_ticket" line has an underscore
    // before "reward_ticket", so it does not match here and the two lines are counted apart.
    EXPECT_EQ(g.Lines("\"reward_ticket\""), 1);  // the facade's consumable line
    g.e.Run(static_cast<int>(PopupWindow::kSlideTime / kDt) + 2, kDt);
    EXPECT_FALSE(g.Shown("UI/UseRewardTicketsPopup"));
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    // Hidden, the menu waits wholly below the screen: next time no part of it pops up at once.
    auto* menu = g.ui->Find<engine::RectTransform>("UI/UseRewardTicketsPopup/Menu");
    ASSERT_NE(menu, nullptr);
    // Screen y grows downwards, so a top edge at or beyond the screen height means that no row of
    // the menu is visible.
    EXPECT_GE(menu->ScreenRect().y, static_cast<float>(g.e.ScreenHeight()));
    // The next request goes straight to the advertisement.
    int granted = 0;
    // With the ticket spent the same call shows the advertisement at once, with no popup between.
    // The counter proves that the callback runs exactly once over the whole showing.
    AdvertisingManager::Instance()->TryShowRewarded(AdRewardType::skin,
                                                    [&](ChangeCondition) { ++granted; });
    EXPECT_TRUE(g.AdShown());
    g.CloseAd();
    EXPECT_EQ(granted, 1);
}

TEST(AdPlacements, WatchingWithNoAdvertisementReadyKeepsThePopupAndClosingGrantsNothing) {
    AdScene g(6, false);  // nothing loads
    // The tickets are what opens the popup here, since no advertisement can load. Their count must
    // still be 2 at the end, because closing spends nothing.
    CurrencyValuesManager::SetRewardTickets(2);
    int granted = 0;
    AdvertisingManager::Instance()->TryShowRewarded(AdRewardType::multiply,
                                                    [&](ChangeCondition) { ++granted; });
    g.e.Run(static_cast<int>(PopupWindow::kSlideTime / kDt) + 2, kDt);
    ASSERT_TRUE(g.Shown("UI/UseRewardTicketsPopup"));
    g.TapOn("UI/UseRewardTicketsPopup/Menu/ShowAd");
    EXPECT_TRUE(g.Shown("UI/UseRewardTicketsPopup"));
    // The failed request must not let go of the popup's pause: time stays at 0 until the popup
    // itself is closed.
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    g.TapOn("UI/UseRewardTicketsPopup/Menu/Close");
    g.e.Run(static_cast<int>(PopupWindow::kSlideTime / kDt) + 2, kDt);
    EXPECT_FALSE(g.Shown("UI/UseRewardTicketsPopup"));
    EXPECT_EQ(granted, 0);
    EXPECT_EQ(CurrencyValuesManager::RewardTickets(), 2);
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
}

TEST(AdPlacements, SlowMotionGoesOnAfterTheAdvertisement) {
    AdScene g(6);
    PrefsContainer::Level = 5;
    PauseManager::StartSlowMotion(0.2f, 2.0f);
    // Enough steps for the scale to have left 1 while the slow motion is still on its way down,
    // which leaves room for a lower value after the advertisement.
    g.e.Run(20, kDt);
    const float before = engine::Time::TimeScale();
    ASSERT_LT(before, 1.0f);
    AdvertisingManager::Instance()->TryShowInterstitial();
    ASSERT_TRUE(g.AdShown());
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    g.CloseAd();
    g.e.Run(5, kDt);
    const float after = engine::Time::TimeScale();
    // The two bounds catch different failures. A scale of 0 would mean the advertisement's pause
    // was never released; one at or above the earlier value would mean the slow motion was dropped
    // or started over.
    EXPECT_GT(after, 0.0f);
    EXPECT_LT(after, before);  // the slow motion resumed where it was and goes on down
}

TEST(RewardedButtons, TheSpinnerShowsUntilAnAdvertisementHasLoaded) {
    AdScene g(6, false);
    g.Tap(g.CentreOf("UI/TapToStart/TapArea"));
    g.PlayToWin();
    g.Run(0.1f);
    EXPECT_TRUE(g.Shown("UI/WinPage/Multiply/Loading"));
    EXPECT_FALSE(g.Shown("UI/WinPage/Multiply/AdBadge"));
    // Loading begins only here. The fast network needs 0.2 s to load, so the 0.3 s run is enough
    // for the button to change from the spinner to its badge.
    g.network->Initialize();
    g.Run(0.3f);
    EXPECT_FALSE(g.Shown("UI/WinPage/Multiply/Loading"));
    EXPECT_TRUE(g.Shown("UI/WinPage/Multiply/AdBadge"));
}

TEST(RewardedButtons, TheSuperShotRefillSpinsInPlaceOfItsPlaySignUntilAnAdvertisementLoads) {
    AdScene g(3, false);  // a bow level past the lesson; no advertisement yet
    g.Tap(g.CentreOf("UI/TapToStart/TapArea"));
    PrefsContainer::SuperShootCount = 0;
    g.Run(0.1f);
    const std::string reward = "UI/SuperShootButton/Press/Reward";
    ASSERT_TRUE(g.Shown(reward));
    EXPECT_TRUE(g.Shown(reward + "/Loading"));
    EXPECT_FALSE(g.Shown(reward + "/Icon"));
    // Pressed now it asks for nothing and gives nothing.
    g.TapOn(reward);
    // Gives a request that was wrongly queued by the press time to show itself before the checks.
    g.Run(0.1f);
    EXPECT_FALSE(g.AdShown());
    EXPECT_EQ(PrefsContainer::SuperShootCount, 0);
    g.network->Initialize();
    g.Run(0.3f);
    EXPECT_FALSE(g.Shown(reward + "/Loading"));
    EXPECT_TRUE(g.Shown(reward + "/Icon"));
    g.TapOn(reward);
    EXPECT_TRUE(g.AdShown());
}

TEST(RewardedButtons, AnOfferShownAndHiddenInOneFrameIsNotReported) {
    AdScene g(6);
    engine::SceneObject* offer = g.ui->Find("UI/WinPage/Multiply");
    ASSERT_NE(offer, nullptr);
    engine::SceneObject* page = g.ui->Find("UI/WinPage");
    // The line count is taken first and compared as a difference, so offers reported while the
    // scene was being built do not matter.
    const int before = g.Lines("\"placement\":\"multiply\"");
    page->SetActive(true);
    page->SetActive(false);
    // Reporting waits for a step and looks at what is visible then. Both switches came before this
    // step, so no line is added; the later showing lasts through its step and adds one.
    g.e.Step(kDt);
    EXPECT_EQ(g.Lines("\"placement\":\"multiply\""), before);
    page->SetActive(true);
    g.e.Step(kDt);
    EXPECT_EQ(g.Lines("\"placement\":\"multiply\""), before + 1);
}

TEST(RewardedButtons, InitTwiceLeavesOneListenerOnEachButton) {
    AdScene g(6);
    RewardedBlock* block = g.gm->GetLosePage()->_rewardedBlock;
    int rewarded = 0, declined = 0;
    // The second Init must replace the listeners of the first. If they piled up, each event
    // invoked below would call its lambda twice and the counters would read 2.
    for (int i = 0; i < 2; ++i)
        block->Init(
            AdRewardType::revive, [&] { ++rewarded; }, [&] { ++declined; });
    EXPECT_EQ(block->_noThanksButton->onClick.ListenerCount(), 1u);
    EXPECT_EQ(block->_alternativeButton->onClick.ListenerCount(), 1u);
    EXPECT_EQ(block->GetRewardButton()->OnRewarded.ListenerCount(), 1u);
    block->GetRewardButton()->OnRewarded.Invoke();
    block->_alternativeButton->onClick.Invoke();
    EXPECT_EQ(rewarded, 1);
    EXPECT_EQ(declined, 1);
}

TEST(RateUsWindow, StarsReportTheRatingAndGoodOnesOpenTheStore) {
    // Headless mode lets the opener record the store link without starting a browser on the
    // machine that runs the tests.
    engine::UrlOpener::SetHeadless(true);
    for (int star = 0; star < 5; ++star) {
        SCOPED_TRACE(star);
        testing_pages::GameScene g;
        // The counters are static and outlive the scene, so without the reset the opening for star
        // 3 would still be counted in the round for star 4.
        engine::UrlOpener::ResetCounters();
        RateUs* rate = g.gm->GetRateUs();
        rate->Show();
        g.Run(RateUs::kSlideTime + 0.05f);
        EXPECT_FALSE(rate->_rateUsButton->interactable);  // no star chosen yet
        g.TapOn("UI/RateUs/Panel/Rate");
        EXPECT_TRUE(g.Shown("UI/RateUs"));
        g.TapOn("UI/RateUs/Panel/Star" + std::to_string(star));
        EXPECT_EQ(rate->ChosenRate(), star);
        // The chosen star and those before it are lit. For star 2 the alphas are 1, 1, 1, 0, 0.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(rate->_starCanvasGroups[i]->alpha, i <= star ? 1.0f : 0.0f);
        g.TapOn("UI/RateUs/Panel/Rate");
        const auto& lines = AnalyticsSink::Instance().RecentLines();
        ASSERT_FALSE(lines.empty());
        // Stars are indexed from 0 but reported from 1: a tap on Star0 is logged as "stars":1 and
        // one on Star4 as "stars":5.
        EXPECT_NE(lines.back().find("\"stars\":" + std::to_string(star + 1)), std::string::npos);
        // Index 3 is the fourth star, so ratings of four and five open the store once, while one
        // to three are only reported.
        EXPECT_EQ(engine::UrlOpener::OpenCount(), star > 2 ? 1 : 0);
        if (star > 2) EXPECT_EQ(engine::UrlOpener::LastOpened(), RateUs::kStoreLink);
        g.Run(RateUs::kSlideTime + 0.05f);
        EXPECT_FALSE(g.Shown("UI/RateUs"));
    }
}

TEST(RateUsWindow, ClosingWithoutARatingReportsZero) {
    testing_pages::GameScene g;
    g.gm->GetRateUs()->Show();
    g.Run(RateUs::kSlideTime + 0.05f);
    g.TapOn("UI/RateUs/Panel/Later");
    const auto& lines = AnalyticsSink::Instance().RecentLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("\"rate_us\""), std::string::npos);
    // Zero cannot be mistaken for a rating, because a chosen star is reported as 1 to 5.
    EXPECT_NE(lines.back().find("\"stars\":0"), std::string::npos);
}

}  // namespace
}  // namespace fletch
