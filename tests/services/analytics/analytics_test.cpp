/*
 * Checks which lines the analytics manager sends to the sink, and how the sink keeps its file
 * whole when writing is not allowed or fails. Start runs the initialiser, which brings up the
 * manager and sends `game_start`; the later calls on the manager add events, and Lines reads the
 * file back as parsed JSON. The manager and the sink are shared across tests, so SetUp resets the
 * manager and gives the sink a fresh path. Since `game_start` comes first, most checks look at the
 * lines from index 1 on.
 */
#include "services/analytics/analytics_manager.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "services/analytics/analytics_sink.h"
#include "tests/engine/assets/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>

namespace fletch {
namespace {

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        AnalyticsManager::ResetForTests();
        // SetUp does not make the `state` folder, so the sink has to create it before its first
        // write.
        AnalyticsSink::SetPath(_dir.Path() / "state" / "analytics.jsonl");
        RegisterAnalyticsTemplates(e);
    }
    // TearDown runs before the members are destroyed, so the sink lets go of the path while the
    // temporary folder still exists.
    void TearDown() override { AnalyticsSink::SetPath({}); }

    // Every line of the file, parsed.
    std::vector<nlohmann::json> Lines() {
        std::vector<nlohmann::json> out;
        std::ifstream in(_dir.Path() / "state" / "analytics.jsonl");
        // The parser throws on a malformed line, so a torn line fails the calling test. A missing
        // file gives an empty list.
        for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
        return out;
    }
    // May be called again within a test: the manager already there is returned.
    AnalyticsManager* Start() {
        e.Instantiate("AnalyticsInitializer")->GetComponent<AnalyticsInitializer>()->StartLoad();
        return AnalyticsManager::Instance();
    }

    engine::testing::TempDir _dir;
    engine::Engine e;
};

TEST_F(AnalyticsTest, GameStartOnlyOncePerProcess) {
    AnalyticsManager* m = Start();
    ASSERT_NE(m, nullptr);
    Start();  // a second initialiser: the manager stays, no second report
    e.Step(0.01f);
    EXPECT_EQ(AnalyticsManager::Instance(), m);
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["name"], "game_start");
    EXPECT_EQ(lines[0]["sink"], "analytics");
    EXPECT_TRUE(lines[0]["time"].is_string());
}

TEST_F(AnalyticsTest, WonAndLostLevelLines) {
    AnalyticsManager* m = Start();
    m->AnalyticsSendLevelComplete(0, "Combat Bow", "Default", "Escape");
    m->AnalyticsSendLevelFail(3, "Ice Bow", "Lizard", "Chase");
    auto lines = Lines();
    // One `game_start`, then two lines for each call: one for the analytics sink and one for
    // corvane.
    ASSERT_EQ(lines.size(), 5u);
    // Levels come in counted from zero. The progression name adds one, so 0 becomes `level_1`,
    // while the corvane line keeps the raw number as the text "0".
    EXPECT_EQ(lines[1]["name"], "level_1");
    EXPECT_EQ(lines[1]["params"]["progression"], "complete");
    EXPECT_EQ(lines[2]["sink"], "corvane");
    EXPECT_EQ(lines[2]["name"], "level_finished");
    // The whole object is compared, so an extra or missing parameter fails as well.
    EXPECT_EQ(lines[2]["params"], (nlohmann::json{{"level", "0"},
                                                  {"result", "win"},
                                                  {"reason", ""},
                                                  {"enemy", ""},
                                                  {"bow", "Combat Bow"},
                                                  {"hands", "Default"},
                                                  {"game_type", "Escape"}}));
    EXPECT_EQ(lines[3]["name"], "level_4");
    EXPECT_EQ(lines[3]["params"]["progression"], "fail");
    EXPECT_EQ(lines[4]["params"]["result"], "lose");
    EXPECT_EQ(lines[4]["params"]["level"], "3");
}

TEST_F(AnalyticsTest, UnlockAndRankNamesCarryTheBarAndOneBasedNumbers) {
    AnalyticsManager* m = Start();
    m->AnalyticsSendBowUnlock("Electro Bow", 4, ChangeCondition::ad_watch);
    m->AnalyticsSendRankUpdate(2, 0, ChangeCondition::milestone);
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1]["name"], "unlock Electro Bow|level_5");
    // Here the parameter is a number and already counts from one, unlike the text level of
    // `level_finished`.
    EXPECT_EQ(lines[2]["params"]["level"], 5);
    EXPECT_EQ(lines[2]["params"]["condition"], "ad_watch");
    EXPECT_EQ(lines[3]["name"], "rank 3|level_1");
    EXPECT_EQ(lines[4]["params"]["rank"], 3);
}

TEST_F(AnalyticsTest, NothingWrittenBeforeConsentAndNothingAfterRefusal) {
    AnalyticsSink& sink = AnalyticsSink::Instance();
    // Set before Start, so that `game_start` is held back too. It makes three held events together
    // with the two from the ticket call.
    sink.SetConsentRequired(true);
    AnalyticsManager* m = Start();
    m->SendUseRewardTicket();
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(sink.HeldCount(), 3u);
    // Consent releases the held events to the file in the order they were sent.
    sink.SetCollectionEnabled(true);
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1]["name"], "use_reward_ticket");
    EXPECT_EQ(lines[2]["params"]["name"], "reward_ticket");

    sink.SetCollectionEnabled(false);
    m->RateUs(5);
    sink.SetCollectionEnabled(false);  // refused: the held event is dropped
    EXPECT_EQ(sink.HeldCount(), 0u);
    EXPECT_EQ(Lines().size(), 3u);
}

