/*
 * Checks a bag that hands out each item once before starting over, a selector that picks entries
 * in proportion to their chances, and plain draws from a range. The selector lays its chances end
 * to end, draws a number and finds the entry whose stretch holds it, so the stretches and the
 * lookup are checked exactly and the draws by their frequencies. The last test reseeds the
 * engine's random state and expects the same sequence again.
 */
#include "core/helpers/chance_selector.h"
#include "core/helpers/controlled_random.h"
#include "core/helpers/random_extensions.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

namespace fletch {
namespace {

class RandomHelpersTest : public ::testing::Test {
protected:
    engine::Engine engine{engine::EngineConfig{.seed = 42}};
};

TEST_F(RandomHelpersTest, ControlledRandomDrawsEachItemOncePerCycle) {
    ControlledRandom<std::string> bag({"a", "b", "c"});
    for (int cycle = 0; cycle < 200; ++cycle) {
        std::set<std::string> drawn;
        // The set drops duplicates, so three draws fill it only if each item came up once.
        for (int i = 0; i < 3; ++i) drawn.insert(bag.GetRandom());
        ASSERT_EQ(drawn, (std::set<std::string>{"a", "b", "c"})) << "cycle " << cycle;
        // The next cycle starts at once: the bag is full again.
        ASSERT_EQ(bag.WorkingList().size(), 3u);
    }
}

TEST_F(RandomHelpersTest, ControlledRandomOrderIsRandomWithinACycle) {
    // Every item starts a cycle about as often as the others.
    ControlledRandom<int> bag({0, 1, 2});
    std::array<int, 3> firsts{};
    constexpr int kCycles = 3000;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        // Only the first draw of a cycle is counted; the two after it empty the bag so that the
        // next cycle starts full. Each item should come first about 1000 times, give or take 120.
        ++firsts[bag.GetRandom()];
        bag.GetRandom();
        bag.GetRandom();
    }
    for (int f : firsts) EXPECT_NEAR(f, kCycles / 3, kCycles / 3 * 0.12);
}

TEST_F(RandomHelpersTest, ControlledRandomEdgeBags) {
    ControlledRandom<int> one({7});
    for (int i = 0; i < 5; ++i) EXPECT_EQ(one.GetRandom(), 7);

    ControlledRandom<std::string> empty(std::vector<std::string>{});
    // An empty list has nothing to refill from, so each call gives the default value.
    EXPECT_EQ(empty.GetRandom(), "");
    EXPECT_EQ(empty.GetRandom(), "");
    EXPECT_TRUE(empty.WorkingList().empty());

    // The bag holds its own copy of the list.
    std::vector<int> items{1, 2};
    ControlledRandom<int> copy(items);
    items.push_back(3);
    std::set<int> drawn{copy.GetRandom(), copy.GetRandom()};
    EXPECT_EQ(drawn, (std::set<int>{1, 2}));
}

TEST_F(RandomHelpersTest, ChanceRangesAreLaidEndToEnd) {
    ChanceSelector<char> selector;
    selector.AddChance(1.0f, 'a');
    selector.AddChance(3.0f, 'b');
    ASSERT_EQ(selector.Datas().size(), 2u);
    // Each stretch starts where the previous one ended: 0 to 1, then 1 to 1 + 3 = 4.
    EXPECT_EQ(selector.Datas()[0].Range, glm::vec2(0.0f, 1.0f));
    EXPECT_EQ(selector.Datas()[1].Range, glm::vec2(1.0f, 4.0f));
    EXPECT_FLOAT_EQ(selector.Total(), 4.0f);

    struct Case {
        float r;
        int index;
    };
    // Each stretch is (start, end]: its start belongs to the entry before.
    const Case cases[] = {{0.01f, 0}, {0.5f, 0},  {1.0f, 0},  {1.0001f, 1},
                          {4.0f, 1},  {0.0f, -1}, {4.01f, -1}};
    // 0 lies before the first stretch, which excludes its start, and 4.01 lies past the total, so
    // both give -1.
    for (const Case& c : cases) EXPECT_EQ(selector.IndexFor(c.r), c.index) << "r = " << c.r;
}

TEST_F(RandomHelpersTest, ChanceSelectorFollowsTheWeights) {
    ChanceSelector<char> selector;
    selector.AddChance(1.0f, 'a');
    selector.AddChance(3.0f, 'b');
    constexpr int kDraws = 20000;
    int a = 0;
    for (int i = 0; i < kDraws; ++i) a += selector.GetRandom() == 'a';
    // Draws are in [0.01, 4]: the first entry covers 0.99 of 3.99.
    EXPECT_NEAR(static_cast<double>(a) / kDraws, 0.99 / 3.99, 0.015);
}

TEST_F(RandomHelpersTest, CallbackFormInvokesExactlyThePickedEntry) {
    ChanceSelector<> selector;
    std::array<int, 3> picks{};
    selector.AddChance(2.0f, [&] { ++picks[0]; });
    selector.AddChance(0.0f, [&] { ++picks[1]; });  // an empty stretch: never picked
    selector.AddChance(2.0f, [&] { ++picks[2]; });
    constexpr int kDraws = 4000;
    for (int i = 0; i < kDraws; ++i) selector.SelectChance();
    // The sum matches the number of draws only if, taken together, the calls neither skipped a
    // pick nor made an extra one.
    EXPECT_EQ(picks[0] + picks[1] + picks[2], kDraws);
    EXPECT_EQ(picks[1], 0);
    // With draws from 0.01 the first entry covers 1.99 of 3.99, about 1995 picks instead of 2000;
    // the tolerance of 200 absorbs that.
    EXPECT_NEAR(picks[0], kDraws / 2, kDraws * 0.05);
}

TEST_F(RandomHelpersTest, NothingMatchingGivesTheFirstValueOrNoCall) {
    // All chances 0: the draw (at least 0.01) falls in no entry.
    ChanceSelector<int> values;
    values.AddChance(0.0f, 5);
    values.AddChance(0.0f, 6);
    // The value form has to return something, so it falls back to the first entry, or to the
    // default value when there are no entries. The callback form below calls nothing instead.
    EXPECT_EQ(values.GetRandom(), 5);
    EXPECT_EQ(ChanceSelector<int>{}.GetRandom(), 0);

    ChanceSelector<> callbacks;
    int called = 0;
    callbacks.AddChance(0.0f, [&] { ++called; });
    callbacks.SelectChance();
    ChanceSelector<>{}.SelectChance();
    EXPECT_EQ(called, 0);
}

TEST_F(RandomHelpersTest, ANegativeChanceIsAnErrorAndCountsAsZero) {
    engine::LogCapture log;
    ChanceSelector<int> selector;
    selector.AddChance(2.0f, 1);
    selector.AddChance(-5.0f, 2);
    selector.AddChance(1.0f, 3);
    EXPECT_TRUE(log.Contains("chance -5 refused"));
    // The refused entry keeps its place with an empty stretch at 2, so later indices don't shift
    // and the third entry starts where the first ended.
    EXPECT_EQ(selector.Datas()[1].Range, glm::vec2(2.0f, 2.0f));
    EXPECT_EQ(selector.Datas()[2].Range, glm::vec2(2.0f, 3.0f));
}

TEST_F(RandomHelpersTest, ACallbackMayChangeItsSelector) {
    ChanceSelector<> selector;
    int called = 0;
    selector.AddChance(1.0f, [&] {
        ++called;
        // This clears the selector while a callback it holds is still running, so SelectChance
        // must not rely on the stored entry outliving the call. The second SelectChance then finds
        // no entries.
        selector.Clear();
    });
    selector.SelectChance();
    selector.SelectChance();
    EXPECT_EQ(called, 1);
}

TEST_F(RandomHelpersTest, RandomizeRanges) {
    // Ints exclude the upper end; floats stay within both ends.
    std::set<int> ints;
    for (int i = 0; i < 400; ++i) {
        ints.insert(RandomExtensions::Randomize(2, 5));
        ints.insert(RandomExtensions::Randomize(MinMaxInt{2, 5}));
    }
    // The 800 draws must produce all three possible values and never the upper end.
    EXPECT_EQ(ints, (std::set<int>{2, 3, 4}));
    // Equal ends give that value, although the upper end is otherwise excluded.
    EXPECT_EQ(RandomExtensions::Randomize(3, 3), 3);
    for (int i = 0; i < 400; ++i) {
        const float f = RandomExtensions::Randomize(MinMax{-1.5f, 2.5f});
        EXPECT_GE(f, -1.5f);
        EXPECT_LE(f, 2.5f);
    }
    EXPECT_EQ(RandomExtensions::Randomize(1.25f, 1.25f), 1.25f);
}

TEST_F(RandomHelpersTest, DrawsFollowTheEngineSeed) {
    // Each call builds a new bag, so only the random state carries over between calls. Ten draws
    // from five items span two cycles, which takes in a refill.
    auto sequence = [] {
        std::vector<int> out;
        ControlledRandom<int> bag({1, 2, 3, 4, 5});
        for (int i = 0; i < 10; ++i) out.push_back(bag.GetRandom());
        return out;
    };
    engine::Random::InitState(7);
    const std::vector<int> first = sequence();
    engine::Random::InitState(7);
    EXPECT_EQ(sequence(), first);
}

}  // namespace
}  // namespace fletch
