#include "core/prefs/prefs_container.h"

#include "core/prefs/date_text.h"
#include "engine/prefs/prefs.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
    EXPECT_TRUE(PrefsContainer::IsUseHaptic);
    EXPECT_FALSE(PrefsContainer::IsTutorialLootKey);
    EXPECT_EQ(PrefsContainer::LastDateClaimDailyReward.Get(), "");
    EXPECT_TRUE(engine::Prefs::Keys().empty());  // reading writes nothing
}

TEST_F(PrefsContainerTest, WritesGoStraightToTheStoreUnderTheKeyName) {
    PrefsContainer::Level = PrefsContainer::Level + 3;
    EXPECT_EQ(engine::Prefs::GetInt("Level", -1), 3);
    engine::Prefs::SetInt("LootKey", 2);  // another writer: seen at once
    EXPECT_EQ(PrefsContainer::LootKey, 2);
    PrefsContainer::IsUseHaptic = false;
    EXPECT_EQ(engine::Prefs::GetInt("IsUseHaptic", -1), 0);
    PrefsContainer::RateUsDateShow = "\"x\"";
    EXPECT_EQ(engine::Prefs::GetString("RateUsDateShow"), "\"x\"");
}

TEST_F(PrefsContainerTest, BoolIsTrueOnlyForExactlyOne) {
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
    int number = 0;
    for (auto [key, name] : names) {
        EXPECT_EQ(PrefsKeyName(key), name);
        EXPECT_EQ(static_cast<int>(key), number++) << name;  // stored numbers are fixed
    }
}

TEST(DateTextTest, RoundTripKeepsTheMomentToTheTick) {
    using namespace std::chrono;
    const DateTime now = time_point_cast<duration<long long, std::ratio<1, 10000000>>>(
        system_clock::now());
    const std::string text = WriteDateText(now);
    ASSERT_EQ(text.size(), 35u) << text;  // "yyyy-mm-ddThh:mm:ss.fffffff+hh:mm" and quotes
    EXPECT_EQ(text.front(), '"');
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
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(duration_cast<seconds>(a->time_since_epoch()).count(), 1709659361);
    auto c = ReadDateText("\"2024-03-05T17:22:41.5Z\"");
    ASSERT_TRUE(c);
    EXPECT_EQ(duration_cast<microseconds>(*c - *b).count(), 376543);  // 0.5 - 0.1234567 s
    for (const char* bad : {"", "\"\"", "2024-03-05T17:22:41Z", "\"2024-13-05T17:22:41Z\"",
                            "\"2024-03-05 17:22:41Z\"", "\"2024-03-05T17:22:41+1:00\"",
                            "\"2024-03-05T17:22:41.Z\"", "\"garbage\""})
        EXPECT_FALSE(ReadDateText(bad)) << bad;
}

}  // namespace
}  // namespace fletch
