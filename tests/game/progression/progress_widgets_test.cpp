// The chapter strip and the rank bar on a bare canvas: layout from pools, fills, the
// chapter change and the new-rank animation.

#include "core/pools/pool.h"
#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "game/flow/level_manager.h"
#include "ui/pages/start_screen_widgets.h"
#include "ui/ui_style.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fletch {
namespace {

// Drives the chapter strip and the rank bar directly, with no game scene around them. The fixture
// builds an engine, a canvas and both widgets; a test then calls a widget's setters, lets frames
// pass with Run or Step, and reads back child order, fill, scale, colour and alpha. Values set at
// once are checked straight after the call, while animated ones are sampled at chosen moments, so
// those checks depend on the widgets' timings.
constexpr float kDt = 1.0f / 60;

// Makes one more fill than levels, since a position runs from 0 to the level count: Group(4) gives
// 0, 0.25, 0.5, 0.75 and 1. Names and guids depend only on the index, so two groups of the same
// size are equal by value.
LevelGroupsData Group(int levels) {
    LevelGroupsData g;
    for (int i = 0; i < levels; ++i) {
        g.Levels.push_back({"level_" + std::to_string(i), "guid-" + std::to_string(i)});
    }
    for (int i = 0; i <= levels; ++i) {
        g.FillsByIndex.push_back(static_cast<float>(i) / static_cast<float>(levels));
    }
    return g;
}

class WidgetsTest : public ::testing::Test {
protected:
    // Adding 0.5 before the cast rounds to the nearest whole frame, so a quotient a hair under 21
    // still gives 21: 0.35 s is 21 steps, 0.32 s is 19.
    void Run(float seconds) { e.Run(static_cast<int>(seconds / kDt + 0.5f), kDt); }
    // The kinds of the strip's shown elements in row order ("LevelTile", ...).
    std::vector<std::string> Row() const {
        std::vector<std::string> kinds;
        engine::Transform* row = strip->_progressionParent;
        for (size_t i = 0; i < row->ChildCount(); ++i) {
            engine::SceneObject& o = row->GetChild(i)->GetSceneObject();
            if (!o.ActiveSelf()) continue;
            const std::string& n = o.Name();  // "Pooled_{template}_{n}"
            // Seven characters skip "Pooled_", and the search from the end drops only the counter:
            // in "Pooled_LevelTile_3" the last underscore is at 16, leaving 9 characters,
            // "LevelTile". An active child with a name shorter than seven characters would make
            // substr throw.
            kinds.push_back(n.substr(7, n.rfind('_') - 7));
        }
        return kinds;
    }

