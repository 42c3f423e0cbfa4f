// The chests page driven by presses: chests opened with keys, the best reward in the last
// chest opened whichever it is, the key offers 3, 2, 1 and then only CONTINUE, the bag of
// ordinary rewards, and the page's reward tables as a settings file.

#include "game_scene_fixture.h"

#include "engine/assets/data_error.h"
#include "engine/assets/json_reader.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/progression/chest_rewards.h"
#include "game/progression/gift_controller.h"
#include "game/progression/loot_keys_manager.h"
#include "ui/pages/chests_page.h"
#include "ui/pages/loot_keys.h"
#include "ui/rewarded/rewarded_block.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace fletch {
namespace {

using testing_pages::GameScene;

// Plays the chests page through taps: keys are set, the Chests state is entered, chests and offers
// are pressed, and the outcome is read from the page, the stored preferences and the reward shown
// on each chest. ChestsScene supplies the entry and the readings, and a fresh one in each test
// keeps opened chests and skins from carrying over. The page ties its parts together by the number
// of chests opened, as the last one pays the best reward, while ordinary rewards come from a bag
// that outlives a showing. Further tests cover the key indicator of the play overlay and the
// checks made when the settings file is loaded.
constexpr const char* kPage = "UI/ChestsPage";
constexpr const char* kOffer = "UI/ChestsPage/KeysOffer";
constexpr const char* kNoThanks = "UI/ChestsPage/NoThanks";
constexpr const char* kContinue = "UI/ChestsPage/Continue";

// Takes an index from 0 and gives the scene path, whose names count from 1: Chest(0) ends in
// Chest_1 and Chest(8) in Chest_9.
std::string Chest(int i) {
    return std::string(kPage) + "/Chests/Chest_" + std::to_string(i + 1);
}

// The Game scene on the chests page, entered as a won level with 3 keys enters it.
struct ChestsScene : GameScene {
    // With the toggle on, a pressed offer pays without an advertisement. With it off this scene
    // has no network either, so an offer can never be paid by a press.
    explicit ChestsScene(bool adsToggle = true) : GameScene(6, {}, adsToggle) {
        page = gm->GetChestsPage();
        keys = gm->GetLootKeysManager();
    }
    // The keys are stored before the state changes, so the page opens with them already held.
    // Calling this again after leaving the page starts another showing in the same scene.
    void Enter(int heldKeys = 3) {
        PrefsContainer::LootKey = heldKeys;
        gm->SetGameStateIfChanged(GameState::Chests);
        Run(1.5f);  // the chests pop in, the page settles
    }
    int ChestsOpened() const {
        int n = 0;
        for (ChestUiElement* c : page->ChestUiElements()) n += c->IsOpened();
        return n;
    }
    // The reward shown on chest `i`: "skin" or the XP line.
    std::string RewardShown(int i) const {
        // The skin is looked for first, then the XP line. A chest that shows neither, such as one
        // still shut, gives an empty string, so a test for "not skin" alone does not prove that a
        // chest was opened.
        if (Shown(Chest(i) + "/Reward/Skin")) return "skin";
        auto* text = ui->Find<engine::Text>(Chest(i) + "/Reward/Xp/Count");
        return Shown(Chest(i) + "/Reward/Xp") && text ? text->text : "";
    }
    // The delay is asked of the manager, so the wait follows its setting; the extra half second
    // leaves time for the button to appear.
    void WaitForNoThanks() { Run(AdvertisingManager::Instance()->NoThanksDelay() + 0.5f); }
    ChestsPage* page = nullptr;
    LootKeysManager* keys = nullptr;
};

TEST(ChestsPage, TheKeyOffersComeThreeTwoOneThenOnlyContinueAndTheLastChestHoldsTheBest) {
    ChestsScene g;
    g.Enter();
    ASSERT_TRUE(g.Shown(kPage));
    ASSERT_EQ(g.page->ChestUiElements().size(), 9u);
    EXPECT_EQ(g.page->BestReward().ChestRewardType, RewardedGiftType::RandomSkin);
    // The pointer is kept from before the first chest is opened, so that the same gift can be
    // checked again at the end, when it must have become opened.
    GiftData* best = g.page->BestReward().Gift;
    ASSERT_NE(best, nullptr);
    EXPECT_FALSE(best->IsOpened());
    EXPECT_TRUE(g.Shown("UI/ChestsPage/BestReward/Panel/Skin"));
    EXPECT_EQ(g.gm->GetLootKeys()->GetSceneObject().ActiveSelf(), false)
        << "the play overlay's indicator stays off the chests page";

    const int xpBefore = PrefsContainer::XP;
    // Runs on across the rounds, so no chest is pressed twice: the rounds open chests 0 to 2, 3 to
    // 5, 6 and 7, and then 8.
    int next = 0;
    struct Round {
        int keys;           // held when the round's chests are opened
        const char* offer;  // shown once they are spent ("" = CONTINUE only)
    };
    // Each offer is the number of keys held in the next row, and the held keys add up to the nine
    // chests: 3 + 3 + 2 + 1 = 9. The last row has no offer because nothing is left to open.
    const Round rounds[] = {{3, "+3"}, {3, "+2"}, {2, "+1"}, {1, ""}};
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.keys);
        ASSERT_EQ(g.keys->Keys(), r.keys);
        EXPECT_FALSE(g.Shown(kOffer));
        EXPECT_FALSE(g.Shown(kContinue)) << "no way out while keys remain";
        for (int k = 0; k < r.keys; ++k) {
            g.TapOn(Chest(next++));
            g.Run(0.2f);
        }
        EXPECT_EQ(g.keys->Keys(), 0);
        // Counts all rounds so far, not just this one: 3, 6, 8 and then 9.
        EXPECT_EQ(g.ChestsOpened(), next);
        g.Run(0.3f);
        if (*r.offer == '\0') break;
        ASSERT_TRUE(g.Shown(kOffer));
        EXPECT_EQ(g.page->_rewardedKeysCountText->text, r.offer);
        EXPECT_FALSE(g.Shown(kNoThanks)) << "the no-thanks waits for its delay";
        g.WaitForNoThanks();
        EXPECT_TRUE(g.Shown(kNoThanks));
        g.TapOn(kOffer);  // the ads toggle pays at once
        EXPECT_FALSE(g.Shown(kOffer));
        EXPECT_FALSE(g.Shown(kNoThanks));
    }
    // After the third offer: only CONTINUE.
    EXPECT_TRUE(g.Shown(kContinue));
    EXPECT_FALSE(g.Shown(kOffer));
    EXPECT_FALSE(g.Shown(kNoThanks));
    EXPECT_EQ(g.RewardShown(8), "skin");
    // The text must contain " XP", which also rules out the empty string of a chest that shows no
    // reward.
    for (int i = 0; i < 8; ++i) EXPECT_NE(g.RewardShown(i).find(" XP"), std::string::npos) << i;
    EXPECT_TRUE(best->IsOpened());
    EXPECT_GT(PrefsContainer::XP, xpBefore);
    g.Settle();
    g.TapOn(kContinue);
    g.Run(0.6f);
    EXPECT_EQ(g.gm->GetGameState(), GameState::TapToPlay);
    EXPECT_EQ(PrefsContainer::Level, 7) << "entering the chests raised the index, leaving not";
}

