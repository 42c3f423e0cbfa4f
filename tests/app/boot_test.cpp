#include "app/game_setup.h"

#include "core/settings/initializer.h"
#include "core/settings/settings.h"
#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"
#include "services/analytics/analytics_sink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fletch {
namespace {

namespace fs = std::filesystem;

class BootTest : public ::testing::Test {
protected:
    void SetUp() override {
        Initializer::ResetForTests();
        engine::Prefs::OpenInMemory();
        AnalyticsSink::SetPath({});
    }
    void TearDown() override {
        Settings::Reset();
        engine::Prefs::Close();
        Initializer::ResetForTests();
    }
};

TEST_F(BootTest, ShippedDataBootsThroughInitIntoGame) {
    Settings::SetDataDir(fs::path(FLETCH_SOURCE_DIR) / "data");
    const auto faults = LoadGameData();
    ASSERT_TRUE(faults.empty()) << faults.front();
    engine::Engine e;
    SetUpGame(e);
    for (int i = 0; i < 10 && e.ActiveSceneName() != "Game"; ++i) e.Step(1.0f / 60);
    EXPECT_EQ(e.ActiveSceneName(), "Game");
    EXPECT_NE(e.Find("GameManager"), nullptr);
    EXPECT_NE(e.Find("SceneManager"), nullptr);
    EXPECT_NE(e.Find("AnalyticsManager"), nullptr);
    EXPECT_GE(AnalyticsSink::Instance().WrittenCount(), 1u);  // game_start
}

TEST_F(BootTest, FaultyDataFileIsNamedWithItsField) {
    const fs::path dir = fs::temp_directory_path() / "fletch-boot-test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(fs::path(FLETCH_SOURCE_DIR) / "data", dir, fs::copy_options::recursive);
    std::ofstream(dir / "Core" / "SceneSettingsManager.json")
        << R"({"class": "SceneSettingsManager", "LoadSceneAfterInitialize": "Gmae"})";
    Settings::SetDataDir(dir);
    const auto faults = LoadGameData();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("SceneSettingsManager.json: LoadSceneAfterInitialize"),
              std::string::npos)
        << faults[0];
    fs::remove_all(dir);
}

}  // namespace
}  // namespace fletch
