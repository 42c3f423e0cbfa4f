// Gifts and skins: the opened-flag keys, the bow/hand alternation of random rewards, the
// random locked skin, the index look-ups, the unlock reports and the settings checks.

#include "game/progression/gift_controller.h"

#include "core/prefs/prefs_container.h"
#include "core/settings/settings.h"
#include "engine/assets/data_error.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "services/analytics/analytics_manager.h"
#include "services/analytics/analytics_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fletch {
namespace {

namespace fs = std::filesystem;

// Copies the store's keys into an ordered set, so a test can compare them with a brace list
// whatever order the store returns them in. Set equality fails on a missing key and on a stray one
// alike.
std::set<std::string> StoredKeys() {
    const auto keys = engine::Prefs::Keys();
    return {keys.begin(), keys.end()};
}

// Gives each test an in-memory store and a controller fed from the project's own data directory.
// The indexes and counts expected below are therefore those of the shipped lists, and reordering
// or extending these lists means updating the tests.
class GiftControllerTest : public ::testing::Test {
protected:
    GiftControllerTest() {
        // The store, the analytics path and the data directory are set before the components are
        // added, so whatever a component reads while it is being added comes from the test setup.
        engine::Prefs::OpenInMemory();
        AnalyticsSink::SetPath({});
        Settings::SetDataDir(fs::path(FLETCH_SOURCE_DIR) / "data");
        e.CreateObject("AnalyticsManager")->AddComponent<AnalyticsManager>();
        gifts = e.CreateObject("GiftController")->AddComponent<GiftController>();
    }
    // The body of a destructor runs before the members are destroyed, so the settings are reset
    // and the store is closed while the engine and its components still exist.
    ~GiftControllerTest() override {
        Settings::Reset();
        engine::Prefs::Close();
    }

    // Both helpers dereference the look-up directly, so the kind asked for must be in the list; an
    // unlisted kind yields null. They return the controller's own entry and not a copy, which
    // matters because the index look-ups compare addresses.
    BowWithEffectData& Bow(KillEffect k) { return *gifts->GetBowData(k); }
    HandGiftData& Hand(HandType h) { return *gifts->GetHandData(h); }

