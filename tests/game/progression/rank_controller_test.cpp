// The rank tables: lookups by lifetime experience, the top rank, the only writer of
// experience and its rank-up report, and the checks on the settings asset.

#include "game/progression/rank_controller.h"

#include "core/prefs/prefs_container.h"
#include "core/settings/settings.h"
#include "engine/assets/data_error.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "services/analytics/analytics_manager.h"
#include "services/analytics/analytics_sink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fletch {
namespace {

namespace fs = std::filesystem;

// Checks how RankController turns stored experience into ranks, and how RankSettings refuses bad
// tables. The fixture puts small hand-made tables into the controller; a test then writes
// PrefsContainer::XP and asks for the current or next rank, or calls AddXP and reads the captured
// log. Prefs and Settings are static state shared by the whole test program, so they are set up
// before the components and released after each test. The settings test at the end works without
// the fixture and loads its tables from files it writes itself.
class RankControllerTest : public ::testing::Test {
protected:
    // Prefs and the data directory come first because RankController loads its tables as the
    // component is added. SetTables then replaces the loaded tables, so the numbers in most tests
    // do not depend on the shipped file.
    RankControllerTest() {
        engine::Prefs::OpenInMemory();
        AnalyticsSink::SetPath({});
        Settings::SetDataDir(fs::path(FLETCH_SOURCE_DIR) / "data");
        e.CreateObject("AnalyticsManager")->AddComponent<AnalyticsManager>();
        ranks = e.CreateObject("RankController")->AddComponent<RankController>();
        ranks->SetTables({{3, ""}, {5, "Silver"}},
                         {{0, "Recruit"}, {300, "Scout"}, {800, "Hunter"}, {1600, "Marksman"}});
    }
    // The body runs before the members are destroyed, so the engine and its components are still
    // alive when prefs close. Component teardown that read prefs would find them closed.
    ~RankControllerTest() override {
        Settings::Reset();
        engine::Prefs::Close();
    }

    engine::Engine e;
    RankController* ranks = nullptr;
};

TEST_F(RankControllerTest, LifetimeXpPicksTheHighestRankReached) {
    struct Case {
        int xp;
        int index;
        int nextReachAfter;
    };
    // Thresholds are inclusive: 299 is still rank 0 and 300 is already rank 1. Each threshold is
    // tried from both sides where the next rank changes.
    const Case cases[] = {
        {0, 0, 300},    {299, 0, 300},   {300, 1, 800},    {799, 1, 800},
        {800, 2, 1600}, {1600, 3, 1600}, {99999, 3, 1600},  // the top rank is its own next
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xp);
        PrefsContainer::XP = c.xp;
        EXPECT_EQ(ranks->GetCurrentRankDataIndex(), c.index);
        EXPECT_EQ(ranks->GetCurrentRankData(), ranks->GetRankData(c.index));
        EXPECT_EQ(ranks->GetNextRankData().ReachAfter, c.nextReachAfter);
    }
    PrefsContainer::XP = 5000;
    EXPECT_EQ(ranks->GetNextRankData(), ranks->GetCurrentRankData());
    EXPECT_EQ(ranks->GetNextRankData().RankIcon, "Marksman");
}

// With 50 XP and a first threshold of 100 no rank is reached, and the lookup gives the last index,
// 1, not -1 or 0. The settings loader refuses such a table, but SetTables accepts it.
TEST_F(RankControllerTest, ATableThatDoesNotStartAtZeroGivesTheLastRankBelowIt) {
    ranks->SetTables({}, {{100, "A"}, {200, "B"}});
    PrefsContainer::XP = 50;
    EXPECT_EQ(ranks->GetCurrentRankDataIndex(), 1);
    EXPECT_EQ(ranks->GetCurrentRankData().RankIcon, "B");
}

TEST_F(RankControllerTest, IndicesOutsideTheTablesGiveTheEmptyValue) {
    EXPECT_EQ(ranks->GetEnemyRankData(1), (EnemyRankData{5, "Silver"}));
    // The enemy table has two entries, so 2 is the first index past its end. Out of range gives a
    // default-constructed value rather than a throw.
    for (int index : {-1, 2, 7}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(ranks->GetEnemyRankData(index), EnemyRankData{});
    }
    EXPECT_EQ(ranks->GetRankData(3).ReachAfter, 1600);
    EXPECT_EQ(ranks->GetRankData(4), RankData{});
    EXPECT_EQ(ranks->GetRankData(-1), RankData{});
}

