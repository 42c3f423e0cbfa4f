// The lucky wheel page in the Game scene, driven by presses: the start screen's button opens
// it, SPIN buys a spin through the advertising manager, a tap on the wheel turns it, the
// landing pays the segment under the pointer, later spins deal a fresh wheel, the best
// segments never offer a skin that is open, and a restart hides the page without losing a
// bought spin.

#include "game_scene_fixture.h"

#include "engine/ui/graphic.h"
#include "game/progression/gift_controller.h"
#include "game/progression/lucky_wheel.h"
#include "ui/pages/lucky_wheel_page.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace fletch {
namespace {

using testing_pages::GameScene;

constexpr std::string_view kPage = "UI/LuckyWheelPage";
constexpr std::string_view kSpin = "UI/LuckyWheelPage/Spin";
constexpr std::string_view kTap = "UI/LuckyWheelPage/TapToSpin/Button";
constexpr std::string_view kNoThanks = "UI/LuckyWheelPage/NoThanks";

struct Dealt {
    std::vector<int> xp;
    std::vector<const GiftData*> gifts;
    std::vector<int> best;
    int start = 0;
    bool operator==(const Dealt&) const = default;
};

Dealt WheelShown(const LuckyWheelPage& page) {
    Dealt d;
    for (const LuckyWheelSegment* s : page.Segments()) {
        d.xp.push_back(s->Reward().Xp);
        d.gifts.push_back(s->Reward().Gift);
    }
    d.best = page._luckyWheel->BestRewardIndexes();
    d.start = page._luckyWheel->StartSpeenIndex();
    return d;
}

class WheelPage : public ::testing::Test {
protected:
    void Open() {
        ASSERT_TRUE(g.Shown("UI/TapToStart/LuckyWheelButton"));
        g.TapOn("UI/TapToStart/LuckyWheelButton");
        ASSERT_TRUE(g.Shown(kPage));
        g.Settle();
    }
    // SPIN (the advertisement pays at once in this scene), then a tap on the wheel.
    void BuyAndSpin() {
        g.TapOn(kSpin);
        ASSERT_TRUE(g.Shown(kTap));
        g.Settle();
        g.TapOn(kTap);
        ASSERT_TRUE(page->_luckyWheel->IsSpinning());
    }
    void RunToLanding() {
        for (int i = 0; i < 60 * 8 && page->_luckyWheel->IsSpinning(); ++i)
            g.e.Step(testing_pages::kDt);
        ASSERT_FALSE(page->_luckyWheel->IsSpinning());
    }

