#pragma once
// The Game scene over the shipped data with the first chase level as the level played.

#include "core/settings/settings.h"
#include "engine/core/transform.h"
#include "engine/world/rigidbody.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_manager_settings.h"
#include "game/flow/level_with_car.h"
#include "game/flow/tutorial_controller.h"
#include "game/vehicles/car_bot.h"
#include "game/vehicles/enemy_in_car.h"
#include "game/vehicles/main_car_mover.h"
#include "tests/game/ui/game_scene_fixture.h"
#include "ui/pages/tap_to_start.h"

#include <memory>

namespace fletch::testing_chase {

using testing_pages::kDt;

class ChaseScene : public testing_pages::GameScene {
public:
    // `carTutorialDone`: the first-shot lesson of car levels is behind the player (groups of
    // one or two cars, and cars ram).
    explicit ChaseScene(bool carTutorialDone = false, const char* level = "chase_001") {
        if (carTutorialDone)
            TutorialController::SetComplete(TutorialState::FirstShootOnLevelWithCar);
        auto settings = std::make_shared<LevelManagerSettings>(
            *Settings::GetSettingsObject<LevelManagerSettings>());
        settings->IsUseDebugLevel = true;
        settings->DebugLevel = level;
        gm->GetLevelManager()->SetSettings(settings);
        gm->RestartLevel();
        e.Step(kDt);
    }

    LevelWithCar* Chase() const {
        return gm->GetLevelManager()->CurrentLevel().GetLevel<LevelWithCar>();
    }
    MainCarMover* PlayerCar() const { return Chase()->GetMainCarMover(); }
    void StartPlay() {
        gm->GetTapToStart()->PointerClick();
        ASSERT_EQ(gm->GetGameState(), GameState::Gameplay);
    }
    // Steps until a car of the current group follows the player's car (at most `seconds`).
    CarBot* WaitForFollowingCar(float seconds = 20.0f) {
        for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
            for (CarBot* car : Chase()->CarsOnLevel())
                if (car->IsLive() && car->IsFollowPlayer) return car;
            e.Step(kDt);
        }
        return nullptr;
    }
    static EnemyInCar* Driver(CarBot& car) {
        for (EnemyInCar* occupant : car.EnemiesInCar())
            if (occupant->IsDriver()) return occupant;
        return nullptr;
    }
    // The driver killed as a projectile kills him.
    static void ShootDriver(CarBot& car) {
        EnemyInCar* driver = Driver(car);
        ASSERT_NE(driver, nullptr);
        driver->Kill(driver->HeadPoint().Position());
    }
};

}  // namespace fletch::testing_chase
