/*
 * Checks the typed values of PrefsContainer against the key-value store beneath them, and the text
 * form in which dates are kept. Each fixture test opens an empty in-memory store and closes it
 * afterwards, so nothing carries over. The members of PrefsContainer are static and read through
 * to the store, so the tests write on one side and look on the other to see clamping, repair and
 * key names. The date tests need no store and work on plain strings.
 */
#include "core/prefs/prefs_container.h"

#include "core/prefs/date_text.h"
#include "engine/core/log.h"
#include "engine/prefs/prefs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>

namespace fletch {
namespace {

class PrefsContainerTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Prefs::OpenInMemory(); }
    void TearDown() override { engine::Prefs::Close(); }
};

TEST_F(PrefsContainerTest, FreshStoreReadsDefaults) {
    EXPECT_EQ(PrefsContainer::Level, 0);
    EXPECT_EQ(PrefsContainer::XP, 0);
    // The default belongs to the key: haptics start switched on, while the tutorial flag starts
    // off.
    EXPECT_TRUE(PrefsContainer::IsUseHaptic);
    EXPECT_FALSE(PrefsContainer::IsTutorialLootKey);
    EXPECT_EQ(PrefsContainer::LastDateClaimDailyReward.Get(), "");
    EXPECT_TRUE(engine::Prefs::Keys().empty());  // reading writes nothing
}

TEST_F(PrefsContainerTest, WritesGoStraightToTheStoreUnderTheKeyName) {
    // The right side reads 0 from the empty store, so 3 is written. The fallback of -1 in the next
    // line would show that nothing had been stored.
    PrefsContainer::Level = PrefsContainer::Level + 3;
    EXPECT_EQ(engine::Prefs::GetInt("Level", -1), 3);
    engine::Prefs::SetInt("LootKey", 2);  // another writer: seen at once
    EXPECT_EQ(PrefsContainer::LootKey, 2);
    PrefsContainer::IsUseHaptic = false;
    // Bools are stored as ints, so false must arrive as 0.
    EXPECT_EQ(engine::Prefs::GetInt("IsUseHaptic", -1), 0);
    PrefsContainer::RateUsDateShow = "\"x\"";
    EXPECT_EQ(engine::Prefs::GetString("RateUsDateShow"), "\"x\"");
}

// XP near the largest int used to wrap negative when experience was added, and a level at
// the largest int overflowed where the level number is shown.
TEST_F(PrefsContainerTest, CountersSaturateInsteadOfWrapping) {
    PrefsContainer::XP = kMaxStoredCounter - 5;
    // The value is 5 below the limit, and a plain int sum would overflow; Add has to stop at the
    // limit and return what it stored.
    EXPECT_EQ(PrefsContainer::XP.Add(std::numeric_limits<int>::max()), kMaxStoredCounter);
    EXPECT_EQ(engine::Prefs::GetInt("XP"), kMaxStoredCounter);
    PrefsContainer::Level = kMaxStoredCounter;
    EXPECT_EQ(PrefsContainer::Level.Add(1), kMaxStoredCounter);
    EXPECT_EQ(PrefsContainer::Level + 1, kMaxStoredCounter + 1);  // the number shown fits an int
    PrefsContainer::LootKey = 0;
    // The lower end holds as well: 0 - 3 stays at 0.
    EXPECT_EQ(PrefsContainer::LootKey.Add(-3), 0);
    // Never a negative level written back.
    PrefsContainer::Level = -4;
    // Plain assignment clamps just as Add does, so -4 is stored as 0.
    EXPECT_EQ(engine::Prefs::GetInt("Level", 99), 0);
}

// One kind of damage: store writes the value past PrefsContainer, and reads is both what Level
// must return and what must be in the store afterwards.
struct DamagedCase {
    const char* name;
    std::function<void()> store;
    int reads;
    const char* logged;  // part of the one log line
};

// A damaged stored value used to read as the default and be overwritten without a word.
TEST_F(PrefsContainerTest, DamagedCounterIsLoggedKeptAsideAndRepaired) {
    // Text that is a number is converted, a fraction is cut (2.5 gives 2), and the result is
    // limited to 0 up to kMaxStoredCounter. The largest int is thus damaged too, being above the
    // limit. The log shows 2 to the 40th, 1099511627776, rounded to eight digits.
    const DamagedCase cases[] = {
        {"Text", [] { engine::Prefs::SetString("Level", "twelve"); }, 0,
         "Level holds the text \"twelve\""},
        {"NumberAsText", [] { engine::Prefs::SetString("Level", "12"); }, 12,
         "Level holds the text \"12\""},
        {"Fraction", [] { engine::Prefs::SetFloat("Level", 2.5f); }, 2, "Level holds 2.5"},
        {"TwoToThe40", [] { engine::Prefs::SetFloat("Level", 1099511627776.0f); },
         kMaxStoredCounter, "Level holds 1099511600000"},
        {"LargestInt", [] { engine::Prefs::SetInt("Level", std::numeric_limits<int>::max()); },
         kMaxStoredCounter, "Level holds 2147483647"},
        {"Negative", [] { engine::Prefs::SetInt("Level", -7); }, 0, "Level holds -7"},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Also removes the Level.damaged entry of the previous case, which would otherwise let the
        // HasKey check below pass by itself.
        engine::Prefs::DeleteAll();
        c.store();
        {
            engine::LogCapture log;
            // This one read converts the value, logs it, keeps the old one aside and writes the
            // repaired one back.
            EXPECT_EQ(PrefsContainer::Level, c.reads);
            EXPECT_TRUE(log.Contains(c.logged));
            EXPECT_TRUE(log.Contains("Level.damaged"));
        }
        EXPECT_TRUE(engine::Prefs::HasKey("Level.damaged"));
        EXPECT_EQ(engine::Prefs::GetInt("Level", -1), c.reads);  // repaired in the store
        engine::LogCapture again;
        EXPECT_EQ(PrefsContainer::Level, c.reads);
        EXPECT_FALSE(again.Contains("Level"));  // one line, not one per read
    }
}

