#pragma once
// How the whole-game benchmarks bring the shipped game up to its start screen and into play,
// as a player would: the consent answered ahead (as scripts do), the game's own start-up, the
// start screen's tap through the pointer queue.

#include "app/game_setup.h"
#include "engine/core/engine.h"
#include "game/flow/game_manager.h"
#include "ui/pages/daily_reward_page.h"
#include "ui/pages/tap_to_start.h"
#include "services/corvane/corvane_launcher.h"

#include <glm/vec2.hpp>

namespace bench {

constexpr float kFrame = 1.0f / 60.0f;  // seconds per frame, as the headless game runs

// The Init scene, then Game, up to the start screen (at most 600 frames), then 30 frames for
// the level's navigation mesh and first station. From the level the daily reward starts, its
// page opens over the start screen by itself: closed, as a player would, so that the tap
// reaches the start area.
inline void StartToTapToPlay(engine::Engine& e) {
    fletch::CorvaneLauncher::SetConsentAhead(fletch::ConsentValue::accepted);
    fletch::SetUpGame(e);
    for (int f = 0; f < 600; ++f) {
        e.Step(kFrame);
        if (fletch::GameManager* gm = fletch::GameManager::Instance();
            gm && gm->GetGameState() == fletch::GameState::TapToPlay)
            break;
    }
    e.Run(30, kFrame);
    fletch::GameManager* gm = fletch::GameManager::Instance();
    fletch::DailyRewardPage* daily = gm ? gm->GetDailyRewardPage() : nullptr;
    if (daily && daily->GetSceneObject().ActiveInHierarchy()) {
        daily->GetSceneObject().SetActive(false);
        if (fletch::TapToStart* start = gm->GetTapToStart())
            start->GetSceneObject().SetActive(true);
        e.Run(5, kFrame);
    }
}

// The start screen's tap, low on the screen where the tap area is.
inline void TapStartScreen(engine::Engine& e) {
    const glm::vec2 centre(e.ScreenWidth() * 0.5f, e.ScreenHeight() * 0.7f);
    e.QueuePointer({engine::PointerAction::Down, centre});
    e.Step(kFrame);
    e.QueuePointer({engine::PointerAction::Up, centre});
}

}  // namespace bench
