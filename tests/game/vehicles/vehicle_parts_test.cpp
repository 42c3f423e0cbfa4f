// The small vehicle components: the finish car's door, the video car, the preview camera and
// the line marker.

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "game/flow/chase_level_markers.h"
#include "game/player/main_character.h"
#include "game/vehicles/car_initializer_for_video.h"
#include "game/vehicles/car_models.h"
#include "game/vehicles/finish_car.h"
#include "tests/game/vehicles/chase_scene.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <algorithm>

namespace fletch {
namespace {

using testing_chase::kDt;

TEST(FinishCar, OpensItsDoorWhenTheCharacterArrives) {
    testing_pages::GameScene g;
    engine::SceneObject* car = g.e.Instantiate(kFinishCarTemplate);
    ASSERT_NE(car, nullptr);
    auto* finish = car->GetComponent<FinishCar>();
    ASSERT_NE(finish, nullptr);
    g.e.Step(kDt);  // started: listens to the character
    EXPECT_NEAR(finish->Door()->LocalEulerAngles().x, 0.0f, 1e-3f);
    g.gm->GetMainCharacter()->OnFinishCarOpen.Invoke();
    g.Run(1.2f);
    const glm::quat open = engine::EulerToQuat(glm::vec3(-90.0f, 0.0f, 0.0f));
    // The absolute value is needed because q and -q are the same rotation. A dot product above
    // 0.999 lets the door be about 5 degrees off -90 and still pass.
    EXPECT_GT(std::abs(glm::dot(finish->Door()->LocalRotation(), open)), 0.999f);
}

TEST(CameraGamePreview, RemovesItsObject) {
    testing_pages::GameScene g;
    engine::SceneObject* preview = g.e.CreateObject("PreviewCamera");
    // The Ref is asked after the step in place of `preview`, since a raw pointer may not be used
    // once its object is gone.
    engine::Ref<engine::SceneObject> ref(preview);
    preview->AddComponent<CameraGamePreview>();
    g.e.Step(kDt);
    EXPECT_FALSE(ref.Get());
}

TEST(LineRandomPoint, DrawsPointsOnItsSegment) {
    testing_pages::GameScene g;
    engine::SceneObject* o = g.e.CreateObject("Line");
    o->GetTransform().SetPositionAndRotation({1, 0, 5},
                                             engine::EulerToQuat(glm::vec3(0.0f, 90.0f, 0.0f)));
    auto* line = o->AddComponent<LineRandomPoint>();
    // The size is the full length, centred on the object: with the centre at z = 5 and a size of
    // 4, the ends lie 2 units to either side, at 7 and 3.
    line->_size = 4.0f;
    // Local X turned 90 degrees about Y runs along -Z.
    EXPECT_LT(glm::distance(line->StartPoint(), glm::vec3(1, 0, 7)), 1e-4f);
    EXPECT_LT(glm::distance(line->EndPoint(), glm::vec3(1, 0, 3)), 1e-4f);
    // Both start beyond the opposite end of the 3 to 7 range, so the first point drawn replaces
    // both.
    float lo = 10, hi = -10;
    for (int i = 0; i < 200; ++i) {
        const glm::vec3 p = line->RandomPoint();
        EXPECT_NEAR(p.x, 1.0f, 1e-4f);
        lo = std::min(lo, p.z);
        hi = std::max(hi, p.z);
    }
    EXPECT_GE(lo, 3.0f - 1e-4f);
    EXPECT_LE(hi, 7.0f + 1e-4f);
    EXPECT_LT(lo, 3.5f) << "the whole segment is used";
    EXPECT_GT(hi, 6.5f);
}

// The scene is a base of the fixture, so each test gets a fresh chase level and uses `e`,
// PlayerCar() and the other helpers directly.
class VideoCarTest : public ::testing::Test, protected testing_chase::ChaseScene {};

TEST_F(VideoCarTest, AHandPlacedCarChasesThePlayersCarAndCountsOnTheLevel) {
    engine::SceneObject* car = e.Instantiate(EnemyCarTemplate(EnemyCarKind::Jeep));
    ASSERT_NE(car, nullptr);
    const glm::vec3 at = PlayerCar()->GetTransform().Position() + glm::vec3(3.0f, 0.0f, 12.0f);
    car->GetTransform().SetPositionAndRotation(at, engine::LookRotation(glm::vec3(0, 0, -1)));
    car->AddComponent<CarInitializerForVideo>();
    auto* bot = car->GetComponent<CarBot>();
    // 45 frames of 1/60 s are 0.75 s.
    e.Run(45, kDt);  // past the half second
    EXPECT_TRUE(bot->IsFollowPlayer);
    EXPECT_EQ(bot->GetCarFollowData().GetCarFollowType(), CarFollowType::DynamicPoint);
    EXPECT_NE(std::find(Chase()->CarsOnLevel().begin(), Chase()->CarsOnLevel().end(), bot),
              Chase()->CarsOnLevel().end());
    // Play has to be on before the shot. Killing the driver is enough for the level to count the
    // car as killed.
    StartPlay();
    ShootDriver(*bot);
    EXPECT_EQ(Chase()->KilledCars(), 1);
}

}  // namespace
}  // namespace fletch
