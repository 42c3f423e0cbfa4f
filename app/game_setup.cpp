#include "app/game_setup.h"

#include "core/cheat/cheat_manager.h"
#include "core/settings/initializer.h"
#include "core/settings/settings.h"
#include "engine/animation/animation_library.h"
#include "engine/assets/data_error.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/debugui/debug_ui.h"
#include "game/flow/game_data_validator.h"
#include "game/flow/game_scene.h"
#include "game/flow/level_catalogue.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_manager_settings.h"
#include "game/flow/level_visuals.h"
#include "game/player/skin_models.h"
#include "services/advertising/advertising_manager.h"
#include "services/analytics/analytics_manager.h"
#include "services/connectivity/network_connection.h"
#include "services/corvane/corvane_launcher.h"
#include "services/corvane/corvane_settings.h"
#include "ui/pause_manager.h"

#include <exception>
#include <filesystem>
#include <future>
#include <memory>

namespace fletch {
namespace {
std::shared_ptr<const LevelCatalogue> g_catalogue;
std::string g_debugLevel;

// The Game scene's level manager plays the debug level: the settings of data/Core with the
// debug switch on.
void UseDebugLevel(engine::Engine& e) {
    if (g_debugLevel.empty()) return;
    LevelManager* manager = e.FindObjectOfType<LevelManager>();
    const LevelManagerSettings* fromData = Settings::GetSettingsObject<LevelManagerSettings>();
    if (!manager || !fromData) {
        engine::Log::Error("fletch: no level manager; --level \"{}\" is not played", g_debugLevel);
        return;
    }
    engine::Log::Info("fletch: playing only the level \"{}\"", g_debugLevel);
    auto settings = std::make_shared<LevelManagerSettings>(*fromData);
    settings->IsUseDebugLevel = true;
    settings->DebugLevel = g_debugLevel;
    manager->SetSettings(std::move(settings));
}
}  // namespace

bool SetDebugLevel(const std::string& name) {
    if (!name.empty() && (!g_catalogue || !g_catalogue->Find(name))) return false;
    g_debugLevel = name;
    return true;
}

const LevelCatalogue* LoadedCatalogue() {
    return g_catalogue.get();
}

std::vector<std::string> LoadGameData() {
    RegisterServicesSettings();
    const std::filesystem::path dataDir = Settings::CoreDir().parent_path();
    // The animation clips do not depend on the rest: they are read beside the validator.
    auto clips = std::async(std::launch::async, [dir = dataDir / "animation"] {
        engine::AnimationLibrary::Shared().LoadFolder(dir);
    });
    // The validator reads every level file and, through Settings::LoadAll(), checks every
    // settings file and fills the settings cache; the game plays the levels it read.
    auto levels = std::make_shared<LevelCatalogue>();
    std::vector<std::string> faults = ValidateGameData(dataDir, levels.get());
    try {
        clips.get();
    } catch (const std::exception& e) {
        if (faults.empty()) faults.emplace_back(e.what());
    }
    if (faults.empty()) g_catalogue = std::move(levels);
    return faults;
}

void SetUpGame(engine::Engine& engine) {
    // The consent page holds the game with a pause key of its own.
    CorvaneLauncher::SetPauseGame([](bool on) { PauseManager::SetPause(on, "CONSENT"); });
    RegisterAnalyticsTemplates(engine);
    RegisterAdvertisingTemplates(engine);
    RegisterCorvaneTemplates(engine);
    RegisterNetworkConnectionTemplate(engine);
    RegisterCheatTemplates(engine);
    // Before the start-up's PoolsManager builds the "FX_SuperShoot" pools.
    skin_models::RegisterSuperShootTemplates(engine);
    // The debug overlay sees the pointer before the game's interface does.
    engine::DebugUi::Get(engine);
    if (g_catalogue) RegisterDressedLevelTemplates(engine, *g_catalogue);
    engine.RegisterScene({"Init", {[](engine::Engine& e) {
                              // The launcher first: it holds analytics back until consent.
                              e.Instantiate("CorvaneLauncher");
                              e.Instantiate("AdvertisingManager");
                              e.CreateObject("Initializer")->AddComponent<Initializer>();
                          }}});
    engine.RegisterScene({"Game", {[](engine::Engine& e) {
                              BuildGameScene(e, g_catalogue);
                              UseDebugLevel(e);
                          }}});
    engine.LoadScene("Init");
}

}  // namespace fletch
