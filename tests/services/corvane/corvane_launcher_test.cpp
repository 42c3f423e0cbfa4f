/*
 * Drives the start-up sequence of CorvaneLauncher frame by frame and checks its order, the consent
 * page it stops at and what it leaves on disk. The fixture resets process-wide state and points
 * records, settings and analytics at known folders. A test then prepares any stored or advance
 * consent, calls Launch, runs frames and, where the page appears, may answer it. The reported
 * events, the finished steps and the files are compared afterwards. The last test exercises the
 * record storage by itself, without an engine.
 */
#include "services/corvane/corvane_launcher.h"

#include "core/settings/settings.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/net/url_opener.h"
#include "services/advertising/local_ad_network.h"
#include "services/analytics/analytics_sink.h"
#include "services/corvane/anonymous_records.h"
#include "services/corvane/consent_screen.h"
#include "services/corvane/corvane_callbacks.h"
#include "services/corvane/corvane_settings.h"
#include "tests/engine/assets/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fletch {
namespace {

namespace fs = std::filesystem;
constexpr float kDt = 1.0f / 60;

// The launcher over the shipped settings (consent asked in Germany), with its records in
// a folder of the test's own and the analytics file in another.
class LauncherTest : public ::testing::Test {
protected:
    // Launcher, callbacks and storage keep static state that outlives a single test, so they are
    // reset before the new folders are set. The settings folder and the templates have to be in
    // place before Launch.
    void SetUp() override {
        CorvaneLauncher::ResetForTests();
        CorvaneCallbacks::ResetForTests();
        CorvaneStorage::ResetForTests();
        CorvaneStorage::SetDirectory(dir.Path() / "records");
        engine::UrlOpener::SetHeadless(true);
        RegisterServicesSettings();
        Settings::SetDataDir(fs::path(FLETCH_SOURCE_DIR) / "data");
        AnalyticsSink::SetPath(dir.Path() / "analytics.jsonl");
        RegisterCorvaneTemplates(e);
    }
    void TearDown() override {
        CorvaneLauncher::ResetForTests();
        CorvaneStorage::ResetForTests();
        AnalyticsSink::SetPath({});
        Settings::Reset();
        // The consent page sets the global time scale to 0. A test that ends with the page still
        // open would otherwise leave time stopped for the next one.
        engine::Time::SetTimeScale(1.0f);
    }
    CorvaneLauncher* Launch() {
        return e.Instantiate("CorvaneLauncher")->GetComponent<CorvaneLauncher>();
    }
    void Run(int frames) { e.Run(frames, kDt); }
    // Searches by name on each call, so it yields null both when there is no launcher and when the
    // launcher has no consent page. Fetch it again after an answer, since the page is gone a few
    // frames later.
    ConsentScreen* Screen() const {
        engine::SceneObject* o = e.Find("CorvaneLauncher");
        return o ? o->GetComponentInChildren<ConsentScreen>() : nullptr;
    }
    // Writes the record an earlier run would have left, so it has to be called before Launch.
    void StoreConsent(ConsentValue v) {
        CorvaneStorage::SaveUserData({"stored-user", static_cast<int>(v)});
    }
    bool AnalyticsFileHasLines() const {
        // A file that does not exist fails to open and getline then fails too, so no file and an
        // empty file both give false.
        std::ifstream in(dir.Path() / "analytics.jsonl");
        std::string line;
        return static_cast<bool>(std::getline(in, line));
    }

    // Members are destroyed in reverse order, so the engine goes first, while its folder still
    // exists.
    engine::testing::TempDir dir;
    engine::Engine e;
};

TEST_F(LauncherTest, TheSequenceRunsInOrderAndWaitsForTheConsentAnswer) {
    // The three subscribers share one list, so the comparison below also checks the order between
    // different events.
    std::vector<std::string> events;
    CorvaneLauncher::m_OnCorvaneInitializedWithConsentStatus.Add(
        [&](ConsentValue v) { events.push_back("consent status " + std::to_string(int(v))); });
    CorvaneLauncher::m_OnCorvaneInitialized.Add([&] { events.push_back("initialized"); });
    CorvaneLauncher::m_OnRemoteConfigRecived.Add(
        [&](const std::string& group, int) { events.push_back("remote config " + group); });
    CorvaneLauncher* launcher = Launch();
    // Sent before the consent answer: this line has to be held back, then written once the player
    // accepts.
    AnalyticsSink::Instance().Send("analytics", "early", {});
    Run(10);
    ASSERT_NE(Screen(), nullptr);
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);  // the game waits for the answer
    EXPECT_FALSE(launcher->InitSequenceComplete());
    EXPECT_FALSE(AnalyticsFileHasLines());
    ASSERT_NE(LocalAdNetwork::Instance(), nullptr);
    EXPECT_TRUE(LocalAdNetwork::Instance()->IsInitialized());  // the ad network came first
    Screen()->Accept();
    Run(3);
    EXPECT_EQ(Screen(), nullptr);
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    EXPECT_TRUE(launcher->InitSequenceComplete());
    EXPECT_EQ(launcher->Steps(),
              (std::vector<std::string>{"callbacks", "initialisers", "event queue", "ad mediation",
                                        "consent", "analytics", "remote config", "social",
                                        "audience network", "initialized"}));
    EXPECT_EQ(events,
              (std::vector<std::string>{"remote config A", "consent status 1", "initialized"}));
    EXPECT_TRUE(AnalyticsFileHasLines());  // the held line, after the answer
    EXPECT_EQ(launcher->StoredConsent(), ConsentValue::accepted);
    std::optional<AnonymusUserData> stored = CorvaneStorage::LoadUserData();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->m_uuid, launcher->UUID());
    EXPECT_EQ(stored->Consent(), ConsentValue::accepted);
}

