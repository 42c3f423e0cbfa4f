// The surveillance camera on the shipped camera levels: its sweep, the alarm when its cone
// holds a body, a shot that breaks it (seen as broken by the guards), and the repair.

#include "game/enemies/surveillance_camera.h"
#include "engine/render/mesh.h"
#include "game/enemies/field_of_view.h"
#include "game/enemies/fill_timer.h"
#include "game/enemies/target_detection_helper.h"

#include "tests/game/enemies/level_kind_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace fletch {
namespace {

class SurveillanceCameraTest : public ::testing::Test, protected testing_pages::LevelKindScene {
protected:
    SurveillanceCamera* Camera() {
        const auto& cameras = Station().SurveillanceCameras();
        return cameras.empty() ? nullptr : dynamic_cast<SurveillanceCamera*>(cameras[0]);
    }
    static float LocalYaw(const SurveillanceCamera& c) {
        return engine::QuatToEuler(c.Rotator()->LocalRotation()).y;
    }
    static size_t Count(const std::vector<std::string>& sounds, const std::string& key) {
        return static_cast<size_t>(std::count(sounds.begin(), sounds.end(), key));
    }
};

float YawDelta(float a, float b) {
    float d = std::fmod(a - b + 540.0f, 360.0f) - 180.0f;
    return std::abs(d);
}

TEST_F(SurveillanceCameraTest, SweepsAcrossItsAngleCentredOnTheAuthoredYaw) {
    ASSERT_TRUE(PlayLevel("level_camera"));
    SurveillanceCamera* camera = Camera();
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->IsEnabledAi());
    const float start = camera->StartLocalRotation().y;
    EXPECT_NEAR(YawDelta(start, -camera->_rotationAngle * 0.5f), 0.0f, 0.5f);
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 8 / testing_pages::kDt; ++i) {
        e.Step(testing_pages::kDt);
        float d = LocalYaw(*camera) - start;
        d = std::fmod(d + 540.0f, 360.0f) - 180.0f;
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    EXPECT_NEAR(lo, 0.0f, 1.0f);
    EXPECT_NEAR(hi, camera->_rotationAngle, 1.0f);
    // The cone is drawn on the floor as it turns.
    ASSERT_NE(camera->GetFieldOfView()->ViewMesh(), nullptr);
    EXPECT_GT(camera->GetFieldOfView()->ViewMesh()->Vertices().size(), 3u);
}

TEST_F(SurveillanceCameraTest, ABodyInItsSweepRaisesTheAlarmOnTheStationsGuards) {
    ASSERT_TRUE(PlayLevel("level_camera"));
    SurveillanceCamera* camera = Camera();
    ASSERT_NE(camera, nullptr);
    Enemy* shot = Station().Enemies()[0];
    Enemy* other = Station().Enemies()[1];
    shot->Kill(shot->GetTransform().Position());
    ASSERT_TRUE(RunUntil([&] { return camera->IsAlert(); }, 9.0f));
    EXPECT_EQ(Count(camera->PlayedSounds(), "Core.SoundGameplay.CameraAlarm"), 1u);
    EXPECT_TRUE(other->IsAlert());
    Play(0.4f);  // the cone's red fade
    EXPECT_FLOAT_EQ(camera->GetFieldOfView()->DrawnColor().r, 1.0f);
    EXPECT_FLOAT_EQ(camera->GetFieldOfView()->DrawnColor().g, 0.0f);
}

TEST_F(SurveillanceCameraTest, AShotBreaksItForItsRepairTimeAndGuardsSeeItBroken) {
    ASSERT_TRUE(PlayLevel("level_camera"));
    SurveillanceCamera* camera = Camera();
    ASSERT_NE(camera, nullptr);
    Play(1.0f);  // mid-sweep
    const float yawAtHit = LocalYaw(*camera);
    camera->Interact(camera->GetTransform().Position());
    EXPECT_FALSE(camera->IsWorking());
    EXPECT_TRUE(camera->GetFillTimer()->IsShown());
    EXPECT_EQ(Count(camera->PlayedSounds(), "Core.SoundGameplay.OffCamera"), 1u);

    // A guard's cone holding the broken head is a reason for alarm, a seen body.
    std::vector<engine::Transform*> seen{camera->RotatorVisual()};
    bool alarmed = false, body = false;
    TargetDetectionHelper::DetectionHelp(seen, CurrentLevel(),
                                         [&](const glm::vec3&, bool isSeeBody, bool) {
                                             alarmed = true;
                                             body = isSeeBody;
                                         });
    EXPECT_TRUE(alarmed);
    EXPECT_TRUE(body);

    // A second shot only clanks and does not restart the repair.
    Play(camera->_delayForRepair - 1.0f);
    EXPECT_NEAR(LocalYaw(*camera), yawAtHit, 0.5f);  // the sweep is paused, not reset
    camera->Hit();
    EXPECT_EQ(Count(camera->PlayedSounds(), "Core.SoundGameplay.HitGround"), 1u);
    Play(1.2f);
    EXPECT_TRUE(camera->IsWorking());
    EXPECT_FALSE(camera->GetFillTimer()->IsShown());
    Play(0.5f);
    EXPECT_GT(std::abs(LocalYaw(*camera) - yawAtHit), 0.5f);  // sweeping on from there

    alarmed = false;
    TargetDetectionHelper::DetectionHelp(seen, CurrentLevel(),
                                         [&](const glm::vec3&, bool, bool) { alarmed = true; });
    EXPECT_FALSE(alarmed);
}

TEST_F(SurveillanceCameraTest, ABrokenCameraSeesNothing) {
    ASSERT_TRUE(PlayLevel("level_camera"));
    SurveillanceCamera* camera = Camera();
    ASSERT_NE(camera, nullptr);
    camera->Hit();
    Enemy* shot = Station().Enemies()[0];
    shot->Kill(shot->GetTransform().Position());
    Play(camera->_delayForRepair - 0.5f);
    EXPECT_FALSE(camera->IsAlert());
    EXPECT_FALSE(Station().Enemies()[1]->IsAlert());
}

// A broken camera with its repair countdown running used to read the countdown after it
// was freed when the level went (the sanitizer build catches the use after free).
TEST_F(SurveillanceCameraTest, LevelGoesWhileTheRepairCountdownRuns) {
    ASSERT_TRUE(PlayLevel("level_camera"));
    SurveillanceCamera* camera = Camera();
    ASSERT_NE(camera, nullptr);
    camera->Interact(camera->GetTransform().Position());
    ASSERT_TRUE(camera->GetFillTimer()->IsRunning());
    e.Destroy(&CurrentLevel()->GetSceneObject());
    Play(0.5f);
}

}  // namespace
}  // namespace fletch
