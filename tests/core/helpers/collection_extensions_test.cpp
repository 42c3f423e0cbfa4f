/*
 * Checks the array and list helpers on small literal vectors, comparing both the returned value
 * and what is left in the container, since many of them change it as well. Every test runs on a
 * fixture that builds a new engine with a fixed seed. Tests of a uniform draw count the outcomes
 * over thousands of rounds and compare them with the even share within a tolerance, while the
 * others expect exact results.
 */
#include "core/helpers/collection_extensions.h"

#include "core/helpers/component_extensions.h"
#include "engine/core/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

namespace fletch {
namespace {

using Ints = std::vector<int>;
namespace AE = ArrayExtensions;
namespace LE = ListExtensions;

class CollectionTest : public ::testing::Test {
protected:
    engine::Engine engine{engine::EngineConfig{.seed = 1234}};
};

TEST_F(CollectionTest, RemoveAtIgnoresIndicesOutsideTheArray) {
    struct Case {
        int index;
        bool removed;
        Ints after;
    };
    // Index 3 equals the length, so it is the first index past the end; a refused call has to
    // leave all three elements in place.
    const Case cases[] = {
        {-1, false, {1, 2, 3}}, {3, false, {1, 2, 3}}, {99, false, {1, 2, 3}},
        {0, true, {2, 3}},      {1, true, {1, 3}},     {2, true, {1, 2}},
    };
    for (const Case& c : cases) {
        Ints a{1, 2, 3};
        EXPECT_EQ(AE::RemoveAt(a, c.index), c.removed) << "index " << c.index;
        EXPECT_EQ(a, c.after) << "index " << c.index;
    }
}

TEST_F(CollectionTest, GetAndRemoveGivesNothingOutsideTheArray) {
    struct Case {
        int index;
        int result;
        Ints after;
    };
    // Outside the array the result is 0, which a caller can't tell from a stored 0; only the
    // unchanged vector shows that nothing was taken.
    const Case cases[] = {
        {0, 10, {20, 30}},
        {2, 30, {10, 20}},
        {3, 0, {10, 20, 30}},
        {-1, 0, {10, 20, 30}},
    };
    for (const Case& c : cases) {
        Ints a{10, 20, 30};
        EXPECT_EQ(AE::GetAndRemove(a, c.index), c.result) << "index " << c.index;
        EXPECT_EQ(a, c.after) << "index " << c.index;
    }
}

TEST_F(CollectionTest, EndsOfAnEmptyArrayGiveNothing) {
    std::vector<std::string> empty;
    EXPECT_EQ(AE::GetFirstAndRemove(empty), "");
    EXPECT_EQ(AE::GetLastAndRemove(empty), "");
    EXPECT_EQ(AE::GetLast(empty), "");
    EXPECT_EQ(AE::LastIndex(empty), -1);
    EXPECT_EQ(AE::GetRandom(empty), "");
    EXPECT_EQ(AE::GetRandomAndRemove(empty), "");
    std::vector<int*> pointers;
    EXPECT_EQ(LE::GetRandom(pointers), nullptr);

    Ints a{4, 5, 6};
    EXPECT_EQ(AE::GetFirstAndRemove(a), 4);
    EXPECT_EQ(AE::GetLastAndRemove(a), 6);
    EXPECT_EQ(a, Ints{5});
    EXPECT_EQ(AE::LastIndex(a), 0);
}

TEST_F(CollectionTest, AddInsertAndRemove) {
    Ints a;
    AE::Add(a, 1);
    AE::AddRange(a, std::array{2, 3});
    EXPECT_TRUE(AE::Insert(a, 0, 0));
    EXPECT_TRUE(AE::Insert(a, 4, 9));  // at the length: appends
    // The two inserts above bring the length to 5, so 6 lies past the append position and is
    // refused.
    EXPECT_FALSE(AE::Insert(a, 6, 7));
    EXPECT_FALSE(AE::Insert(a, -1, 7));
    EXPECT_EQ(a, (Ints{0, 1, 2, 3, 9}));

    Ints b{5, 7, 5};
    EXPECT_TRUE(AE::Remove(b, 5));  // the first only
    EXPECT_EQ(b, (Ints{7, 5}));
    EXPECT_FALSE(AE::Remove(b, 8));
    AE::Clear(b);
    EXPECT_TRUE(b.empty());
}

TEST_F(CollectionTest, ChangeOrAddReplacesTheFirstEqualElementOrAppends) {
    struct Tagged {
        int key;
        std::string tag;
        // Equality looks at the key alone, so the tag shows which of two equal elements was
        // replaced.
        bool operator==(const Tagged& o) const { return key == o.key; }
    };
    std::vector<Tagged> list{{1, "a"}, {2, "b"}, {1, "c"}};
    LE::ChangeOrAdd(list, Tagged{1, "new"});
    LE::ChangeOrAdd(list, Tagged{3, "d"});
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].tag, "new");
    EXPECT_EQ(list[2].tag, "c");
    EXPECT_EQ(list[3].tag, "d");
}