    GameScene g;
    LuckyWheelPage* page = g.gm->GetLuckyWheelPage();
    GiftController* gifts = g.gm->GetGiftController();
};

TEST_F(WheelPage, OpensFromTheStartScreenAndPaysTheSegmentUnderThePointer) {
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(g.Shown(kPage));
    Open();
    EXPECT_TRUE(g.Shown("UI/TapToStart")) << "the page stands over the start screen";
    EXPECT_TRUE(g.Shown(kSpin));
    EXPECT_FALSE(g.Shown(kTap));
    EXPECT_FALSE(g.Shown(kNoThanks)) << "not before the no-thanks delay";
    ASSERT_EQ(page->Segments().size(), 12u);

    page->_luckyWheel->_chanceBestReward = 0.0f;  // an XP segment
    const int xpBefore = PrefsContainer::XP;
    BuyAndSpin();
    EXPECT_FALSE(g.Shown(kSpin));
    EXPECT_FALSE(g.Shown(kNoThanks));
    EXPECT_FALSE(g.Shown(kTap));
    EXPECT_TRUE(page->_spiningParticle->IsPlaying());
    g.Run(2.0f);
    EXPECT_TRUE(page->_luckyWheel->IsSpinning()) << "a five-second turn";
    RunToLanding();
    const int landed = page->_luckyWheel->SegmentUnderPointer();
    ASSERT_EQ(landed, page->_luckyWheel->StopedSegmentIndex());
    const LuckyWheelSegment* won = page->Segments()[static_cast<size_t>(landed)];
    EXPECT_FALSE(won->Reward().IsBestReward);
    EXPECT_EQ(PrefsContainer::XP, xpBefore + won->Reward().Xp);
    EXPECT_TRUE(won->IsPulsing());
    g.Run(LuckyWheelSegment::kPulseTime * 0.9f);
    EXPECT_GT(won->GetTransform().LocalScale().x, 1.1f) << "the won segment pulses";
    EXPECT_FALSE(page->_spiningParticle->IsPlaying());
    EXPECT_EQ(page->_resultText->text, "+" + std::to_string(won->Reward().Xp) + " XP!");

    // Another spin is offered at once, the way out after the delay.
    g.Run(0.5f);
    EXPECT_TRUE(g.Shown(kSpin));
    EXPECT_FALSE(g.Shown(kNoThanks));
    g.Run(AdvertisingManager::Instance()->NoThanksDelay());
    ASSERT_TRUE(g.Shown(kNoThanks));
    g.TapOn(kNoThanks);
    EXPECT_FALSE(g.Shown(kPage));
    EXPECT_TRUE(g.Shown("UI/TapToStart"));
    EXPECT_EQ(g.gm->GetGameState(), GameState::TapToPlay);
    EXPECT_EQ(page->SpinsClaimed(), 1);
}

TEST_F(WheelPage, TheFirstSpinUsesTheWheelShownOnOpeningLaterSpinsDealAgain) {
    Open();
    const Dealt opening = WheelShown(*page);
    BuyAndSpin();
    EXPECT_EQ(WheelShown(*page).xp, opening.xp);
    EXPECT_EQ(WheelShown(*page).best, opening.best);
    EXPECT_EQ(page->_luckyWheel->StartSpeenIndex(), opening.start);
    RunToLanding();
    const int landed = page->_luckyWheel->StopedSegmentIndex();
    ASSERT_TRUE(page->Segments()[static_cast<size_t>(landed)]->IsPulsing());

    g.Run(0.5f);
    g.TapOn(kSpin);  // the second spin of the showing
    const Dealt second = WheelShown(*page);
    EXPECT_FALSE(second == opening);
    for (const LuckyWheelSegment* s : page->Segments()) EXPECT_FALSE(s->IsPulsing());

    // Shown again later: the first spin of that showing keeps its opening wheel too. (A tap
    // on the hint under the wheel turns it as well.)
    g.Settle();
    g.TapOn("UI/LuckyWheelPage/TapToSpin/Hint");
    ASSERT_TRUE(page->_luckyWheel->IsSpinning());
    RunToLanding();
    g.Run(0.5f + AdvertisingManager::Instance()->NoThanksDelay());
    g.TapOn(kNoThanks);
    Open();
    EXPECT_TRUE(page->IsFirstSpeen());
    const Dealt reopened = WheelShown(*page);
    g.TapOn(kSpin);
    EXPECT_TRUE(WheelShown(*page) == reopened);
}

TEST_F(WheelPage, TheBestSegmentsOfferALockedSkinOrTheAlternativeOnceAllAreOpen) {
    Open();
    // Deal after deal, winning the best segment each time: the skin it offers is never one
    // already open, and once every random skin is open the alternative takes its place.
    page->_luckyWheel->_chanceBestReward = 1.0f;
    int skinsWon = 0;
    for (int spin = 0; spin < 40; ++spin) {
        page->RandomizeWheel();
        std::set<const GiftData*> bestGifts;
        int bestSegments = 0;
        for (const LuckyWheelSegment* s : page->Segments()) {
            const RewardedGiftData& r = s->Reward();
            if (!r.IsBestReward) {
                EXPECT_EQ(r.ChestRewardType, RewardedGiftType::Xp);
                continue;
            }
            ++bestSegments;
            bestGifts.insert(r.Gift);
            if (r.ChestRewardType == RewardedGiftType::RandomSkin) {
                ASSERT_NE(r.Gift, nullptr);
                EXPECT_EQ(r.Gift->UnlockType, UnlockGiftType::RandomUnlock);
                EXPECT_FALSE(r.Gift->IsOpened()) << r.Gift->NameInUI;
            } else {
                EXPECT_EQ(r.Xp, page->_alternativeBestReward.Xp);
            }
        }
        EXPECT_EQ(bestSegments, 2);
        EXPECT_EQ(bestGifts.size(), 1u) << "one best record fills every best segment";
        const bool skinOffered = *bestGifts.begin() != nullptr;
        page->_luckyWheel->Spin([this](int i) { page->OnSpinComplete(i); });
        page->_luckyWheel->CompleteNow();
        if (skinOffered) ++skinsWon;
    }
    // Every random skin was won along the way, and the wheel then offered the alternative.
    int randomSkins = 0;
    for (const auto& b : gifts->BowWithEffectDatas())
        if (b.UnlockType == UnlockGiftType::RandomUnlock) {
            ++randomSkins;
            EXPECT_TRUE(b.IsOpened()) << b.NameInUI;
        }
    for (const auto& h : gifts->HandGiftDatas())
        if (h.UnlockType == UnlockGiftType::RandomUnlock) {
            ++randomSkins;
            EXPECT_TRUE(h.IsOpened()) << h.NameInUI;
        }
    EXPECT_EQ(skinsWon, randomSkins);
    ASSERT_LT(randomSkins, 40);
}

TEST(LuckyWheelPage, AWonSkinIsOpenedAndWornAWonBestAlternativeCreditsItsXp) {
    struct Case {
        bool allOpen;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.allOpen);
        GameScene scene;
        LuckyWheelPage* p = scene.gm->GetLuckyWheelPage();
        GiftController* gc = scene.gm->GetGiftController();
        if (c.allOpen) gc->OpenAllSkins(ChangeCondition::cheat_menu);
        scene.TapOn("UI/TapToStart/LuckyWheelButton");
        scene.Settle();
        p->_luckyWheel->_chanceBestReward = 1.0f;
        const int xpBefore = PrefsContainer::XP;
        scene.TapOn(kSpin);
        scene.Settle();
        scene.TapOn(kTap);
        for (int i = 0; i < 60 * 8 && p->_luckyWheel->IsSpinning(); ++i)
            scene.e.Step(testing_pages::kDt);
        const LuckyWheelSegment* won =
            p->Segments()[static_cast<size_t>(p->_luckyWheel->StopedSegmentIndex())];
        ASSERT_TRUE(won->Reward().IsBestReward);
        EXPECT_TRUE(p->_rewardedParticle->IsPlaying());
        EXPECT_GT(p->_rewardedParticle->Alive(), 50);
        scene.Run(LuckyWheelSegment::kPulseTime * 0.9f);
        EXPECT_GT(won->GetTransform().LocalScale().x, 1.1f) << "the won segment pulses";
        EXPECT_GT(p->_rewardedParticle->Alive(), 20) << "confetti in the air";
        if (c.allOpen) {
            EXPECT_EQ(won->Reward().ChestRewardType, RewardedGiftType::Xp);
            EXPECT_EQ(PrefsContainer::XP, xpBefore + p->_alternativeBestReward.Xp);
            continue;
        }
        const GiftData* gift = won->Reward().Gift;
        ASSERT_NE(gift, nullptr);
        EXPECT_TRUE(gift->IsOpened());
        EXPECT_EQ(PrefsContainer::XP, xpBefore);
        const bool worn =
            &gc->SelectedBowEffectData() == gift || &gc->SelectedHandGiftData() == gift;
        EXPECT_TRUE(worn) << gift->NameInUI;
        EXPECT_NE(p->_resultText->text.find("NEW"), std::string::npos);
    }
}