TEST(ChestsPage, TheLastChestOpenedGrantsTheBestRewardWhicheverChestItIs) {
    // Forward, backward and mixed, ending on chests 8, 0 and 5. A best reward tied to a fixed
    // chest would pass at most one of these orders.
    const std::vector<int> orders[] = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8},
        {8, 7, 6, 5, 4, 3, 2, 1, 0},
        {4, 0, 8, 2, 6, 1, 7, 3, 5},
    };
    for (const std::vector<int>& order : orders) {
        SCOPED_TRACE(order.back());
        ChestsScene g;
        g.Enter();
        GiftData* best = g.page->BestReward().Gift;
        ASSERT_NE(best, nullptr);
        for (int i : order) {
            // One key is handed out before each press, so the order can be followed to the end
            // without going through the key offers.
            PrefsContainer::LootKey = 1;
            // Checked ahead of each press, the ninth included, so the skin can have been opened by
            // nothing but the last chest.
            EXPECT_FALSE(best->IsOpened());
            g.TapOn(Chest(i));
            ASSERT_TRUE(g.page->ChestUiElements()[static_cast<size_t>(i)]->IsOpened()) << i;
        }
        g.Run(1.0f);
        EXPECT_TRUE(best->IsOpened());
        EXPECT_EQ(g.RewardShown(order.back()), "skin");
        // Stops one short of the end to leave out the last chest. Written as k + 1 < size, the
        // condition has no unsigned subtraction that could wrap around.
        for (size_t k = 0; k + 1 < order.size(); ++k) EXPECT_NE(g.RewardShown(order[k]), "skin");
        // Every chest opened: only the way on is left.
        EXPECT_TRUE(g.Shown(kContinue));
        EXPECT_FALSE(g.Shown(kOffer));
    }
}