TEST_F(CollectionTest, ForEachPassesElementsAndIndicesInOrder) {
    Ints a{3, 4, 5};
    std::vector<std::pair<int, int>> seen;
    AE::ForEach(a, [&](int& v, int i) { seen.emplace_back(v, i); });
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{3, 0}, {4, 1}, {5, 2}}));
    AE::ForEach(a, [](int& v) { v *= 2; });
    EXPECT_EQ(a, (Ints{6, 8, 10}));
}

TEST_F(CollectionTest, GetRandomReachesEveryIndexEvenly) {
    const Ints a{0, 1, 2, 3};
    std::array<int, 4> counts{};
    constexpr int kDraws = 8000;
    // Each element equals its own index, so the drawn value can pick the counter directly.
    for (int i = 0; i < kDraws; ++i) ++counts[AE::GetRandom(a)];
    for (int c : counts) EXPECT_NEAR(c, kDraws / 4, kDraws / 4 * 0.1);
}

TEST_F(CollectionTest, GetRandomAndRemoveKeepsTheOthersInOrder) {
    Ints a{1, 2, 3, 4, 5};
    const int taken = AE::GetRandomAndRemove(a);
    // Which value was taken depends on the draw, so the expected array is built by removing that
    // value from a fresh copy. The values are distinct, so removing the first match is enough.
    Ints expected{1, 2, 3, 4, 5};
    AE::Remove(expected, taken);
    EXPECT_EQ(a, expected);
}

TEST_F(CollectionTest, ShuffleMakesEveryOrderEquallyLikely) {
    // A swap with j in [0, n - 1) instead of [0, n) would give only the cyclic orders; a
    // swap over the whole array would favour some orders.
    std::map<Ints, int> orders;
    constexpr int kRuns = 12000;
    for (int i = 0; i < kRuns; ++i) {
        Ints a{1, 2, 3};
        ++orders[AE::Shuffle(a)];
    }
    // Three distinct elements have 3! = 6 orders, about 2000 each in 12000 runs. The size is
    // checked first because an order that never came up has no map entry, and the loop below would
    // not notice it.
    ASSERT_EQ(orders.size(), 6u);
    for (const auto& [order, count] : orders) EXPECT_NEAR(count, kRuns / 6, kRuns / 6 * 0.1);
}

TEST_F(CollectionTest, ShuffleWithAGivenGeneratorIsReproducible) {
    Ints a{1, 2, 3, 4, 5, 6, 7, 8}, b = a;
    engine::RandomGenerator r1(99), r2(99);
    AE::Shuffle(a, r1);
    AE::Shuffle(b, r2);
    EXPECT_EQ(a, b);
    // Sorting brings back 1 to 8 only if the shuffle neither lost nor duplicated an element.
    std::sort(a.begin(), a.end());
    EXPECT_EQ(a, (Ints{1, 2, 3, 4, 5, 6, 7, 8}));
}

struct Marker : engine::Component {};

TEST_F(CollectionTest, GetComponentsKeepsIndicesWithNullWhereMissing) {
    engine::SceneObject* with = engine.CreateObject("with");
    Marker* marker = with->AddComponent<Marker>();
    engine::SceneObject* without = engine.CreateObject("without");
    // The result has one slot for each input: a null object and one without the component both
    // give null, and a repeated object gives the same pointer again, so the two lists can be
    // paired by index.
    const std::vector<engine::SceneObject*> objects{with, nullptr, without, with};
    EXPECT_EQ(AE::GetComponents<Marker>(objects),
              (std::vector<Marker*>{marker, nullptr, nullptr, marker}));
    const std::vector<Marker*> components{marker};
    EXPECT_EQ(LE::GetComponents<Marker>(components), std::vector<Marker*>{marker});
}

}  // namespace
}  // namespace fletch
