// The stored reward tickets and the win page's multiplier dial.

#include "core/prefs/prefs_container.h"
#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_builders.h"
#include "game/progression/currency_values_manager.h"
#include "game/progression/multiplier_xp.h"
#include "ui/ui_style.h"

#include <gtest/gtest.h>

#include <vector>

namespace fletch {
namespace {

// The ticket test writes through the manager and reads back through both the manager and the
// stored preference, while a listener records what it sees. The dial tests build a needle, a label
// and the dial in one engine and work by stepping frames: on a step the dial reads the needle's
// angle, picks a factor and rewrites the label. One test stops the swing first and places the
// needle by hand, the other lets it swing and then stops it.
constexpr float kDt = 1.0f / 60;

TEST(CurrencyValuesManager, WritingTicketsStoresThemThenTellsTheListeners) {
    engine::Prefs::OpenInMemory();
    EXPECT_EQ(CurrencyValuesManager::RewardTickets(), 0);
    std::vector<std::pair<int, int>> heard;  // (event value, stored value when raised)
    // Reading the preference inside the callback proves the order: an event raised before the
    // write would record {3, 0} instead of {3, 3}.
    Subscription s = CurrencyValuesManager::onRewardTicketsChanged.Subscribe(
        [&](int v) { heard.emplace_back(v, static_cast<int>(PrefsContainer::SkipRewardTickets)); });
    CurrencyValuesManager::SetRewardTickets(3);
    CurrencyValuesManager::SetRewardTickets(2);
    EXPECT_EQ(CurrencyValuesManager::RewardTickets(), 2);
    EXPECT_EQ(static_cast<int>(PrefsContainer::SkipRewardTickets), 2);
    EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{3, 3}, {2, 2}}));
    engine::Prefs::Close();
}

class MultiplierXpTest : public ::testing::Test {
protected:
    MultiplierXpTest() {
        engine::Transform& canvas = ui_style::CreatePagesCanvas(e)->GetTransform();
        engine::SceneObject* root = e.CreateObject("Dial", &canvas);
        needle = &e.CreateObject("Needle", &root->GetTransform())->GetTransform();
        label = engine::CreateText(root->GetTransform(), "Label", "", 40.0f, {1, 1, 1, 1});
        dial = root->AddComponent<MultiplierXp>();
        dial->_needle = needle;
        dial->_xpCountText = label;
        // Each range is written upper bound first, then its factor. At 27 degrees both this one
        // and the next match, so 50 XP gives 150, not 100.
        dial->_multiplierContainers = {{{30.0f, 10.0f}, 3.0f},
                                       {{50.0f, 25.0f}, 2.0f},  // overlap: the first listed wins
                                       {{350.0f, 310.0f}, 1.5f}};
        dial->RestartAnimation();
    }
    // The label changes only during a step, so the needle is placed first. A needle still swinging
    // could move away from `z` in that same step.
    void PointAt(float z) {
        needle->SetLocalEulerAngles({0.0f, 0.0f, z});
        e.Step(kDt);
    }

    engine::Engine e;
    engine::Transform* needle = nullptr;
    engine::Text* label = nullptr;
    MultiplierXp* dial = nullptr;
};

TEST_F(MultiplierXpTest, TheLabelMultipliesTheLevelXpByTheRangeUnderTheNeedle) {
    dial->Enable(50);
    dial->SelectMultiplier();  // the needle stands where the test puts it
    struct Step {
        float angle;
        const char* text;
    };
    const Step steps[] = {
        {100.0f, "GET\n0"},  // no range has matched yet
        {20.0f, "GET\n150"}, {27.0f, "GET\n150"},
        {40.0f, "GET\n100"}, {100.0f, "GET\n100"},  // outside every range: the last factor stays
        {-30.0f, "GET\n75"},                        // read as 330 degrees
        {10.0f, "GET\n150"},                        // bounds included
    };
    // The rows share one dial, so their order matters: 100 degrees gives 0 at first, but 100 once
    // the 40 degree row has set the factor to 2.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.angle);
        PointAt(s.angle);
        EXPECT_EQ(label->text, s.text);
    }
    // The factor left over is 3, which would give 99, so 49 needs both the new XP and the 1.5
    // range, whose upper bound is exactly 350.
    dial->Enable(33);
    PointAt(350.0f);
    EXPECT_EQ(label->text, "GET\n49");  // 49.5 truncated
}

TEST_F(MultiplierXpTest, TheNeedleSweepsTheDialUntilAPressStopsIt) {
    dial->Enable(10);
    // The x5 zone straddles zero and is split in two because angles read as 0 to 360: -10 becomes
    // 350 and falls in the first range, 10 in the second.
    dial->_multiplierContainers = {{{360.0f, 345.0f}, 5.0f},
                                   {{15.0f, 0.0f}, 5.0f},
                                   {{75.0f, 15.0f}, 2.0f},
                                   {{345.0f, 285.0f}, 2.0f}};
    std::vector<float> seen;
    for (int i = 0; i < 120; ++i) {
        e.Step(kDt);
        // Only changes of factor are kept, so the size counts zones entered over the two seconds,
        // not frames.
        if (seen.empty() || seen.back() != dial->LastMuiltiplier)
            seen.push_back(dial->LastMuiltiplier);
    }
    // One side to the other and back: x2, x5, x2, x5, x2 at least.
    EXPECT_GE(seen.size(), 5u);
    ASSERT_TRUE(dial->IsSwinging());
    dial->SelectMultiplier();
    EXPECT_FALSE(dial->IsSwinging());
    const float angle = needle->LocalEulerAngles().z;
    const float factor = dial->LastMuiltiplier;
    for (int i = 0; i < 60; ++i) e.Step(kDt);
    EXPECT_FLOAT_EQ(needle->LocalEulerAngles().z, angle);
    EXPECT_EQ(dial->LastMuiltiplier, factor);
    // With 10 XP a factor of 5 reads 50; the cast truncates as the label does.
    EXPECT_EQ(label->text, "GET\n" + std::to_string(static_cast<int>(factor * 10)));
}

}  // namespace
}  // namespace fletch