TEST_F(LauncherTest, AStoredDeclineSkipsThePageAndAnalyticsAndReportsNone) {
    StoreConsent(ConsentValue::declined);
    std::vector<ConsentValue> reported;
    CorvaneLauncher::m_OnCorvaneInitializedWithConsentStatus.Add(
        [&](ConsentValue v) { reported.push_back(v); });
    CorvaneLauncher* launcher = Launch();
    Run(5);
    EXPECT_EQ(Screen(), nullptr);
    EXPECT_TRUE(launcher->InitSequenceComplete());
    // Nothing was asked in this run, so the event carries none instead of the stored answer. The
    // vector comparison also proves that it fired exactly once.
    EXPECT_EQ(reported, std::vector<ConsentValue>{ConsentValue::none});
    const auto& steps = launcher->Steps();
    EXPECT_EQ(std::find(steps.begin(), steps.end(), "analytics"), steps.end());
    AnalyticsSink::Instance().Send("analytics", "after", {});
    Run(2);
    EXPECT_FALSE(AnalyticsFileHasLines());  // never, for the whole run
    EXPECT_EQ(launcher->UUID(), "stored-user");
}

TEST_F(LauncherTest, AStoredAcceptIsNotAskedAgainAndCollects) {
    StoreConsent(ConsentValue::accepted);
    std::vector<ConsentValue> reported;
    CorvaneLauncher::m_OnCorvaneInitializedWithConsentStatus.Add(
        [&](ConsentValue v) { reported.push_back(v); });
    Launch();
    AnalyticsSink::Instance().Send("analytics", "line", {});
    Run(5);
    EXPECT_EQ(Screen(), nullptr);
    EXPECT_EQ(reported, std::vector<ConsentValue>{ConsentValue::none});
    EXPECT_TRUE(AnalyticsFileHasLines());
}

TEST_F(LauncherTest, AnAnswerGivenAheadIsStoredWithoutThePage) {
    // Has to be given before Launch, as the sequence uses it in place of the page.
    CorvaneLauncher::SetConsentAhead(ConsentValue::declined);
    CorvaneLauncher* launcher = Launch();
    Run(5);
    EXPECT_EQ(Screen(), nullptr);
    EXPECT_TRUE(launcher->InitSequenceComplete());
    EXPECT_EQ(CorvaneStorage::LoadUserData()->Consent(), ConsentValue::declined);
    EXPECT_FALSE(AnalyticsFileHasLines());
}

TEST_F(LauncherTest, ASecondLauncherDestroysItselfAndTheFirstGoesOn) {
    CorvaneLauncher* first = Launch();
    engine::LogCapture log;
    engine::SceneObject* second = e.Instantiate("CorvaneLauncher");
    // One step is enough for the duplicate to remove its own object and for the first launcher to
    // open its page; the pointer to the second must not be used afterwards.
    e.Step(kDt);
    EXPECT_TRUE(log.Contains("===[Duplicate launcher detected! Launch Aborted!]==="));
    EXPECT_EQ(CorvaneLauncher::Instance(), first);
    EXPECT_EQ(e.Find("CorvaneLauncher"), &first->GetSceneObject());
    (void)second;
    ASSERT_NE(Screen(), nullptr);
    Screen()->Decline();
    Run(3);
    EXPECT_TRUE(first->InitSequenceComplete());
}

TEST_F(LauncherTest, ConsentLinksOpenInTheBrowser) {
    Launch();
    Run(3);
    ASSERT_NE(Screen(), nullptr);
    // Clears what was counted so far, so the final count of 2 covers just the two calls below.
    engine::UrlOpener::ResetCounters();
    Screen()->OpenPrivacyPolicy();
    EXPECT_EQ(engine::UrlOpener::LastOpened(), "https://fletch-game.example.org/privacy");
    Screen()->OpenTermsOfService();
    EXPECT_EQ(engine::UrlOpener::LastOpened(), "https://fletch-game.example.org/terms");
    EXPECT_EQ(engine::UrlOpener::OpenCount(), 2);
}

