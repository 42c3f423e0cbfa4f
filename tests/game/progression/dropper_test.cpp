// Experience coins in the whole Game scene: what a kill's coins add to the level's total,
// the sweep on a win, the landing height with and without a floor, the spin and the flight
// into a moving car.

#include "../ui/game_scene_fixture.h"

#include "core/pools/pool.h"
#include "engine/ui/graphic.h"
#include "engine/world/collider.h"
#include "game/player/main_character.h"
#include "game/progression/money.h"
#include "game/progression/progression.h"
#include "ui/pages/gameplay_page.h"
#include "ui/pages/pages.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace fletch {
namespace {

using testing_pages::GameScene;
using testing_pages::kDt;

struct CoinScene : GameScene {
    Dropper* dropper = gm->GetXpDropper();
    Pool* pool = dropper ? dropper->CoinPool() : nullptr;
    MainCharacter* mc = gm->GetMainCharacter();
    glm::vec3 Near() const { return mc->GetTransform().Position() + glm::vec3(0.0f, 0.0f, -3.0f); }
};

TEST(Dropper, AKillOfRankZeroDropsThreeCoinsThatAddExactlyThirtyWhenTheyArrive) {
    CoinScene g;
    ASSERT_NE(g.pool, nullptr);
    const int coins = g.gm->GetRankController()->GetEnemyRankData(0).DropXpCount;
    ASSERT_EQ(coins, 3);
    const int before = g.mc->XpForLevel();
    const int dropped = g.dropper->DroppedCount();
    g.dropper->DropXpFromEnemy(g.Near(), coins);
    EXPECT_EQ(g.pool->ActiveCount(), 3u);
    EXPECT_EQ(g.dropper->DroppedCount(), dropped + 3);
    // They hop and rest first (0.7 s + 0.5 s): nothing is credited yet.
    g.Run(1.0f);
    EXPECT_EQ(g.mc->XpForLevel(), before);
    EXPECT_EQ(g.pool->ActiveCount(), 3u);
    // Then they home onto the character and each one that arrives adds 10.
    g.Run(2.0f);
    EXPECT_EQ(g.pool->ActiveCount(), 0u);
    EXPECT_EQ(g.mc->XpForLevel(), before + 30);
    EXPECT_EQ(g.gm->GetGameplayPage()->Xp(), before + 30);  // the counter follows
    EXPECT_EQ(g.gm->GetGameState(), GameState::TapToPlay);  // no sweep did it
}

TEST(Dropper, WinningWithCoinsInTheAirCreditsThemBeforeTheWinPageReadsTheTotal) {
    CoinScene g;
    g.Tap(g.CentreOf("UI/TapToStart/TapArea"));
    ASSERT_EQ(g.gm->GetGameState(), GameState::Gameplay);
    const int before = g.mc->XpForLevel();
    g.dropper->DropFromObstacle(g.Near(), 4);
    g.e.Step(kDt);
    ASSERT_EQ(g.pool->ActiveCount(), 4u);
    g.gm->SetGameState(GameState::Win);
    EXPECT_EQ(g.pool->ActiveCount(), 0u);
    EXPECT_EQ(g.gm->GetWinPage()->XpForLevel(), before + 40);
    EXPECT_EQ(g.gm->GetWinPage()->_xpForLevel->text, "+" + std::to_string(before + 40));
}

TEST(Dropper, AGroundCoinLandsHalfAMetreOverTheFloorOrKeepsItsHeightOverAGap) {
    CoinScene g;
    // A floor slab of our own far from the level, its top at y = 1.
    engine::SceneObject* slab = g.e.CreateObject("Slab");
    slab->GetTransform().SetPosition({200.0f, 0.5f, 200.0f});
    slab->AddComponent<engine::BoxCollider>()->SetSize({6.0f, 1.0f, 6.0f});
    g.e.Step(kDt);
    struct Case {
        const char* name;
        glm::vec3 end;
        float landedY;
    };
    const Case cases[] = {
        {"over the slab", {200.0f, 4.0f, 200.0f}, 1.5f},
        {"over a gap", {-200.0f, 4.0f, -200.0f}, 4.0f},
        {"over a gap, low", {-200.0f, -2.0f, -200.0f}, -2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Money* coin = g.pool->Get<Money>([&](Money* m) { m->GetTransform().SetPosition(c.end); });
        ASSERT_NE(coin, nullptr);
        coin->Init();
        coin->Drop(c.end);
        g.Run(0.9f);  // after the 0.7 s hop, during the rest
        const glm::vec3 p = coin->GetTransform().Position();
        EXPECT_NEAR(p.x, c.end.x, 1e-3f);
        EXPECT_NEAR(p.z, c.end.z, 1e-3f);
        EXPECT_NEAR(p.y, c.landedY, 1e-3f);
        EXPECT_FALSE(coin->IsMoveToCollect());
        g.dropper->ReturnAll();
    }
}

TEST(Dropper, TheCoinSpinsHalfATurnASecondAndIsResetWhenSweptUp) {
    CoinScene g;
    g.dropper->DropXpFromEnemy({-200.0f, 3.0f, -200.0f}, 1);
    ASSERT_EQ(g.pool->ActiveItems().size(), 1u);
    Money* coin = g.pool->ActiveItems().front()->GetComponent<Money>();
    ASSERT_NE(coin, nullptr);
    ASSERT_NE(coin->_visual, nullptr);
    const int steps = 30;  // 0.5 s
    for (int i = 0; i < steps; ++i) g.e.Step(kDt);
    const glm::quat q = coin->_visual->LocalRotation();
    const glm::quat expected = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    EXPECT_NEAR(std::abs(glm::dot(q, expected)), 1.0f, 1e-3f);

    const int before = g.mc->XpForLevel();
    g.dropper->ReturnAll();
    EXPECT_EQ(g.mc->XpForLevel(), before + 10);
    EXPECT_NEAR(std::abs(glm::dot(coin->_visual->LocalRotation(), glm::quat(1, 0, 0, 0))), 1.0f,
                1e-5f);
    EXPECT_FALSE(coin->IsMoveToCollect());
    // A second sweep finds nothing out and credits nothing.
    g.dropper->ReturnAll();
    EXPECT_EQ(g.mc->XpForLevel(), before + 10);
}

TEST(Dropper, VehicleCoinsFollowTheMovingCarAndCreditWhenTheyReachIt) {
    CoinScene g;
    engine::SceneObject* car = g.e.CreateObject("Car");
    car->GetTransform().SetPosition({50.0f, 1.0f, 50.0f});
    const int before = g.mc->XpForLevel();
    g.dropper->DynamicDrop({45.0f, 1.0f, 50.0f}, car->GetTransform(), 2);
    ASSERT_EQ(g.pool->ActiveCount(), 2u);
    for (engine::SceneObject* coin : g.pool->ActiveItems()) {
        EXPECT_EQ(coin->GetTransform().Parent(), &car->GetTransform());
        EXPECT_GE(coin->GetComponent<Money>()->MovementSpeed(), Money::kMinMovementSpeed);
        EXPECT_LE(coin->GetComponent<Money>()->MovementSpeed(), Money::kMaxMovementSpeed);
    }
    // The car drives on; the flights (at most (2 + 5) m x 0.04 s) end inside it.
    for (int i = 0; i < 30; ++i) {
        car->GetTransform().SetPosition(car->GetTransform().Position() + glm::vec3(0, 0, 0.2f));
        g.e.Step(kDt);
    }
    EXPECT_EQ(g.pool->ActiveCount(), 0u);
    EXPECT_EQ(g.mc->XpForLevel(), before + 20);
}

TEST(Dropper, CoinsLandOnTheRingAroundTheCentre) {
    CoinScene g;
    const glm::vec3 centre{3.0f, 2.0f, -4.0f};
    for (float radius : {0.0f, 1.0f, 2.5f}) {
        SCOPED_TRACE(radius);
        for (int i = 0; i < 50; ++i) {
            const glm::vec3 p = Dropper::RandomPointOnCircleEdge(radius, centre);
            EXPECT_FLOAT_EQ(p.y, centre.y);
            EXPECT_NEAR(glm::length(glm::vec2(p.x - centre.x, p.z - centre.z)), radius, 1e-4f);
        }
    }
}

}  // namespace
}  // namespace fletch