    // Members are built in this order and each needs the ones above it: the canvas needs the
    // engine, and both widgets need the canvas. Keep the engine first.
    engine::Engine e;
    engine::UiSystem& ui = engine::UiSystem::Get(e);
    engine::Transform& canvas = ui_style::CreatePagesCanvas(e)->GetTransform();
    LevelProgression* strip = LevelProgression::Create(canvas, 200.0f);
    RankProgressMenu* bar = RankProgressMenu::Create(canvas, 400.0f);
};

TEST_F(WidgetsTest, TheStripReadsTileIconConnectorPerLevelOfTheChapter) {
    using V = std::vector<std::string>;
    const V one{"LevelTile", "LevelIcon"};
    const V three{"LevelTile", "LevelIcon",      "LevelConnector", "LevelTile",
                  "LevelIcon", "LevelConnector", "LevelTile",      "LevelIcon"};
    e.Step(kDt);  // the pools make their first elements, all tiles before all icons
    strip->SetNewGroup(Group(3));
    EXPECT_EQ(Row(), three);
    strip->SetNewGroup(Group(1));  // everything of the last chapter goes back first
    EXPECT_EQ(Row(), one);
    strip->SetNewGroup(Group(0));
    EXPECT_EQ(Row(), V{});
    // These elements have been through the pools already, so the row order has to come from the
    // layout itself and not from the order in which elements were made.
    strip->SetNewGroup(Group(3));
    EXPECT_EQ(Row(), three);

    // Left to right on screen in that order.
    e.Step(kDt);
    // Starts far left of the screen so the first element passes. The comparison is strict, so
    // elements stacked at one x, as without a layout pass, fail too.
    float lastX = -1e9f;
    engine::Transform* row = strip->_progressionParent;
    for (size_t i = 0; i < row->ChildCount(); ++i) {
        engine::SceneObject& o = row->GetChild(i)->GetSceneObject();
        if (!o.ActiveSelf()) continue;
        const float x = o.GetComponent<engine::RectTransform>()->ScreenCenter().x;
        EXPECT_GT(x, lastX) << o.Name();
        lastX = x;
    }
}

TEST_F(WidgetsTest, SeveralBackgroundPoolsEachGiveOneElementPerLevelInTheirOrder) {
    Pool* ring = strip->_progressionParent->GetSceneObject().AddComponent<Pool>();
    ring->Setup(
        {"LevelRing", [](engine::SceneObject& o) { o.AddComponent<engine::RectTransform>(); }}, 0);
    // Appended after the tile pool, so each ring comes between its tile and icon. Two levels give
    // three elements each plus one connector between them, seven in all.
    strip->_poolBackgrounds.push_back(ring);
    strip->SetNewGroup(Group(2));
    EXPECT_EQ(Row(),
              (std::vector<std::string>{"LevelTile", "LevelRing", "LevelIcon", "LevelConnector",
                                        "LevelTile", "LevelRing", "LevelIcon"}));
}

// A position is a group and an index into its fills, so {&a, 2} shows 0.5. Whether the chapter
// counts as new is decided by the group's content, not its address.
TEST_F(WidgetsTest, ResetLaysOutOnlyANewChapterAndSetsTheFillOfThePosition) {
    const LevelGroupsData a = Group(4);
    strip->ResetProgression({&a, 2});
    EXPECT_FLOAT_EQ(strip->FillShown(), 0.5f);
    int returns = 0;
    Pool* tiles = strip->_poolBackgrounds.front();
    ASSERT_FALSE(tiles->ActiveItems().empty());
    // A tile going back to its pool is the sign of a new layout, so returns counts layouts after
    // the first. The subscription must be held in s for the whole test.
    Subscription s =
        tiles->GetPoolableElement(tiles->ActiveItems().front())->OnReturned.Subscribe([&] {
            ++returns;
        });
    const LevelGroupsData sameValues = Group(4);  // another object, equal by value
    strip->ResetProgression({&sameValues, 3});
    EXPECT_EQ(returns, 0);
    EXPECT_FLOAT_EQ(strip->FillShown(), 0.75f);
    LevelGroupsData other = Group(4);
    // Only the last level's guid differs, with count and names unchanged, so a comparison that
    // skipped guids would miss this chapter.
    other.Levels[3].Guid = "another";
    strip->ResetProgression({&other, 0});
    EXPECT_EQ(returns, 1);
    EXPECT_FLOAT_EQ(strip->FillShown(), 0.0f);
}

TEST_F(WidgetsTest, AnAnimatedFillPopsTheStripWhileItFills) {
    const LevelGroupsData g = Group(2);
    strip->ResetProgression({&g, 0});
    const glm::vec3 start = strip->GetTransform().LocalScale();
    // With false the fill is animated; with true, as further down, it is there before any frame
    // runs.
    strip->SetFill(1.0f, false);
    Run(0.35f);
    EXPECT_NEAR(strip->GetTransform().LocalScale().x, start.x * 1.05f, 1e-3f);
    // Half time at 0.35 s means 0.7 s in all. In the middle an in-out sine moves about 0.037 per
    // frame, so a tolerance of 0.02 fails if the fill is one frame early or late.
    EXPECT_NEAR(strip->FillShown(), 0.5f, 0.02f);  // in-out sine: half way at half time
    Run(0.4f);
    EXPECT_FLOAT_EQ(strip->FillShown(), 1.0f);
    EXPECT_NEAR(strip->GetTransform().LocalScale().x, start.x, 1e-4f);
    strip->SetFill(0.25f, true);
    EXPECT_FLOAT_EQ(strip->FillShown(), 0.25f);
}

TEST_F(WidgetsTest, ANewChapterGrowsAndFadesOutThenPopsInEmpty) {
    const LevelGroupsData old = Group(3);
    strip->ResetProgression({&old, 3});
    EXPECT_FLOAT_EQ(strip->FillShown(), 1.0f);
    LevelGroupsData next = Group(2);
    // A first fill other than 0 shows that the new chapter takes its own starting fill and is not
    // simply cleared to zero.
    next.FillsByIndex[0] = 0.1f;
    strip->SetNewGroupWithAnimation(next);
    Run(0.45f);  // 0.15 s wait + 0.3 s out
    EXPECT_NEAR(strip->GetTransform().LocalScale().x, 1.3f, 1e-3f);
    EXPECT_NEAR(strip->_canvasGroup->alpha, 0.0f, 1e-4f);
    EXPECT_EQ(Row().size(), 8u);  // the old chapter is still laid out
    // About 0.77 s in, the layout has been swapped: two levels give 2 * 3 - 1 = 5 elements where
    // three gave 8. Alpha is back at 1 while the scale is still small, so the new chapter comes in
    // by growing, not by fading.
    Run(0.32f);
    EXPECT_EQ(Row().size(), 5u);
    EXPECT_FLOAT_EQ(strip->FillShown(), 0.1f);
    EXPECT_FLOAT_EQ(strip->_canvasGroup->alpha, 1.0f);
    EXPECT_LT(strip->GetTransform().LocalScale().x, 0.5f);
    Run(0.75f);
    EXPECT_NEAR(strip->GetTransform().LocalScale().x, 1.0f, 1e-4f);
}

TEST_F(WidgetsTest, TheRankBarFillsFromTheRankThresholdToTheNextAndIsFullAtTheTop) {
    struct Case {
        int xp, next, before;
        const char* text;
        float fill;
    };
    // The fill is (xp - before) / (next - before): 1200 between 800 and 1600 gives 400/800, or
    // 0.5. At the top rank next equals before, so the span is zero and the bar must show MAX and 1
    // without dividing by it.
    const Case cases[] = {
        // The label counts what the fill shows: XP into the rank over the XP the rank takes.
        {150, 300, 0, "150/300", 0.5f},     {800, 1600, 800, "0/800", 0.0f},
        {1200, 1600, 800, "400/800", 0.5f}, {13000, 12000, 12000, "MAX", 1.0f},  // the top rank
        {12000, 12000, 12000, "MAX", 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bar->SetFill(c.xp, c.next, c.before);
        EXPECT_EQ(bar->_progressText->text, c.text);
        EXPECT_FLOAT_EQ(bar->_progressionFill->fillAmount, c.fill);
    }
}

TEST_F(WidgetsTest, ResetShowsTheBadgesAndHidesAMissingNextOne) {
    bar->ResetMenu(400, 800, 300, "RankScout", "RankHunter");
    EXPECT_EQ(bar->RankIconName(), "RankScout");
    EXPECT_EQ(bar->_rankIcon->color, RankIconColour("RankScout"));
    EXPECT_TRUE(bar->_nextRankIcon->GetSceneObject().ActiveSelf());
    EXPECT_EQ(bar->_nextRankIcon->color, RankIconColour("RankHunter"));
    // 400 XP between 300 and 800 is 100 of 500.
    EXPECT_FLOAT_EQ(bar->_progressionFill->fillAmount, 0.2f);
    // An empty name stands for no next rank. The earlier call showed the icon, so this one must
    // switch it off again.
    bar->ResetMenu(400, 800, 300, "RankScout", "");
    EXPECT_FALSE(bar->_nextRankIcon->GetSceneObject().ActiveSelf());
}

TEST_F(WidgetsTest, TheNewRankAnimationSwapsTheBadgeHalfWayAndEndsAtFullSize) {
    bar->ResetMenu(0, 300, 0, "RankRecruit", "");
    bar->NextRankAnimation("RankHunter");
    Run(0.1f);
    EXPECT_EQ(bar->RankIconName(), "RankRecruit");
    EXPECT_GT(bar->_rankIcon->GetTransform().LocalScale().x, 1.0f);
    EXPECT_LT(bar->_rankIcon->color.a, 1.0f);
    Run(0.15f);  // past the swap
    EXPECT_EQ(bar->RankIconName(), "RankHunter");
    // The whole colour is compared, alpha included, so the old badge's fade must not linger on the
    // new one.
    EXPECT_EQ(bar->_rankIcon->color, RankIconColour("RankHunter"));
    Run(0.45f);
    EXPECT_FALSE(bar->IsAnimating());
    EXPECT_NEAR(bar->_rankIcon->GetTransform().LocalScale().x, 1.0f, 1e-4f);
    // A reset in the middle of one puts the badge straight.
    bar->NextRankAnimation("RankMaster");
    Run(0.1f);
    bar->ResetMenu(0, 300, 0, "RankRecruit", "");
    // The earlier run had swapped badges by 0.25 s, so this wait is long enough for a swap to
    // RankMaster to show if the reset had not cancelled it.
    Run(0.5f);
    EXPECT_EQ(bar->RankIconName(), "RankRecruit");
    EXPECT_FLOAT_EQ(bar->_rankIcon->GetTransform().LocalScale().x, 1.0f);
    EXPECT_FLOAT_EQ(bar->_rankIcon->color.a, 1.0f);
}

}  // namespace
}  // namespace fletch