TEST_F(LauncherTest, AConsentRegionMayMerelyContainTheCountryCode) {
    // "E" passes because it occurs inside a longer entry such as "DE". The empty code is the edge
    // case: a plain substring search would find it in any text, yet it has to give false.
    const std::pair<const char*, bool> cases[] = {{"DE", true}, {"E", true},  {"US", false},
                                                  {"", false},  {"GB", true}, {"BR", false}};
    for (const auto& [code, gdpr] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(CorvaneLauncher::IsGdprCountry(code), gdpr);
    }
}

TEST_F(LauncherTest, AManualStartWaitsForStartSdk) {
    // The shipped data is copied so that one settings file can be replaced without touching the
    // source tree.
    fs::copy(fs::path(FLETCH_SOURCE_DIR) / "data", dir.Path() / "data",
             fs::copy_options::recursive);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the settings are read from the folder.
    std::ofstream(dir.Path() / "data" / "Core" / "CorvaneGeneralSettings.json")
        << R"({"class": "CorvaneGeneralSettings", "m_startSdkManually": true})";
    Settings::SetDataDir(dir.Path() / "data");
    CorvaneLauncher* launcher = Launch();
    Run(5);
    // The sequence stops after the event queue, before ad mediation, which is why no ad network
    // exists yet.
    EXPECT_EQ(launcher->Steps(),
              (std::vector<std::string>{"callbacks", "initialisers", "event queue"}));
    EXPECT_EQ(LocalAdNetwork::Instance(), nullptr);
    CorvaneManualStart::StartSDK("custom-id");
    Run(3);
    ASSERT_NE(Screen(), nullptr);
    Screen()->Accept();
    Run(3);
    EXPECT_TRUE(launcher->InitSequenceComplete());
    EXPECT_EQ(CorvaneStorage::LoadUserData()->m_uuid, "custom-id");
}

TEST(CorvaneStorage, RecordsAreWrittenWholeAndADamagedOneIsSetAside) {
    engine::testing::TempDir dir;
    CorvaneStorage::ResetForTests();
    CorvaneStorage::SetDirectory(dir.Path());
    // With no record on disk, loading makes a new user and saves it; the second load below proves
    // the saving by getting the same id.
    const AnonymusUserData first = *CorvaneStorage::LoadUserData();
    // The usual text form of a UUID: 32 hex digits and 4 hyphens.
    EXPECT_EQ(first.m_uuid.size(), 36u);
    EXPECT_EQ(first.Consent(), ConsentValue::none);
    EXPECT_EQ(CorvaneStorage::LoadUserData()->m_uuid, first.m_uuid);  // the same user again
    EXPECT_NE(CorvaneStorage::NewUuid(), CorvaneStorage::NewUuid());
    EXPECT_TRUE(CorvaneStorage::SaveStatistics({3, 1, 2}));
    const AnonStatisticsData stats = CorvaneStorage::LoadStatistics();
    EXPECT_EQ(stats.m_levelCount, 3);
    EXPECT_EQ(stats.m_rewardCount, 2);
    EXPECT_FALSE(fs::exists(dir.Path() / "userInfo.uid.tmp"));  // renamed into place

    // Three ways to be unreadable: text cut off in the middle of a string, a value of the wrong
    // type, and a key left out.
    const std::pair<const char*, const char*> damaged[] = {
        {"{\"m_uuid\": \"half", "not a JSON object"},
        {"{\"m_uuid\": 5, \"m_consentSatus\": 1}", "m_uuid: wrong type"},
        {"{\"m_uuid\": \"a\"}", "m_consentSatus: missing"},
    };
    for (const auto& [text, problem] : damaged) {
        SCOPED_TRACE(text);
        std::ofstream(dir.Path() / "userInfo.uid") << text;
        // Made anew for each case, so a message from an earlier case cannot satisfy the checks.
        engine::LogCapture log;
        const AnonymusUserData fresh = *CorvaneStorage::LoadUserData();
        EXPECT_TRUE(log.Contains((dir.Path() / "userInfo.uid").string())) << problem;
        EXPECT_TRUE(log.Contains(problem));
        EXPECT_EQ(fresh.Consent(), ConsentValue::none);                   // asked again
        EXPECT_EQ(CorvaneStorage::LoadUserData()->m_uuid, fresh.m_uuid);  // and saved
    }
    // One file set aside per damaged text, so their names must differ, or a later one would
    // overwrite an earlier one and the count would fall below 3.
    int asides = 0;
    for (const auto& f : fs::directory_iterator(dir.Path()))
        asides += f.path().filename().string().find(".damaged") != std::string::npos;
    EXPECT_EQ(asides, 3);  // nothing lost
    CorvaneStorage::ResetForTests();
}

}  // namespace
}  // namespace fletch
