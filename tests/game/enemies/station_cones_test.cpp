// In the shipped levels only the guards of the station the player stands at show their cone
// of view: a guard of a later station cannot be hit yet, and the screen tells him apart.

#include "../ui/game_scene_fixture.h"

#include "game/enemies/field_of_view.h"

namespace fletch {
namespace {

using testing_pages::GameScene;

// The cones shown, per station of the current level.
std::vector<std::vector<bool>> ConesShown(GameScene& g) {
    std::vector<std::vector<bool>> out;
    for (LevelPreset* station : g.CurrentLevel()->LevelPresets()) {
        std::vector<bool> row;
        for (Enemy* enemy : station->Enemies()) {
            FieldOfView* cone = enemy->GetFieldOfView();
            row.push_back(cone && cone->IsConeShown());
        }
        out.push_back(row);
    }
    return out;
}

TEST(StationCones, OnlyTheCurrentStationsGuardsShowTheirCones) {
    GameScene g(1);  // level_002: one guard, then two at the next station, then the exit
    g.Run(0.1f);
    using Rows = std::vector<std::vector<bool>>;
    EXPECT_EQ(ConesShown(g), (Rows{{true}, {false, false}, {}})) << "on the start screen";
    g.Tap(g.CentreOf("UI/TapToStart/TapArea"));
    g.Run(0.1f);
    EXPECT_EQ(ConesShown(g), (Rows{{true}, {false, false}, {}}));

    // The first guard falls; on the way and at the next station its two guards show theirs.
    Enemy* first = g.CurrentLevel()->LevelPresets()[0]->Enemies()[0];
    first->Kill(first->GetTransform().Position());
    for (int i = 0; i < 1200 && g.gm->GetGameState() != GameState::MoveToNextPreset; ++i)
        g.e.Step(testing_pages::kDt);
    for (int i = 0; i < 1200 && g.gm->GetGameState() == GameState::MoveToNextPreset; ++i)
        g.e.Step(testing_pages::kDt);
    ASSERT_EQ(g.gm->GetGameState(), GameState::Gameplay);
    g.Run(0.1f);
    EXPECT_EQ(ConesShown(g), (Rows{{false}, {true, true}, {}}));
}

}  // namespace
}  // namespace fletch
