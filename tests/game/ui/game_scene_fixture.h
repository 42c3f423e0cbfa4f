#pragma once
// The Game scene over the shipped data, run headless at the phone's 540 x 960, with a
// finger that presses the screen through the engine's pointer queue.

#include "core/input/input_controller.h"
#include "core/prefs/date_text.h"
#include "core/prefs/prefs_container.h"
#include "core/settings/settings.h"
#include "engine/core/clock.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "game/enemies/enemy.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_scene.h"
#include "game/flow/level.h"
#include "game/flow/level_catalogue.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_preset.h"
#include "game/flow/level_visuals.h"
#include "game/flow/level_with_car.h"
#include "game/vehicles/car_bot.h"
#include "game/vehicles/enemy_in_car.h"
#include "services/advertising/advertising_manager.h"
#include "services/analytics/analytics_manager.h"
#include "services/analytics/analytics_sink.h"
#include "services/corvane/corvane_callbacks.h"
#include "ui/pause_manager.h"
#include "ui/press_guard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string_view>

namespace fletch::testing_pages {

constexpr float kDt = 1.0f / 60;

class GameScene {
public:
    // Opens an empty store at `storedLevel`, builds the scene and runs its first frame.
    // `adsToggle`: the advertising manager starts with the cheat "Ads toggle" on, so every
    // rewarded offer pays at once (there is no ad network in this scene). The daily reward
    // counts as claimed today unless `isDailyWaiting` (from the level it shows on, its page
    // would open over the start screen).
    // `runFirstFrame` false leaves the scene as built, before its first frame.
    explicit GameScene(int storedLevel = 0, engine::EngineConfig config = {}, bool adsToggle = true,
                       bool isDailyWaiting = false, bool runFirstFrame = true)
        : e(config) {
        namespace fs = std::filesystem;
        PauseManager::ResetForTests();
        engine::Prefs::OpenInMemory();
        PrefsContainer::Level = storedLevel;
        if (!isDailyWaiting)
            PrefsContainer::LastDateClaimDailyReward = WriteDateText(engine::Clock::Now());
        AnalyticsSink::SetPath({});
        AnalyticsManager::ResetForTests();
        Settings::SetDataDir(fs::path(FLETCH_SOURCE_DIR) / "data");
        auto catalogue = std::make_shared<LevelCatalogue>(
            LevelCatalogue::Load(fs::path(FLETCH_SOURCE_DIR) / "data" / "levels"));
        RegisterDressedLevelTemplates(e, *catalogue);
        e.CreateObject("AnalyticsManager")->AddComponent<AnalyticsManager>();
        CorvaneCallbacks::ResetForTests();
        AdvertisingManager::SetStartWithAdsOff(adsToggle);
        e.CreateObject("AdvertisingManager")->AddComponent<AdvertisingManager>();
        AdvertisingManager::SetStartWithAdsOff(false);
        e.CreateObject("InputController")->AddComponent<InputController>();
        BuildGameScene(e, catalogue);
        gm = GameManager::Instance();
        ui = &engine::UiSystem::Get(e);
        if (runFirstFrame) e.Step(kDt);  // the game manager starts: Init, then RestartLevel
    }
    ~GameScene() {
        engine::Time::SetTimeScale(1.0f);  // a slow motion cut short must not reach the next test
        Settings::Reset();
        engine::Prefs::Close();
    }

    void Run(float seconds) { e.Run(static_cast<int>(seconds / kDt) + 1, kDt); }
    // A finger down on one frame and up on the next.
    void Tap(glm::vec2 pixel) {
        e.QueuePointer({engine::PointerAction::Down, pixel});
        e.Step(kDt);
        e.QueuePointer({engine::PointerAction::Up, pixel});
        e.Step(kDt);
    }
    // The centre of an element of the pages canvas, by its path; fails the test when the
    // element is missing or not shown.
    glm::vec2 CentreOf(std::string_view path) const {
        engine::SceneObject* o = ui->Find(path);
        EXPECT_NE(o, nullptr) << path;
        if (!o) return {-1, -1};
        EXPECT_TRUE(o->ActiveInHierarchy()) << path;
        return o->GetComponent<engine::RectTransform>()->ScreenCenter();
    }
    void TapOn(std::string_view path) { Tap(CentreOf(path)); }
    // A page just shown takes presses only after it has stood a moment, as a player sees it.
    void Settle() { Run(PressGuard::kSettleTime); }
    bool Shown(std::string_view path) const {
        engine::SceneObject* o = ui->Find(path);
        return o && o->ActiveInHierarchy();
    }

    Level* CurrentLevel() const { return gm->GetLevelManager()->CurrentLevel().GetLevel<Level>(); }
    // Kills every enemy of the level station by station, as projectiles would, until Win;
    // on a chase level the driver of each car that comes up.
    void PlayToWin() {
        if (auto* chase = gm->GetLevelManager()->CurrentLevel().GetLevel<LevelWithCar>()) {
            for (int i = 0; i < 60 * 240 && gm->GetGameState() == GameState::Gameplay; ++i) {
                for (CarBot* car : chase->CarsOnLevel())
                    if (car->IsLive() && car->IsFollowPlayer)
                        for (EnemyInCar* rider : car->EnemiesInCar())
                            if (rider->IsDriver() && rider->IsLive())
                                rider->Kill(rider->HeadPoint().Position());
                e.Step(kDt);
            }
            ASSERT_EQ(gm->GetGameState(), GameState::Win);
            return;
        }
        if (gm->GetLevelManager()->CurrentLevel().IsBonusLevel()) {
            // A gallery is won when its countdown runs out.
            for (int i = 0; i < 60 * 150 && gm->GetGameState() == GameState::Gameplay; ++i)
                e.Step(kDt);
            ASSERT_EQ(gm->GetGameState(), GameState::Win);
            return;
        }
        ASSERT_NE(CurrentLevel(), nullptr);
        for (int guard = 0; guard < 10 && gm->GetGameState() != GameState::Win; ++guard) {
            LevelPreset* preset = CurrentLevel()->CurrentPresset();
            ASSERT_NE(preset, nullptr);
            for (Enemy* enemy : preset->Enemies()) enemy->Kill(enemy->GetTransform().Position());
            int i = 0;
            for (; i < 600 && gm->GetGameState() == GameState::Gameplay; ++i) e.Step(kDt);
            for (; i < 1200 && gm->GetGameState() == GameState::MoveToNextPreset; ++i) e.Step(kDt);
        }
        ASSERT_EQ(gm->GetGameState(), GameState::Win);
    }

    engine::Engine e;
    GameManager* gm = nullptr;
    engine::UiSystem* ui = nullptr;
};

}  // namespace fletch::testing_pages
