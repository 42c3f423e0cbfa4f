// A level's hint: hidden until the first tap, shown with a fade, hidden again when the
// character leaves the first station.

#include "game/flow/tutorial_controller.h"

#include "tests/game/enemies/level_kind_scene.h"

#include <gtest/gtest.h>

namespace fletch {
namespace {

class TutorialTextTest : public ::testing::Test, protected testing_pages::LevelKindScene {};

TEST_F(TutorialTextTest, TheHintShowsFromTheFirstTapUntilTheFirstStationIsLeft) {
    auto settings = std::make_shared<LevelManagerSettings>(
        *Settings::GetSettingsObject<LevelManagerSettings>());
    settings->IsUseDebugLevel = true;
    settings->DebugLevel = "level_armor";
    gm->GetLevelManager()->SetSettings(settings);
    gm->RestartLevel();
    e.Step(testing_pages::kDt);
    e.Step(testing_pages::kDt);
    TutorialText* hint = CurrentLevel()->GetSceneObject().GetComponentInChildren<TutorialText>();
    ASSERT_NE(hint, nullptr);
    EXPECT_FLOAT_EQ(hint->Alpha(), 0.0f);
    gm->GetTapToStart()->PointerClick();
    ASSERT_EQ(gm->GetGameState(), GameState::Gameplay);
    Play(0.1f);
    EXPECT_GT(hint->Alpha(), 0.0f);
    EXPECT_LT(hint->Alpha(), 1.0f);  // a fade, not a jump
    Play(0.3f);
    EXPECT_FLOAT_EQ(hint->Alpha(), 1.0f);
    for (Enemy* enemy : Station().Enemies()) enemy->Kill(enemy->GetTransform().Position());
    ASSERT_TRUE(RunUntil([&] { return gm->GetGameState() == GameState::MoveToNextPreset; }, 5.0f));
    Play(0.4f);
    EXPECT_FLOAT_EQ(hint->Alpha(), 0.0f);
}

}  // namespace
}  // namespace fletch