TEST(ChestsPage, WithEveryRandomSkinOpenTheBestRewardIsTheAlternative) {
    ChestsScene g;
    // Done before the page is entered, so that no skin is left when the best reward is looked at.
    g.gm->GetGiftController()->OpenAllSkins(ChangeCondition::cheat_menu);
    g.Enter();
    const RewardedGiftData& best = g.page->BestReward();
    EXPECT_EQ(best.ChestRewardType, RewardedGiftType::Xp);
    EXPECT_EQ(best.Xp, g.page->_alternativeBestReward.Xp);
    EXPECT_TRUE(best.IsBestReward);
    EXPECT_TRUE(g.Shown("UI/ChestsPage/BestReward/Panel/Xp"));
    EXPECT_FALSE(g.Shown("UI/ChestsPage/BestReward/Panel/Skin"));
    // The last chest pays it.
    for (int i = 0; i < 9; ++i) {
        PrefsContainer::LootKey = 1;
        const int xp = PrefsContainer::XP;
        g.TapOn(Chest(i));
        // The XP is read anew before each press, so the comparison covers the ninth chest alone:
        // with 200 held and a best reward of 50, it must read 250 right after the tap.
        if (i == 8) EXPECT_EQ(PrefsContainer::XP, xp + best.Xp);
    }
}

TEST(ChestsPage, AChestPressedWithNoKeyStaysShutAndTheWayOnIsOffered) {
    ChestsScene g;
    g.Enter(0);
    const int xp = PrefsContainer::XP;
    g.TapOn(Chest(0));
    g.Run(0.5f);
    // A refused press must leave no trace: the chest, the XP, the key count and the number of
    // opened chests all stay as they were, and the keys do not go below zero.
    EXPECT_FALSE(g.page->ChestUiElements()[0]->IsOpened());
    EXPECT_EQ(PrefsContainer::XP, xp);
    EXPECT_EQ(PrefsContainer::LootKey, 0);
    EXPECT_EQ(g.page->OpenedChests(), 0);
    // Shown with no key at all, the page still offers keys (and later a no-thanks).
    EXPECT_TRUE(g.Shown(kOffer));
}

TEST(ChestsPage, AKeyOfferWithoutAnAdvertisementGivesNothingAndNoThanksLeaves) {
    ChestsScene g(false);  // no ads toggle and no ad network: nothing can be watched
    g.Enter(1);
    g.TapOn(Chest(3));
    g.Run(0.3f);
    ASSERT_TRUE(g.Shown(kOffer));
    g.TapOn(kOffer);
    g.Run(0.3f);
    EXPECT_EQ(PrefsContainer::LootKey, 0);
    // The reward state moves on only when an offer is paid. An unpaid press leaves it at 0, so the
    // player does not lose a step of the 3, 2, 1 sequence.
    EXPECT_EQ(g.page->RewardState(), 0);
    g.WaitForNoThanks();
    g.TapOn(kNoThanks);
    g.Run(0.6f);
    EXPECT_EQ(g.gm->GetGameState(), GameState::TapToPlay);
    EXPECT_FALSE(g.Shown(kPage));
    // A reward that comes after the page was left buys no key.
    g.page->_rewardedButton->OnRewarded.Invoke();
    EXPECT_EQ(PrefsContainer::LootKey, 0);
}

TEST(ChestsPage, OrdinaryRewardsComeFromABagWithoutRepetitionAcrossShowings) {
    ChestsScene g;
    const std::vector<RewardedGiftData>& table = g.page->_rewards;
    // Three rewards are drawn in the first showing, so a table of at least four leaves one or more
    // for the second.
    ASSERT_GE(table.size(), 4u);
    // A multiset, because two rows of the table may give the same XP; a plain set would merge them
    // and miss a reward drawn once too often.
    std::multiset<int> all;
    for (const RewardedGiftData& r : table) all.insert(r.Xp);
    g.Enter();
    // Two bags' worth over two showings: each bag holds every reward once.
    std::multiset<int> drawn;
    const size_t firstShowing = 3;
    for (size_t i = 0; i < firstShowing; ++i) drawn.insert(g.page->GetReward().Xp);
    // Leaves the page in the middle of a bag. With a table of 8, three rewards are drawn before
    // this point and five after the page is entered again, and together they must make up the
    // table.
    g.gm->NextLevel(false);
    g.Run(0.6f);
    g.Enter();
    for (size_t i = firstShowing; i < table.size(); ++i) drawn.insert(g.page->GetReward().Xp);
    EXPECT_EQ(drawn, all) << "one bag: every reward once";
    // The bag stays empty after its last draw. It is filled again by the next GetReward, which the
    // second loop relies on.
    EXPECT_EQ(g.page->TempRewardsLeft(), 0u);
    std::multiset<int> second;
    for (size_t i = 0; i < table.size(); ++i) second.insert(g.page->GetReward().Xp);
    EXPECT_EQ(second, all) << "the refilled bag: every reward once again";
}

