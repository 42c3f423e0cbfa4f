// The on-screen markers in the Game scene: the tutorial's markers over the first station's
// guards, following them on the screen, fading on real time, grouped by type and pooled; and
// the tutorial's table of which levels mark their guards.

#include "game/flow/targets_manager.h"
#include "core/pools/pool.h"
#include "core/prefs/prefs_container.h"
#include "engine/core/time.h"
#include "engine/scene/scene_camera.h"
#include "engine/ui/canvas.h"
#include "game/flow/target_shoot.h"
#include "game/flow/tutorial_controller.h"

#include "tests/game/ui/game_scene_fixture.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace fletch {
namespace {

using testing_pages::kDt;

// Drives the markers through a running Game scene and judges them from outside: by count, canvas
// position, alpha and pool state. The constructor builds the scene and steps one frame, so each
// test here begins with the first station's guards already marked. The tests then enable or
// disable markers through the manager, let frames pass, and look the results up by target and
// type. The tutorial's table at the end stands apart, with its own engine and in-memory prefs,
// since it needs no scene.
class TargetsManagerTest : public ::testing::Test, protected testing_pages::GameScene {
protected:
    TargetsManagerTest() : GameScene(0) { e.Step(kDt); }
    TargetsManager& Targets() { return *gm->GetTargetsManager(); }
    // Where the marker of `enemy` should sit: its head seen by the world camera, in the
    // markers' canvas units from the lower-left corner.
    glm::vec2 Expected(const Enemy& enemy) {
        // Screen pixels count down from the top and canvas units up from the bottom, so y is
        // flipped before the division by the scale. On a screen 960 high with a scale of 0.5, a
        // point at y 240 gives (960 - 240) / 0.5 = 1440.
        const glm::vec3 p =
            engine::SceneCamera::Main()->WorldToScreenPoint(enemy.HeadPoint().Position());
        const float scale = Targets().GetCanvas()->ScaleFactor();
        return glm::vec2(p.x, static_cast<float>(e.ScreenHeight()) - p.y) / scale;
    }
};

TEST_F(TargetsManagerTest, TheFirstLevelMarksTheGuardsOfItsStation) {
    ASSERT_EQ(gm->GetGameState(), GameState::TapToPlay);
    const auto& guards = CurrentLevel()->CurrentPresset()->Enemies();
    ASSERT_FALSE(guards.empty());
    ASSERT_EQ(Targets().Count(TargetType::Enemy), guards.size());
    for (TargetShoot* marker : Targets().Targets(TargetType::Enemy)) {
        ASSERT_NE(marker->Target(), nullptr);
        EXPECT_TRUE(marker->GetSceneObject().ActiveInHierarchy());
    }
}

TEST_F(TargetsManagerTest, AMarkerFollowsItsMovingTargetOnTheScreen) {
    Enemy* guard = CurrentLevel()->CurrentPresset()->Enemies()[0];
    TargetShoot* marker = Targets().Find(&guard->HeadPoint(), TargetType::Enemy);
    ASSERT_NE(marker, nullptr);
    e.Step(kDt);
    EXPECT_LT(glm::distance(marker->CanvasPosition(), Expected(*guard)), 0.5f);
    // Kept because the distance check alone would also pass if neither the head nor its marker had
    // moved.
    const glm::vec2 before = marker->CanvasPosition();
    guard->GetTransform().SetPosition(guard->GetTransform().Position() + glm::vec3(2.0f, 0, 0));
    e.Step(kDt);
    EXPECT_LT(glm::distance(marker->CanvasPosition(), Expected(*guard)), 0.5f);
    EXPECT_GT(marker->CanvasPosition().x - before.x, 20.0f);  // to the right, as the guard went
}

TEST_F(TargetsManagerTest, MarkersFadeOnRealTimeWhileTheGameIsSlowed) {
    Enemy* guard = CurrentLevel()->CurrentPresset()->Enemies()[0];
    // The guards' own markers get 0.4 s at normal speed to fade out and return to the pool. One
    // still fading would go back later and upset the count of out - 1.
    Targets().DisableAllTargets();
    GameScene::Run(0.4f);
    engine::Time::SetTimeScale(0.1f);
    TargetShoot* marker = Targets().EnableTarget(&guard->GetTransform(), TargetType::Enemy, {});
    ASSERT_NE(marker, nullptr);
    EXPECT_FLOAT_EQ(marker->Alpha(), 0.0f);
    // At a scale of 0.1 these 0.15 real seconds are only 0.015 s of game time.
    GameScene::Run(0.15f);
    // Half the fade in real time; on game time it would barely have begun.
    EXPECT_GT(marker->Alpha(), 0.3f);
    EXPECT_LT(marker->Alpha(), 1.0f);
    GameScene::Run(0.2f);
    EXPECT_FLOAT_EQ(marker->Alpha(), 1.0f);
    Pool* pool = Targets().GetPool();
    // Read while the marker is still out, so that it is part of the count.
    const size_t out = pool->ActiveCount();
    Targets().DisableTarget(marker, TargetType::Enemy);
    EXPECT_EQ(Targets().Count(TargetType::Enemy), 0u);  // it leaves the list at once
    GameScene::Run(0.35f);
    engine::Time::SetTimeScale(1.0f);
    EXPECT_EQ(pool->ActiveCount(), out - 1);  // and the pool after its fade
}

TEST_F(TargetsManagerTest, OneMarkerPerTargetAndTypeAndTypesClearApart) {
    Enemy* guard = CurrentLevel()->CurrentPresset()->Enemies()[0];
    const size_t enemies = Targets().Count(TargetType::Enemy);
    // Asking again for a marked enemy gives back the marker it has, found under its head point,
    // and the count stays the same.
    EXPECT_EQ(Targets().EnableEnemyTarget(guard, nullptr, true),
              Targets().Find(&guard->HeadPoint(), TargetType::Enemy));
    EXPECT_EQ(Targets().Count(TargetType::Enemy), enemies);
    // The same head point under another type gets a marker of its own, so target and type together
    // form the key.
    TargetShoot* key =
        Targets().EnableTarget(&guard->HeadPoint(), TargetType::LootKey, {0, 0.5f, 0});
    EXPECT_NE(key, Targets().Find(&guard->HeadPoint(), TargetType::Enemy));
    Targets().DisableAllTargets(TargetType::LootKey);
    EXPECT_EQ(Targets().Count(TargetType::LootKey), 0u);
    EXPECT_EQ(Targets().Count(TargetType::Enemy), enemies);
}

TEST_F(TargetsManagerTest, ADestroyedTargetsMarkerLeavesByItselfAndADeathTakesItsMarker) {
    engine::SceneObject* thing = e.CreateObject("Thing");
    TargetShoot* marker = Targets().EnableTarget(&thing->GetTransform(), TargetType::LootKey, {});
    ASSERT_NE(marker, nullptr);
    e.Destroy(thing);
    GameScene::Run(0.5f);
    // No entry may stay listed with its target gone. The marker pointer is still good for the next
    // check because the marker is pooled, not destroyed.
    EXPECT_EQ(Targets().Find(nullptr, TargetType::LootKey), nullptr);
    EXPECT_TRUE(Targets().GetPool()->IsFree(&marker->GetSceneObject()));

    Enemy* guard = CurrentLevel()->CurrentPresset()->Enemies()[0];
    TapOn("UI/TapToStart/TapArea");
    // The marker must outlast the tap, or its absence after the kill would prove nothing.
    ASSERT_NE(Targets().Find(&guard->HeadPoint(), TargetType::Enemy), nullptr);
    guard->Kill(guard->GetTransform().Position());
    // No frame runs after the kill, so the marker has to leave the list within Kill itself.
    EXPECT_EQ(Targets().Find(&guard->HeadPoint(), TargetType::Enemy), nullptr);
}

TEST(TutorialTable, MarksTheGuardsOfTheTeachingLevelsButTheSuperShotOne) {
    engine::Prefs::OpenInMemory();
    engine::Engine e;
    auto* tutorial = e.CreateObject("Tutorial")->AddComponent<TutorialController>();
    // With five tutorial levels and the super shot at index 2, levels 0, 1, 3 and 4 mark their
    // guards, 2 is left out, and 5 and 6 lie past the count.
    tutorial->_tutorialsCount = 5;
    tutorial->_superShootTutorialIndex = 2;
    const bool expected[] = {true, true, false, true, true, false, false};
    for (int level = 0; level < 7; ++level) {
        PrefsContainer::Level = level;
        EXPECT_EQ(tutorial->IsNeedEnemyTargets(), expected[level]) << "level " << level;
    }
    EXPECT_FALSE(TutorialController::IsComplete(TutorialState::FirstShootOnLevelWithCar));
    TutorialController::SetComplete(TutorialState::FirstShootOnLevelWithCar);
    EXPECT_TRUE(TutorialController::IsComplete(TutorialState::FirstShootOnLevelWithCar));
    EXPECT_EQ(TutorialController::GetKeyName(TutorialState::FirstShoot),
              "TutorialState.FirstShoot");
    engine::Prefs::Close();
}

}  // namespace
}  // namespace fletch
