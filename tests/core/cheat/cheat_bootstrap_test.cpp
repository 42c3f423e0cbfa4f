// Start-up creates the cheat menu from its template only when the settings ask for it and the
// build allows it.

#include "core/cheat/cheat_manager.h"
#include "core/settings/initializer.h"
#include "core/settings/settings.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "tests/engine/assets/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace fletch {
namespace {

// Settings, preferences and the initializer hold state outside the fixture object, so they are
// reset on both sides of a test to keep one test from leaking into the next.
class CheatBootstrapTest : public ::testing::Test {
protected:
    void SetUp() override {
        Initializer::ResetForTests();
        engine::Prefs::OpenInMemory();
        Settings::SetDataDir(_dir.Path());
        _dir.Write("Core/OtherSettings.json",
                   R"({"class": "OtherSettings", "IsCoreDebugLog": false})");
        // The scene named here must match the one registered with the engine in the test.
        _dir.Write("Core/SceneSettingsManager.json",
                   R"({"class": "SceneSettingsManager", "LoadSceneAfterInitialize": "Game"})");
    }
    void TearDown() override {
        Settings::Reset();
        engine::Prefs::Close();
        Initializer::ResetForTests();
    }

    engine::testing::TempDir _dir;
};

TEST_F(CheatBootstrapTest, TheMenuComesFromItsTemplateWhenTheSettingsAndTheBuildAllowIt) {
    struct Case {
        bool cheatManager;
        bool includeInBuild;
        bool created;
    };
    const bool debug = engine::Engine::IsDebugBuild();
    // Only the third row depends on the build: with the menu on but not included in builds, it is
    // expected in a debug build alone. Inclusion without the menu setting creates nothing.
    const Case cases[] = {
        {false, false, false},
        {false, true, false},
        {true, false, debug},
        {true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("CheatManager ") + (c.cheatManager ? "on" : "off") +
                     ", IsIncludeCheatManagerInBuild " + (c.includeInBuild ? "on" : "off"));
        // The settings asset changes from row to row, so loaded settings are dropped first. The
        // initializer is reset too, or IsInitialized() could still report the previous row's
        // start-up.
        Settings::Reset();
        Settings::SetDataDir(_dir.Path());
        Initializer::ResetForTests();
        _dir.Write("Core/InitializeSettingsManager.json",
                   std::string(R"({"class": "InitializeSettingsManager", "InputController": false,
                       "TapticManager": false, "CheatManagerTemplate": "CheatManager",
                       "CheatManager": )") +
                       (c.cheatManager ? "true" : "false") +
                       R"(, "IsIncludeCheatManagerInBuild": )" +
                       (c.includeInBuild ? "true" : "false") + "}");
        engine::LogCapture log;  // the other services' complaints about missing assets
        // The engine lives for one row, so a menu made in one row is not carried into the next.
        engine::Engine e;
        // The template and the scene are registered before the Initializer is added, because
        // start-up looks both up by name. It has finished by the time AddComponent returns: the
        // assertion below follows without a frame being stepped.
        RegisterCheatTemplates(e);
        e.RegisterScene({"Game", {}});
        e.CreateObject("Initializer")->AddComponent<Initializer>();
        ASSERT_TRUE(Initializer::IsInitialized());
        CheatManager* menu = CheatManager::Instance();
        EXPECT_EQ(menu != nullptr, c.created);
        EXPECT_FALSE(log.Contains("CheatManager")) << "the template name must resolve";
        if (menu) {
            EXPECT_EQ(menu->GetSceneObject().Name(), "CheatManager");
            // The menu has to outlive the load of the "Game" scene that follows initialization.
            EXPECT_TRUE(e.SurvivesSceneLoad(menu->GetSceneObject()));
        }
    }
}

}  // namespace
}  // namespace fletch