TEST(LootKeysIndicator, ShowsTheHeldKeysOnTheStartScreenAndHidesAMomentIntoPlay) {
    GameScene g;
    LootKeys* overlay = g.gm->GetLootKeys();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(g.Shown("UI/LootKeys"));
    EXPECT_EQ(overlay->ShownKeys(), 0);
    g.gm->GetLootKeysManager()->AddKey(2);
    g.Run(0.5f);
    EXPECT_EQ(overlay->ShownKeys(), 2);
    // Slots count from 1, so two keys light Slot_2 and leave Slot_3 without its key.
    EXPECT_TRUE(g.Shown("UI/LootKeys/Slot_2/Key"));
    EXPECT_FALSE(g.Shown("UI/LootKeys/Slot_3/Key"));
    g.Tap(g.CentreOf("UI/TapToStart/TapArea"));
    ASSERT_EQ(g.gm->GetGameState(), GameState::Gameplay);
    // Half the delay and then a whole one put the checks at 0.5 and 1.5 times the delay, well to
    // either side of the moment of hiding.
    g.Run(overlay->_delayToHide * 0.5f);
    EXPECT_TRUE(g.Shown("UI/LootKeys"));
    g.Run(overlay->_delayToHide);
    EXPECT_FALSE(g.Shown("UI/LootKeys")) << "hidden a moment into play";
    // A key picked up shows it again for a moment; a fourth key is lost.
    g.gm->GetLootKeysManager()->AddKey(2);
    g.Run(0.3f);
    EXPECT_TRUE(g.Shown("UI/LootKeys"));
    EXPECT_EQ(overlay->ShownKeys(), 3);
    EXPECT_EQ(PrefsContainer::LootKey, 3);
    g.Run(overlay->_delayToHide + 0.5f);
    EXPECT_FALSE(g.Shown("UI/LootKeys"));
}

TEST(ChestsSettings, TheShippedTablesLoadAndABadFileNamesItsField) {
    const auto* shipped = Settings::GetSettingsObject<ChestsSettings>();
    ChestsScene g;  // sets the data folder
    shipped = Settings::GetSettingsObject<ChestsSettings>();
    ASSERT_NE(shipped, nullptr);
    EXPECT_GE(shipped->ChestsCount, 9);
    EXPECT_FALSE(shipped->Rewards.empty());
    struct Case {
        const char* json;
        const char* field;
    };
    // Each case departs from the same base in one field: too few chests, no rewards, a zero among
    // the key counts, a negative XP, and a missing alternative. The error can then be tied to that
    // field.
    const Case cases[] = {
        {R"({"ChestsCount": 8, "AddKeysByRewardState": [3, 2, 1], "Rewards": [{"Xp": 5}],
             "AlternativeBestReward": {"Xp": 50}})",
         "ChestsCount"},
        {R"({"ChestsCount": 9, "AddKeysByRewardState": [3, 2, 1], "Rewards": [],
             "AlternativeBestReward": {"Xp": 50}})",
         "Rewards"},
        {R"({"ChestsCount": 9, "AddKeysByRewardState": [3, 0, 1], "Rewards": [{"Xp": 5}],
             "AlternativeBestReward": {"Xp": 50}})",
         "AddKeysByRewardState"},
        {R"({"ChestsCount": 9, "AddKeysByRewardState": [3, 2, 1], "Rewards": [{"Xp": -5}],
             "AlternativeBestReward": {"Xp": 50}})",
         "Xp"},
        {R"({"ChestsCount": 9, "AddKeysByRewardState": [3, 2, 1], "Rewards": [{"Xp": 5}]})",
         "AlternativeBestReward"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // The name given here is not opened as a file, since the text comes from the case. It is
        // what the error message has to quote.
        const engine::JsonFile file = engine::JsonFile::Parse(c.json, "Core/ChestsSettings.json");
        ChestsSettings s;
        try {
            s.Load(file.Root());
            // Reached only if Load returned without throwing. The failure is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const engine::DataError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("ChestsSettings.json"), std::string::npos) << what;
            // The message must name the field as well as the file, so that whoever edits the
            // tables can find the wrong entry.
            EXPECT_NE(what.find(c.field), std::string::npos) << what;
        }
    }
}

}  // namespace
}  // namespace fletch
