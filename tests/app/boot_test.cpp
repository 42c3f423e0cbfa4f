/*
 * Boots the whole game headlessly on the shipped data and checks the result through the scene, the
 * launcher and the analytics sink. One test passes straight through with consent given ahead, one
 * answers the consent page by pointer, and one breaks a data file to check the fault message. The
 * services keep process-wide state, so the fixture resets it around each test and the consent test
 * resets it again within its loop.
 */
#include "app/game_setup.h"

#include "core/settings/initializer.h"
#include "core/settings/settings.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/time.h"
#include "engine/net/url_opener.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "services/analytics/analytics_manager.h"
#include "services/analytics/analytics_sink.h"
#include "services/corvane/anonymous_records.h"
#include "services/corvane/corvane_callbacks.h"
#include "services/corvane/corvane_launcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fletch {
namespace {

namespace fs = std::filesystem;

class BootTest : public ::testing::Test {
protected:
    // Preferences live in memory and links are not really opened, so a run leaves the machine's
    // own state alone. Resetting the launcher also removes an ahead answer set by an earlier test.
    void SetUp() override {
        Initializer::ResetForTests();
        engine::Prefs::OpenInMemory();
        AnalyticsSink::SetPath({});
        CorvaneLauncher::ResetForTests();
        CorvaneStorage::ResetForTests();
        CorvaneCallbacks::ResetForTests();
        engine::UrlOpener::SetHeadless(true);
    }
    void TearDown() override {
        Settings::Reset();
        engine::Prefs::Close();
        Initializer::ResetForTests();
        CorvaneLauncher::ResetForTests();
        CorvaneStorage::ResetForTests();
    }
};

TEST_F(BootTest, ShippedDataBootsThroughInitIntoGame) {
    Settings::SetDataDir(fs::path(FLETCH_SOURCE_DIR) / "data");
    const auto faults = LoadGameData();
    ASSERT_TRUE(faults.empty()) << faults.front();
    // With the answer given ahead the sequence does not wait for a page, which nobody would press
    // here.
    CorvaneLauncher::SetConsentAhead(ConsentValue::accepted);
    engine::Engine e;
    SetUpGame(e);
    // Steps only until the scene changes, with a limit of 10 frames so that a failed boot ends in
    // a failed check and not an endless loop.
    for (int i = 0; i < 10 && e.ActiveSceneName() != "Game"; ++i) e.Step(1.0f / 60);
    EXPECT_EQ(e.ActiveSceneName(), "Game");
    EXPECT_NE(e.Find("GameManager"), nullptr);
    EXPECT_NE(e.Find("SceneManager"), nullptr);
    EXPECT_NE(e.Find("AnalyticsManager"), nullptr);
    EXPECT_NE(e.Find("AdvertisingManager"), nullptr);
    ASSERT_NE(CorvaneLauncher::Instance(), nullptr);
    EXPECT_TRUE(CorvaneLauncher::Instance()->InitSequenceComplete());
    EXPECT_GE(AnalyticsSink::Instance().WrittenCount(), 1u);  // game_start, after the consent
}

// Without an answer the consent page waits over the start screen with the game stopped, and
// not a line reaches the analytics file; the player's answer lets them through (or not).
TEST_F(BootTest, TheConsentPageComesBeforeAnyAnalyticsLine) {
    Settings::SetDataDir(fs::path(FLETCH_SOURCE_DIR) / "data");
    ASSERT_TRUE(LoadGameData().empty());
    // Both answers run in one test, each with a new engine. The stored consent must be cleared for
    // each pass, or the second would find the first answer and show no page.
    for (const char* answer : {"Accept", "Decline"}) {
        SCOPED_TRACE(answer);
        const fs::path file = fs::temp_directory_path() / "fletch-consent-test.jsonl";
        // A file left by an earlier run would spoil the check that nothing has been written yet.
        fs::remove(file);
        AnalyticsSink::SetPath(file);
        CorvaneStorage::ResetForTests();
        Initializer::ResetForTests();
        AnalyticsManager::ResetForTests();  // game_start again
        engine::Engine e;
        SetUpGame(e);
        // Thirty frames are half a second at 60 per second, enough to reach the Game scene while
        // the page still waits.
        for (int i = 0; i < 30; ++i) e.Step(1.0f / 60);
        ASSERT_EQ(e.ActiveSceneName(), "Game");
        EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
        EXPECT_EQ(AnalyticsSink::Instance().WrittenCount(), 0u);
        EXPECT_GE(AnalyticsSink::Instance().HeldCount(), 1u);  // game_start waits
        EXPECT_FALSE(fs::exists(file));
        engine::UiSystem& ui = engine::UiSystem::Get(e);
        // The answer doubles as the button's object name, the last part of the path.
        engine::SceneObject* button = ui.Find(std::string("ConsentCanvas/Consent/Panel/") + answer);
        ASSERT_NE(button, nullptr);
        const glm::vec2 at = button->GetComponent<engine::RectTransform>()->ScreenCenter();
        // Press and release go into separate frames, as a real click would.
        e.QueuePointer({engine::PointerAction::Down, at});
        e.Step(1.0f / 60);
        e.QueuePointer({engine::PointerAction::Up, at});
        // The launcher's routine needs further frames to notice the answer, remove the page,
        // release the pause and settle the sink.
        for (int i = 0; i < 5; ++i) e.Step(1.0f / 60);
        EXPECT_EQ(ui.Find("ConsentCanvas"), nullptr);
        EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
        const bool accepted = std::string_view(answer) == "Accept";
        EXPECT_EQ(CorvaneLauncher::Instance()->StoredConsent(),
                  accepted ? ConsentValue::accepted : ConsentValue::declined);
        // After a decline the held lines must not reach the disk, so the file must not even exist.
        EXPECT_EQ(fs::exists(file), accepted);
        if (accepted) EXPECT_GE(AnalyticsSink::Instance().WrittenCount(), 1u);
        // The sink is pointed elsewhere before the file is deleted.
        AnalyticsSink::SetPath({});
        fs::remove(file);
    }
}

TEST_F(BootTest, FaultyDataFileIsNamedWithItsField) {
    const fs::path dir = fs::temp_directory_path() / "fletch-boot-test";
    // A failed assertion skips the clean-up at the end, and the copy below would then fail on
    // files that already exist.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(fs::path(FLETCH_SOURCE_DIR) / "data", dir, fs::copy_options::recursive);
    // The misspelt scene name is the deliberate fault. The stream is a temporary, closed at the
    // end of the statement, so the text is on disk before the data is loaded.
    std::ofstream(dir / "Core" / "SceneSettingsManager.json")
        << R"({"class": "SceneSettingsManager", "LoadSceneAfterInitialize": "Gmae"})";
    Settings::SetDataDir(dir);
    const auto faults = LoadGameData();
    // Exactly one fault: the rest of the copied data must load without complaint, and a single
    // error must not be reported twice.
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("SceneSettingsManager.json: LoadSceneAfterInitialize"),
              std::string::npos)
        << faults[0];
    fs::remove_all(dir);
}

}  // namespace
}  // namespace fletch