    engine::Engine e;
    GiftController* gifts = nullptr;
};

TEST_F(GiftControllerTest, TheShippedListsHoldOneSkinOfEachKindWithAForceGiftFirst) {
    ASSERT_EQ(gifts->BowWithEffectDatas().size(), 6u);
    ASSERT_EQ(gifts->HandGiftDatas().size(), 6u);
    EXPECT_FALSE(gifts->XpGiftDatas().empty());
    EXPECT_EQ(gifts->BowWithEffectDatas()[0].UnlockType, UnlockGiftType::Force);
    EXPECT_EQ(gifts->HandGiftDatas()[0].UnlockType, UnlockGiftType::Force);
    // Walks the names of the enum instead of a hand-written list, so a newly named effect without
    // an entry fails here. With six entries and six names, finding each name also means that no
    // kind appears twice.
    for (const auto& [effect, name] : EnumNames<KillEffect>::Values) {
        SCOPED_TRACE(name);
        ASSERT_NE(gifts->GetBowData(effect), nullptr);
    }
    for (const auto& [hand, name] : EnumNames<HandType>::Values) {
        SCOPED_TRACE(name);
        ASSERT_NE(gifts->GetHandData(hand), nullptr);
    }
    // A fresh install wears entry 0 of each list.
    EXPECT_EQ(&gifts->SelectedBowEffectData(), &gifts->BowWithEffectDatas()[0]);
    EXPECT_EQ(gifts->SelectedHandGiftData().HandType, HandType::Default);
}

// The whole content of the store is compared after each opening, so a gift that writes another
// skin's key, or a Force gift that writes at all, is caught.
TEST_F(GiftControllerTest, OpeningASkinWritesOnlyItsOwnKeyAndTheAlternation) {
    struct Case {
        GiftData* gift;
        std::set<std::string> keys;  // what the store holds afterwards
    };
    const Case cases[] = {
        {&Bow(KillEffect::Electro), {"IsOpennedElectroBow", "RandomIndexGiftType"}},
        {&Bow(KillEffect::Freese), {"IsOpennedFreeseBow", "RandomIndexGiftType"}},
        {&Hand(HandType::Lizard), {"IsOpennedLizardHand", "RandomIndexGiftType"}},
        {&Hand(HandType::Deadpool), {"IsOpennedDeadpoolHand", "RandomIndexGiftType"}},
        // Daily gifts keep their flag under their own key and do not flip the alternation.
        {&Bow(KillEffect::NANO), {"IsOpennedDailyNanoBow"}},
        {&Hand(HandType::NANO), {"IsOpennedDailyNanoHands"}},
        // Force gifts are always open and store nothing.
        {&Bow(KillEffect::Default), {}},
        {&Hand(HandType::Default), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gift->NameInUI);
        // Clears the flags and the alternation of the previous case; otherwise its keys would show
        // up in this case's set.
        engine::Prefs::DeleteAll();
        // Before opening, only a Force gift may report itself open, since its state comes from the
        // unlock type and not from a stored flag.
        EXPECT_EQ(c.gift->IsOpened(), c.gift->UnlockType == UnlockGiftType::Force);
        c.gift->SetOpen(ChangeCondition::ad_watch);
        EXPECT_EQ(StoredKeys(), c.keys);
        EXPECT_TRUE(c.gift->IsOpened());
        // The alternation key is skipped because its value is a side and not a flag; its flips
        // have their own test.
        for (const std::string& key : c.keys)
            if (key != "RandomIndexGiftType") EXPECT_EQ(engine::Prefs::GetInt(key), 1);
    }
}

// The flag is written straight into the store to reach values that SetOpen does not produce. A
// plain non-zero check would wrongly accept 2 and -1.
TEST_F(GiftControllerTest, ASkinIsOpenOnlyWhenItsFlagIsExactlyOne) {
    BowWithEffectData& cupid = Bow(KillEffect::Cupid);
    for (int stored : {0, 2, -1}) {
        engine::Prefs::SetInt("IsOpennedCupidBow", stored);
        EXPECT_FALSE(cupid.IsOpened()) << stored;
    }
    engine::Prefs::SetInt("IsOpennedCupidBow", 1);
    EXPECT_TRUE(cupid.IsOpened());
}

TEST_F(GiftControllerTest, RandomOpeningsFlipTheAlternationEachTime) {
    // An empty store reads as side 0, which is the bow side. The casts read the stored preference
    // as a plain int for the comparison.
    EXPECT_EQ(static_cast<int>(PrefsContainer::RandomIndexGiftType), 0);
    // The flip depends on the unlock type and not on which kind was opened: a random bow takes the
    // side from 0 to 1, then a random hand takes it back to 0.
    Bow(KillEffect::Electro).SetOpen(ChangeCondition::chest);
    EXPECT_EQ(static_cast<int>(PrefsContainer::RandomIndexGiftType), 1);
    Hand(HandType::Squid).SetOpen(ChangeCondition::chest);
    EXPECT_EQ(static_cast<int>(PrefsContainer::RandomIndexGiftType), 0);
    Bow(KillEffect::NANO).SetOpen(ChangeCondition::daily_bonus);  // Daily: no flip
    Bow(KillEffect::Default).SetOpen(ChangeCondition::chest);     // Force: no flip
    EXPECT_EQ(static_cast<int>(PrefsContainer::RandomIndexGiftType), 0);
    // A stored 1 becomes 0 and back, whatever opened it.
    PrefsContainer::RandomIndexGiftType = 1;
    Bow(KillEffect::Poison).SetOpen(ChangeCondition::lucky_wheel);
    EXPECT_EQ(static_cast<int>(PrefsContainer::RandomIndexGiftType), 0);
}

// Draws and opens until both kinds are used up. Starting at side 0, draws 0, 2, 4 and 6 must give
// bows and draws 1, 3, 5 and 7 hands, which uses exactly the four random skins of each kind.
TEST_F(GiftControllerTest, TheRandomLockedSkinAlternatesAndIsNeverAnOpenedOne) {
    // Each opening flips the side: bow, hand, bow, hand... until a side runs dry.
    std::vector<const GiftData*> opened;
    for (int draw = 0; draw < 8; ++draw) {
        SCOPED_TRACE(draw);
        // Read before the opening below, because SetOpen flips the side and the comparison needs
        // the one that was in force for this draw.
        const int side = PrefsContainer::RandomIndexGiftType;
        GiftData* gift = gifts->GetRandomLockedSkin();
        ASSERT_NE(gift, nullptr);
        EXPECT_FALSE(gift->IsOpened());
        EXPECT_EQ(gift->UnlockType, UnlockGiftType::RandomUnlock);
        // Compares addresses, which works because the draw hands out the controller's own entries
        // and the lists are not replaced during the loop.
        EXPECT_EQ(std::find(opened.begin(), opened.end(), gift), opened.end());
        const bool isBow = dynamic_cast<BowWithEffectData*>(gift) != nullptr;
        EXPECT_EQ(isBow, side == 0);
        // Opening is what moves the loop on: it takes the skin out of the locked ones and flips
        // the side for the next draw.
        gift->SetOpen(ChangeCondition::ad_watch);
        opened.push_back(gift);
    }
    // All 4 random bows and 4 random hands are open: only XP gifts are left.
    for (int draw = 0; draw < 20; ++draw) {
        // The pick is random, so it is repeated; a single XP result could be chance if a skin were
        // still on offer.
        GiftData* gift = gifts->GetRandomLockedSkin();
        ASSERT_NE(dynamic_cast<XpGiftData*>(gift), nullptr);
    }
}

// The fallback is not symmetric. Side 0 tries bows, then hands; side 1 tries hands and then goes
// straight to XP.
TEST_F(GiftControllerTest, WithNoBowLeftHandsAreOfferedButWithNoHandLeftXpIsEvenIfBowsRemain) {
    // Writes the flags directly instead of calling SetOpen, so nothing flips the alternation on
    // the way. OpenedKey builds the same key that SetOpen uses, for example IsOpennedCupidBow from
    // Cupid and Bow.
    for (KillEffect k :
         {KillEffect::Freese, KillEffect::Electro, KillEffect::Cupid, KillEffect::Poison})
        engine::Prefs::SetInt(Bow(k).OpenedKey(EnumExtensions::Name(k), "Bow"), 1);
    PrefsContainer::RandomIndexGiftType = 0;
    EXPECT_NE(dynamic_cast<HandGiftData*>(gifts->GetRandomLockedSkin()), nullptr);

    // Makes the bows locked again, so that only the hands are used up in the second half.
    engine::Prefs::DeleteAll();
    for (HandType h : {HandType::Deadpool, HandType::Lizard, HandType::Butler, HandType::Squid})
        engine::Prefs::SetInt(Hand(h).OpenedKey(EnumExtensions::Name(h), "Hand"), 1);
    // Side 1 with no hand left gives XP although four bows are still locked; the same store with
    // side 0 gives one of those bows.
    PrefsContainer::RandomIndexGiftType = 1;
    EXPECT_NE(dynamic_cast<XpGiftData*>(gifts->GetRandomLockedSkin()), nullptr);
    PrefsContainer::RandomIndexGiftType = 0;
    EXPECT_NE(dynamic_cast<BowWithEffectData*>(gifts->GetRandomLockedSkin()), nullptr);
}

// The look-ups go by identity and not by field values. A miss returns 0, which is also the index
// of the first entry, so a caller cannot tell the two apart by the result.
TEST_F(GiftControllerTest, IndexLookUpsFindTheSameObjectAndGiveZeroForAStranger) {
    BowWithEffectData& poison = Bow(KillEffect::Poison);
    EXPECT_EQ(gifts->GetBowDataIndex(&poison), 4);
    EXPECT_EQ(gifts->GetHandDataIndex(&Hand(HandType::Butler)), 3);
    const BowWithEffectData copy = poison;  // equal fields, another object
    EXPECT_EQ(gifts->GetBowDataIndex(&copy), 0);
    EXPECT_EQ(gifts->GetHandDataIndex(&poison), 0);  // a bow is not in the hand list
    // With two entries of a kind the last one is found.
    std::vector<BowWithEffectData> bows = gifts->BowWithEffectDatas();
    // Entry 2 is the Electro bow, so its duplicate lands at index 6 of the enlarged list. Getting
    // 6 below, and not 2, shows that GetBowData returned the later of the two.
    bows.push_back(bows[2]);
    gifts->SetLists(bows, gifts->HandGiftDatas(), gifts->XpGiftDatas());
    EXPECT_EQ(gifts->GetBowDataIndex(gifts->GetBowData(KillEffect::Electro)), 6);
    // A value outside the named effects gives null instead of some default entry, so callers with
    // an unchecked value have to test the result.
    EXPECT_EQ(gifts->GetBowData(static_cast<KillEffect>(42)), nullptr);
}

// Equip saves a position in the list, not the kind, so the order of the shipped lists decides what
// a saved index means: 3 is the Cupid bow and 4 the Squid hands.
TEST_F(GiftControllerTest, EquipStoresTheListIndexAndAStoredIndexOutsideTheListWearsEntryZero) {
    Bow(KillEffect::Cupid).Equip();
    Hand(HandType::Squid).Equip();
    EXPECT_EQ(static_cast<int>(PrefsContainer::SelectedBowIndex), 3);
    EXPECT_EQ(static_cast<int>(PrefsContainer::SelectedHandIndex), 4);
    EXPECT_EQ(gifts->SelectedBowEffectData().KillEffect, KillEffect::Cupid);
    EXPECT_EQ(gifts->SelectedHandGiftData().HandType, HandType::Squid);
    // With six entries the valid indexes are 0 to 5, so 6 is the first one past the end. Were a
    // seventh entry shipped, 6 would become valid and this case would have to move.
    for (int stored : {6, -1, 1000}) {
        PrefsContainer::SelectedBowIndex = stored;
        PrefsContainer::SelectedHandIndex = stored;
        EXPECT_EQ(gifts->SelectedBowEffectData().KillEffect, KillEffect::Default) << stored;
        EXPECT_EQ(gifts->SelectedHandGiftData().HandType, HandType::Default) << stored;
    }
}

// The stored level counts from zero and the reported one from one, so a stored 4 must appear as
// level_5 in the log and as 5 in the sink's line.
TEST_F(GiftControllerTest, UnlocksAreReportedWithTheNameTheLevelAndTheCondition) {
    struct Case {
        GiftData* gift;
        int level;
        ChangeCondition condition;
        const char* name;
        // The quotes belong to the expected text, so the event name has to be a complete JSON
        // string and not a part of a longer name.
        const char* facade;
    };
    const Case cases[] = {
        {&Bow(KillEffect::Freese), 4, ChangeCondition::chest, "unlock Frost Bow|level_5",
         R"("bow_unlock")"},
        {&Hand(HandType::Butler), 0, ChangeCondition::ad_watch, "unlock Butler|level_1",
         R"("hands_unlock")"},
        {&Bow(KillEffect::NANO), 9, ChangeCondition::daily_bonus, "unlock Nano Bow|level_10",
         R"("bow_unlock")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the opening, since the report is made during SetOpen with the level stored at
        // that moment.
        PrefsContainer::Level = c.level;
        // A new capture for each case keeps the count at one; a shared one would add up the
        // unlocks of the earlier cases.
        engine::LogCapture log;
        c.gift->SetOpen(c.condition);
        EXPECT_EQ(log.Count("Analytics -> unlock"), 1u);
        EXPECT_TRUE(log.Contains(c.name));
        // The sink keeps lines from earlier openings as well, so only the newest one is examined.
        const std::string& last = AnalyticsSink::Instance().RecentLines().back();
        EXPECT_NE(last.find(c.facade), std::string::npos) << last;
        EXPECT_NE(last.find(ChangeConditionName(c.condition)), std::string::npos) << last;
        EXPECT_NE(last.find("\"level\":" + std::to_string(c.level + 1)), std::string::npos) << last;
    }
}

TEST_F(GiftControllerTest, OpenAllSkinsOpensEveryBowAndHandOnceWithTheCheatCondition) {
    // Opened before the capture starts, so its own report stays out of the count: ten locked skins
    // less this one leaves nine.
    Bow(KillEffect::Electro).SetOpen(ChangeCondition::ad_watch);
    engine::LogCapture log;
    gifts->OpenAllSkins(ChangeCondition::cheat_menu);
    for (const BowWithEffectData& bow : gifts->BowWithEffectDatas()) EXPECT_TRUE(bow.IsOpened());
    for (const HandGiftData& hand : gifts->HandGiftDatas()) EXPECT_TRUE(hand.IsOpened());
    // Ten were locked (4 + 4 random, 2 daily); the Electro bow and the Force gifts were open.
    EXPECT_EQ(log.Count("Analytics -> unlock"), 9u);
    // A bow that was already open is skipped and not reported a second time.
    EXPECT_EQ(log.Count("unlock Electric Bow"), 0u);
    EXPECT_NE(dynamic_cast<XpGiftData*>(gifts->GetRandomLockedSkin()), nullptr);
}

// The label joins the enum name with the unlock road, while an XP gift shows its amount in place
// of a kind. A default-built XpGiftData already counts as Force, which is why its label ends in
// Force Open.
TEST_F(GiftControllerTest, EditorLabelsNameTheKindAndTheUnlockRoad) {
    EXPECT_EQ(Bow(KillEffect::Electro).GetFoldountName(), "Electro | Random Unlock");
    EXPECT_EQ(Hand(HandType::Default).GetFoldountName(), "Default | Force Open");
    EXPECT_EQ(Hand(HandType::NANO).GetFoldountName(), "NANO | Daily Bonus");
    XpGiftData xp;
    xp.Xp = 150;
    EXPECT_EQ(xp.GetFoldountName(), "XP 150 | Force Open");
}

// Starts from entries that load and breaks one thing in each case, so the field named in the error
// can be tied to that change.
TEST(GiftSettingsTest, BadListsNameTheFileAndTheField) {
    const std::string bow0 =
        R"({"UnlockType":"Force","NameInUI":"A","KillEffect":"Default",
            "SoundKillEffect":"Default","SuperShootEffect":"DefaultSuperShootEffect"})";
    const std::string hand0 = R"({"UnlockType":"Force","NameInUI":"H","HandType":"Default"})";
    const std::string xp = R"([{"NameInUI":"X","Xp":10}])";
    // Each argument must be a complete JSON array. The bow0 and hand0 texts are single objects and
    // need brackets around them, while xp already has its own.
    auto file = [](std::string bows, std::string hands, std::string xps) {
        return R"({"class":"GiftSettings","BowWithEffectDatas":)" + bows + R"(,"HandGiftDatas":)" +
               hands + R"(,"XpGiftDatas":)" + xps + "}";
    };
    struct Case {
        const char* name;
        std::string json;
        const char* field;
    };
    const Case cases[] = {
        {"first bow locked",
         file(R"([{"UnlockType":"RandomUnlock","NameInUI":"A","KillEffect":"Default",
                   "SoundKillEffect":"Default","SuperShootEffect":"DefaultSuperShootEffect"}])",
              "[" + hand0 + "]", xp),
         "UnlockType"},
        {"two bows of one effect", file("[" + bow0 + "," + bow0 + "]", "[" + hand0 + "]", xp),
         "KillEffect"},
        {"no hands", file("[" + bow0 + "]", "[]", xp), "HandGiftDatas"},
        {"no xp gifts", file("[" + bow0 + "]", "[" + hand0 + "]", "[]"), "XpGiftDatas"},
        {"negative xp", file("[" + bow0 + "]", "[" + hand0 + "]", R"([{"NameInUI":"X","Xp":-5}])"),
         "Xp"},
        {"daily without key",
         file("[" + bow0 + "]",
              "[" + hand0 + R"(,{"UnlockType":"Daily","NameInUI":"D","HandType":"NANO"}])", xp),
         "DailySaveKey"},
        {"unknown kill effect",
         file(R"([{"UnlockType":"Force","NameInUI":"A","KillEffect":"Fire",
                   "SoundKillEffect":"Default","SuperShootEffect":"DefaultSuperShootEffect"}])",
              "[" + hand0 + "]", xp),
         "KillEffect"},
    };
    const fs::path dir = fs::path(::testing::TempDir()) / "gift_settings_test";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir / "Core");
        // The stream is a temporary that closes at the end of this statement, so the text is fully
        // on disk before the settings are loaded.
        std::ofstream(dir / "Core" / "GiftSettings.json") << c.json;
        Settings::SetDataDir(dir);
        try {
            Settings::GetSettingsObject<GiftSettings>();
            // Reached only when the load did not throw. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const engine::DataError& error) {
            const std::string what = error.what();
            EXPECT_NE(what.find("GiftSettings.json"), std::string::npos) << what;
            EXPECT_NE(what.find(c.field), std::string::npos) << what;
        }
    }
    Settings::Reset();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace fletch
