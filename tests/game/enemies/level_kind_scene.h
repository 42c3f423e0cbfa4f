#pragma once
// The Game scene playing one shipped level (as the debug level), started with the tap.

#include "core/settings/settings.h"
#include "game/flow/level_manager_settings.h"
#include "ui/pages/tap_to_start.h"

#include "tests/game/ui/game_scene_fixture.h"

#include <functional>
#include <memory>
#include <string>

namespace fletch::testing_pages {

class LevelKindScene : public GameScene {
public:
    // Rebuilds the scene's level as `name` and taps to play; true when play started.
    bool PlayLevel(const std::string& name) {
        auto settings = std::make_shared<LevelManagerSettings>(
            *Settings::GetSettingsObject<LevelManagerSettings>());
        settings->IsUseDebugLevel = true;
        settings->DebugLevel = name;
        gm->GetLevelManager()->SetSettings(std::move(settings));
        gm->RestartLevel();
        e.Step(kDt);  // the navigation mesh, the first station wakes
        e.Step(kDt);
        gm->GetTapToStart()->PointerClick();
        return gm->GetGameState() == GameState::Gameplay && CurrentLevel() &&
               CurrentLevel()->CurrentPresset();
    }
    void Play(float seconds) { GameScene::Run(seconds); }
    LevelPreset& Station() const { return *CurrentLevel()->CurrentPresset(); }
    bool RunUntil(const std::function<bool()>& done, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
            if (done()) return true;
            e.Step(kDt);
        }
        return done();
    }
};

}  // namespace fletch::testing_pages