TEST_F(PrefsContainerTest, BoolIsTrueOnlyForExactlyOne) {
    // 2 and -1 must read as false, so the usual "not zero is true" conversion would fail here.
    for (auto [stored, expected] : {std::pair{1, true}, {2, false}, {0, false}, {-1, false}}) {
        engine::Prefs::SetInt("IsUseHaptic", stored);
        EXPECT_EQ(static_cast<bool>(PrefsContainer::IsUseHaptic), expected) << stored;
    }
}

TEST_F(PrefsContainerTest, KeyTextsAreTheEnumNames) {
    const std::pair<PrefsKey, const char*> names[] = {
        {PrefsKey::Level, "Level"},
        {PrefsKey::XP, "XP"},
        {PrefsKey::SelectedBowIndex, "SelectedBowIndex"},
        {PrefsKey::IsUseHaptic, "IsUseHaptic"},
        {PrefsKey::SelectedHandIndex, "SelectedHandIndex"},
        {PrefsKey::SuperShootCount, "SuperShootCount"},
        {PrefsKey::DailyRewardIndex, "DailyRewardIndex"},
        {PrefsKey::LastDateClaimDailyReward, "LastDateClaimDailyReward"},
        {PrefsKey::LootKey, "LootKey"},
        {PrefsKey::RandomIndexGiftType, "RandomIndexGiftType"},
        {PrefsKey::RateUsDateShow, "RateUsDateShow"},
        {PrefsKey::IsTutorialLootKey, "IsTutorialLootKey"},
        {PrefsKey::SkipRewardTickets, "SkipRewardTickets"},
    };
    // Counts along with the table, so the order of the rows is part of the test: Level is 0 and
    // SkipRewardTickets is 12. A key inserted in the middle would shift all numbers after it.
    int number = 0;
    for (auto [key, name] : names) {
        EXPECT_EQ(PrefsKeyName(key), name);
        EXPECT_EQ(static_cast<int>(key), number++) << name;  // stored numbers are fixed
    }
}

TEST(DateTextTest, RoundTripKeepsTheMomentToTheTick) {
    using namespace std::chrono;
    // Cut to ticks of 100 nanoseconds, the seven decimals the text can hold. A finer clock value
    // would not survive the round trip.
    const DateTime now =
        time_point_cast<duration<long long, std::ratio<1, 10000000>>>(system_clock::now());
    const std::string text = WriteDateText(now);
    ASSERT_EQ(text.size(), 35u) << text;  // "yyyy-mm-ddThh:mm:ss.fffffff+hh:mm" and quotes
    EXPECT_EQ(text.front(), '"');
    // The opening quote and the ten characters of the date come first, so T is at index 11.
    EXPECT_EQ(text[11], 'T');
    auto back = ReadDateText(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, now);
}

TEST(DateTextTest, ReadsOffsetsAndRefusesMalformedTexts) {
    using namespace std::chrono;
    auto a = ReadDateText("\"2024-03-05T18:22:41.1234567+01:00\"");
    auto b = ReadDateText("\"2024-03-05T17:22:41.1234567Z\"");
    ASSERT_TRUE(a && b);
    // 18:22:41 at one hour ahead of UTC is 17:22:41 in UTC, so both texts name the same moment.
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(duration_cast<seconds>(a->time_since_epoch()).count(), 1709659361);
    auto c = ReadDateText("\"2024-03-05T17:22:41.5Z\"");
    ASSERT_TRUE(c);
    // ".5" means five tenths, not five ticks. The difference is 0.3765433 s, and the cast cuts it
    // to whole microseconds.
    EXPECT_EQ(duration_cast<microseconds>(*c - *b).count(), 376543);  // 0.5 - 0.1234567 s
    // Among the refused texts are one without quotes, a month 13, a space in place of T, an offset
    // with a one-digit hour and a point with no decimals after it.
    for (const char* bad : {"", "\"\"", "2024-03-05T17:22:41Z", "\"2024-13-05T17:22:41Z\"",
                            "\"2024-03-05 17:22:41Z\"", "\"2024-03-05T17:22:41+1:00\"",
                            "\"2024-03-05T17:22:41.Z\"", "\"garbage\""})
        EXPECT_FALSE(ReadDateText(bad)) << bad;
}

}  // namespace
}  // namespace fletch
