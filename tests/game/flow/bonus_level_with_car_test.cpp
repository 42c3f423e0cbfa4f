// The bonus level over car lanes, on the shipped bonus_cars_001: weighted car choice, cars
// that arrive or die sink and are destroyed, and a long level leaves nothing behind.

#include "game/flow/bonus_level_with_car.h"
#include "core/settings/settings.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_manager_settings.h"
#include "game/player/main_character.h"
#include "game/vehicles/car_bot.h"
#include "game/vehicles/car_models.h"
#include "tests/game/ui/game_scene_fixture.h"
#include "ui/pages/tap_to_start.h"

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace fletch {
namespace {

using testing_pages::kDt;

class CarGalleryScene : public testing_pages::GameScene {
public:
    CarGalleryScene() {
        auto settings = std::make_shared<LevelManagerSettings>(
            *Settings::GetSettingsObject<LevelManagerSettings>());
        settings->IsUseDebugLevel = true;
        settings->DebugLevel = "bonus_cars_001";
        gm->GetLevelManager()->SetSettings(settings);
        gm->RestartLevel();
        e.Step(kDt);
    }
    BonusLevelWithCar* Level() const {
        return gm->GetLevelManager()->CurrentLevel().GetLevel<BonusLevelWithCar>();
    }
    void StartPlay() {
        gm->GetTapToStart()->PointerClick();
        ASSERT_EQ(gm->GetGameState(), GameState::Gameplay);
    }
    size_t CarObjects() const {
        std::vector<CarBot*> cars;
        Level()->GetSceneObject().GetComponentsInChildren(cars, true);
        return cars.size();
    }
};

TEST(BonusLevelWithCar, BuildsWithFilledLanesAndLooksAtTheRoad) {
    CarGalleryScene s;
    BonusLevelWithCar* level = s.Level();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GetLevelType(), LevelType::BonusWithCar);
    // Lane 0 is filled from its spawn point (a car every 0.15-0.3 of the way up to 0.8),
    // lane 1 from 0.2 on.
    EXPECT_GE(level->CarsOnLevel().size(), 3u);
    EXPECT_LE(level->CarsOnLevel().size(), 10u);
    const engine::Transform& character = s.gm->GetMainCharacter()->GetTransform();
    EXPECT_LT(glm::distance(character.Position(), level->StartLevelPoint()->Position()), 1e-3f);
    const glm::vec3 to = glm::normalize(level->LookPoint()->Position() - character.Position());
    EXPECT_GT(glm::dot(character.Forward(), to), 0.999f);
}

// Groups weighted 3 and 1 (Jeep or Buggy; Pickup or BalloonJeep): the first group has
// (3 - 0.01) / (4 - 0.01) of the draws, and within a group each car half of them.
TEST(BonusLevelWithCar, CarsAreChosenByGroupWeightThenUniformlyAndRepeatWithTheSeed) {
    CarGalleryScene s;
    constexpr int kDraws = 8000;
    const auto draw = [&s](uint64_t seed) {
        engine::Random::InitState(seed);
        std::map<std::string, int> counts;
        std::vector<std::string> first;
        for (int i = 0; i < kDraws; ++i) {
            const std::string car = s.Level()->ChooseCar();
            ++counts[car];
            if (first.size() < 20) first.push_back(car);
        }
        return std::pair{counts, first};
    };
    const auto [counts, first] = draw(7);
    const double firstGroup = counts.at(EnemyCarTemplate(EnemyCarKind::Jeep)) +
                              counts.at(EnemyCarTemplate(EnemyCarKind::Buggy));
    EXPECT_NEAR(firstGroup / kDraws, 2.99 / 3.99, 0.02);
    EXPECT_NEAR(static_cast<double>(counts.at(EnemyCarTemplate(EnemyCarKind::Jeep))) / firstGroup,
                0.5, 0.03);
    EXPECT_NEAR(static_cast<double>(counts.at(EnemyCarTemplate(EnemyCarKind::Pickup))) /
                    (kDraws - firstGroup),
                0.5, 0.05);
    EXPECT_EQ(draw(7).second, first);
    EXPECT_NE(draw(8).second, first);
}

TEST(BonusLevelWithCar, KilledCarLeavesTheTargetsAtOnceAndIsGoneAfterItsSink) {
    CarGalleryScene s;
    s.StartPlay();
    s.Run(0.6f);
    ASSERT_FALSE(s.Level()->CarsOnLevel().empty());
    CarBot* car = s.Level()->CarsOnLevel().front();
    engine::Ref<CarBot> ref(car);
    car->Kill(true);
    for (CarBot* c : s.Level()->CarsOnLevel()) EXPECT_NE(c, car);
    s.Run(3.5f);
    ASSERT_TRUE(ref.Get());
    EXPECT_LT(ref->GetTransform().Position().y, -0.05f);  // sinking
    s.Run(2.0f);
    EXPECT_FALSE(ref.Get());
}

TEST(BonusLevelWithCar, CountdownWinsOnlyDuringGameplay) {
    {
        CarGalleryScene s;
        s.StartPlay();
        s.Run(30.2f);
        EXPECT_EQ(s.gm->GetGameState(), GameState::Win);
    }
    {
        CarGalleryScene s;
        s.StartPlay();
        s.Run(5.0f);
        s.gm->SetGameState(GameState::Lose);
        s.Run(30.0f);
        EXPECT_EQ(s.gm->GetGameState(), GameState::Lose);
    }
}

// Cars keep coming for as long as the level lasts, and every one of them goes again: the
// cars in the scene stay few however many were made.
TEST(BonusLevelWithCar, NothingLeaksOverALongLevel) {
    CarGalleryScene s;
    s.Level()->_levelDuration = 1000.0f;
    s.StartPlay();
    size_t most = 0;
    for (int second = 0; second < 180; ++second) {
        // Now and then a driver is shot; the other cars drive through.
        if (second % 4 == 0 && !s.Level()->CarsOnLevel().empty())
            s.Level()->CarsOnLevel().front()->Kill(true);
        s.Run(1.0f);
        most = std::max(most, s.CarObjects());
    }
    EXPECT_GT(s.Level()->SpawnedCars(), 80);
    EXPECT_LT(most, 25u);
    EXPECT_GT(s.Level()->RemovedCars(), s.Level()->SpawnedCars() - 25);
    EXPECT_EQ(static_cast<size_t>(s.Level()->SpawnedCars() - s.Level()->RemovedCars()),
              s.CarObjects());
}

}  // namespace
}  // namespace fletch