TEST_F(AnalyticsTest, UnwritableFileIsOneErrorNotACrash) {
    // A plain file sits where the folder would have to be, so the path cannot be created or
    // opened, whatever rights the user has.
    _dir.Write("blocker", "x");
    AnalyticsSink::SetPath(_dir.Path() / "blocker" / "analytics.jsonl");
    engine::LogCapture log;
    AnalyticsManager* m = Start();
    m->RateUs(4);
    m->RateUs(3);
    EXPECT_EQ(log.Count("cannot write"), 1u);
    // The count takes in events that did not reach the file: `game_start` and the two ratings.
    EXPECT_EQ(AnalyticsSink::Instance().WrittenCount(), 3u);
}

// A full disk used to leave half a line at the end of the file, and the sink stopped for
// the rest of the session. The file-size limit stands in for the full disk: a write past it
// is cut short and then fails, as on a disk that fills up mid-line.
TEST_F(AnalyticsTest, FullDiskLeavesWholeLinesAndWritingResumesWhenThereIsRoom) {
    AnalyticsManager* m = Start();
    m->RateUs(5);
    AnalyticsSink& sink = AnalyticsSink::Instance();
    const auto file = _dir.Path() / "state" / "analytics.jsonl";
    const auto size = std::filesystem::file_size(file);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process. When it is ignored, a write past the limit fails
    // with an error that the sink can handle.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit full = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    full.rlim_cur = size + 20;  // room for part of one more line
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    engine::LogCapture log;
    m->RateUs(4);
    m->RateUs(3);
    const auto sizeWhenFull = std::filesystem::file_size(file);
    // The limit holds for the whole process, so it is lifted before the checks, which may write
    // output of their own.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, oldSignal);

    EXPECT_EQ(sizeWhenFull, size);  // nothing of the torn line stayed
    EXPECT_EQ(sink.PendingCount(), 2u);
    EXPECT_EQ(log.Count("cannot write"), 1u);  // one line, not one per event
    m->RateUs(2);                              // room again: the waiting events go first, in order
    EXPECT_EQ(sink.PendingCount(), 0u);
    EXPECT_TRUE(log.Contains("writing"));
    const std::vector<nlohmann::json> lines = Lines();  // every line parses
    ASSERT_EQ(lines.size(), 5u);
    std::vector<int> stars;
    // The ratings start at index 1, and their order shows that the waiting 4 and 3 went out ahead
    // of the new 2.
    for (size_t i = 1; i < lines.size(); ++i) stars.push_back(lines[i]["params"]["stars"]);
    EXPECT_EQ(stars, (std::vector<int>{5, 4, 3, 2}));
}

TEST_F(AnalyticsTest, TornLastLineFromBeforeIsFollowedByAFreshLine) {
    // The second line has no newline at its end. Appending straight to it would spoil the next
    // event too.
    _dir.Write("state/analytics.jsonl", "{\"name\": \"old\"}\n{\"name\": \"to");
    AnalyticsManager* m = Start();
    m->RateUs(5);
    // Read as plain text, because Lines would throw on the torn line, which stays in the file.
    std::ifstream in(_dir.Path() / "state" / "analytics.jsonl");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "{\"name\": \"to");
    EXPECT_EQ(nlohmann::json::parse(lines[2])["name"], "game_start");
    EXPECT_EQ(nlohmann::json::parse(lines[3])["params"]["stars"], 5);
}

// An injected writer that takes half of what it is given and then reports a full disk.
long HalfThenFull(int fd, const char* data, size_t size) {
    // The flag keeps its value between calls. It flips to false on the first call, which writes
    // half, and to true on the second, which fails: of 100 bytes, 50 go out before the error.
    static bool half = true;
    half = !half;
    if (half) {
        errno = ENOSPC;
        return -1;
    }
    // At least one byte is written, so a size of 1 does not turn into a write of nothing.
    return static_cast<long>(::write(fd, data, std::max<size_t>(1, size / 2)));
}

TEST_F(AnalyticsTest, ShortWritesAreCutBackOff) {
    AnalyticsManager* m = Start();
    // Installed after Start, so `game_start` is already in the file whole.
    AnalyticsSink::SetWriteFunctionForTests(&HalfThenFull);
    m->RateUs(5);
    m->RateUs(4);
    AnalyticsSink::SetWriteFunctionForTests(nullptr);
    EXPECT_EQ(AnalyticsSink::Instance().PendingCount(), 2u);
    EXPECT_EQ(Lines().size(), 1u);  // game_start only; nothing torn
    // Sends the waiting events without a new one to set it off, and returns true once they are
    // written: one line becomes three.
    EXPECT_TRUE(AnalyticsSink::Instance().RetryPending());
    EXPECT_EQ(Lines().size(), 3u);
}

}  // namespace
}  // namespace fletch