TEST(LuckyWheelPage, ARestartHidesThePageAndPaysASpinAlreadyBought) {
    struct Case {
        bool tapped;  // the wheel was turning, or the spin bought and not yet tapped
    };
    for (const Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.tapped);
        GameScene scene;
        LuckyWheelPage* p = scene.gm->GetLuckyWheelPage();
        scene.TapOn("UI/TapToStart/LuckyWheelButton");
        scene.Settle();
        p->_luckyWheel->_chanceBestReward = 0.0f;
        const int xpBefore = PrefsContainer::XP;
        scene.TapOn(kSpin);
        if (c.tapped) {
            scene.Settle();
            scene.TapOn(kTap);
            scene.Run(1.0f);
            ASSERT_TRUE(p->_luckyWheel->IsSpinning());
        }
        scene.gm->RestartLevel();
        scene.e.Step(testing_pages::kDt);
        EXPECT_FALSE(scene.Shown(kPage));
        EXPECT_FALSE(p->_luckyWheel->IsSpinning());
        EXPECT_EQ(p->SpinsClaimed(), 1);
        const LuckyWheelSegment* won =
            p->Segments()[static_cast<size_t>(p->_luckyWheel->StopedSegmentIndex())];
        EXPECT_EQ(PrefsContainer::XP, xpBefore + won->Reward().Xp);
        // A grant that arrives once the page is gone pays too.
        const int xpHidden = PrefsContainer::XP;
        p->OnSpinBought();
        EXPECT_EQ(p->SpinsClaimed(), 2);
        const LuckyWheelSegment* late =
            p->Segments()[static_cast<size_t>(p->_luckyWheel->StopedSegmentIndex())];
        EXPECT_EQ(PrefsContainer::XP, xpHidden + late->Reward().Xp);
    }
}

TEST(LuckyWheelPage, WithoutAnAdvertisementSpinBuysNothing) {
    // An ad network with nothing loaded and no tickets: the offer spins its loading mark and
    // a press neither turns the wheel nor offers the tap.
    GameScene scene(0, {}, false);
    LuckyWheelPage* p = scene.gm->GetLuckyWheelPage();
    scene.TapOn("UI/TapToStart/LuckyWheelButton");
    scene.Settle();
    scene.TapOn(kSpin);
    scene.Run(0.5f);
    EXPECT_FALSE(scene.Shown(kTap));
    EXPECT_FALSE(p->_luckyWheel->IsSpinning());
    EXPECT_EQ(p->SpinsClaimed(), 0);
    EXPECT_TRUE(scene.Shown("UI/LuckyWheelPage/Spin/Loading"));
}

}  // namespace
}  // namespace fletch