TEST_F(RankControllerTest, AddXpStoresTheSumAndReportsOneRankUpWithTheFinalRank) {
    struct Case {
        int before;
        int add;
        const char* report;  // the analytics line, or nullptr for none
    };
    // Reports count from one: 250 + 600 = 850 reaches rank index 2, logged as rank 3, and stored
    // level 3 is logged as level_4. 300 + 499 = 799 stops one short of the next threshold.
    const Case cases[] = {
        {250, 600, "rank 3|level_4"},  // past 300 and 800 at once: one report, rank index 2
        {0, 300, "rank 2|level_4"},    // landing exactly on the threshold is a rank-up
        {300, 499, nullptr},           // still rank index 1
        {1600, 5000, nullptr},         // nothing above the top rank
    };
    PrefsContainer::Level = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        PrefsContainer::XP = c.before;
        // A fresh capture for each case, so the counts below do not include reports from earlier
        // cases.
        engine::LogCapture log;
        ranks->AddXP(c.add);
        EXPECT_EQ(static_cast<int>(PrefsContainer::XP), c.before + c.add);
        if (c.report) {
            EXPECT_EQ(log.Count("Analytics -> rank"), 1u);
            EXPECT_TRUE(log.Contains(c.report));
        } else {
            EXPECT_EQ(log.Count("Analytics -> rank"), 0u);
        }
    }
}

TEST_F(RankControllerTest, TheShippedTablesLoadOnAwake) {
    // No SetTables here and no engine step either: the tables must be in place as soon as
    // AddComponent returns, read from the data directory set by the fixture.
    RankController* fresh = e.CreateObject("Fresh")->AddComponent<RankController>();
    ASSERT_FALSE(fresh->RankDatas().empty());
    EXPECT_EQ(fresh->RankDatas().front().ReachAfter, 0);
    // These drop counts mirror the shipped RankSettings.json and have to be changed together with
    // it.
    EXPECT_EQ(fresh->GetEnemyRankData(0).DropXpCount, 3);
    EXPECT_EQ(fresh->GetEnemyRankData(1).DropXpCount, 5);
    EXPECT_EQ(fresh->GetEnemyRankData(2).DropXpCount, 8);
    for (const RankData& r : fresh->RankDatas()) EXPECT_FALSE(r.RankIcon.empty());
}

TEST(RankSettingsTest, BadTablesNameTheFileAndTheField) {
    struct Case {
        const char* name;
        const char* json;
        const char* field;
    };
    // Each table has one fault only, so the field named in the message can come from no other
    // check. Equal thresholds (500 and 500) count as not ascending. "no ranks" has an empty list,
    // while "no enemy ranks" leaves the key out altogether.
    const Case cases[] = {
        {"first rank above 0",
         R"({"class":"RankSettings","EnemyRankDatas":[{"DropXpCount":3}],
             "RankDatas":[{"ReachAfter":10,"RankIcon":"A"}]})",
         "ReachAfter"},
        {"thresholds not ascending",
         R"({"class":"RankSettings","EnemyRankDatas":[{"DropXpCount":3}],
             "RankDatas":[{"ReachAfter":0,"RankIcon":"A"},{"ReachAfter":500,"RankIcon":"B"},
                          {"ReachAfter":500,"RankIcon":"C"}]})",
         "ReachAfter"},
        {"negative coins",
         R"({"class":"RankSettings","EnemyRankDatas":[{"DropXpCount":-1}],
             "RankDatas":[{"ReachAfter":0,"RankIcon":"A"}]})",
         "DropXpCount"},
        {"no ranks",
         R"({"class":"RankSettings","EnemyRankDatas":[{"DropXpCount":3}],"RankDatas":[]})",
         "RankDatas"},
        {"no enemy ranks",
         R"({"class":"RankSettings","RankDatas":[{"ReachAfter":0,"RankIcon":"A"}]})",
         "EnemyRankDatas"},
    };
    const fs::path dir = fs::path(::testing::TempDir()) / "rank_settings_test";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir / "Core");
        // The temporary stream closes at the end of this statement, so the file is fully written
        // before the settings are loaded from it.
        std::ofstream(dir / "Core" / "RankSettings.json") << c.json;
        Settings::SetDataDir(dir);
        try {
            Settings::GetSettingsObject<RankSettings>();
            // Reached only if the load did not throw; the failure is recorded and the loop goes
            // on. An exception other than DataError is not caught here and would skip the
            // remaining cases and the cleanup.
            ADD_FAILURE() << "accepted";
        } catch (const engine::DataError& error) {
            const std::string what = error.what();
            EXPECT_NE(what.find("RankSettings.json"), std::string::npos) << what;
            EXPECT_NE(what.find(c.field), std::string::npos) << what;
        }
    }
    // Settings must let go of the temporary directory before it is deleted, or later tests in the
    // same program could still be pointed at it.
    Settings::Reset();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace fletch
