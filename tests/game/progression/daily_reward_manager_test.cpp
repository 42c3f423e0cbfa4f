// The daily reward: one claim per local calendar day, the sequence's end, the doubled XP,
// the skins day, and what the game does with a stored date it cannot trust (unreadable, far
// in the future, written in another time zone).

#include "game/progression/daily_reward_manager.h"

#include "core/prefs/date_text.h"
#include "core/prefs/prefs_container.h"
#include "core/settings/settings.h"
#include "engine/core/clock.h"
#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"
#include "game/progression/gift_controller.h"
#include "services/analytics/analytics_manager.h"
#include "services/analytics/analytics_sink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace fletch {
namespace {

namespace fs = std::filesystem;

DateTime At(const std::string& iso) {
    const auto t = ReadDateText("\"" + iso + "\"");
    EXPECT_TRUE(t) << iso;
    return t.value_or(DateTime{});
}

void SetZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
}

class DailyRewardTest : public ::testing::Test {
protected:
    DailyRewardTest() {
        SetZone("UTC0");
        engine::Prefs::OpenInMemory();
        AnalyticsSink::SetPath({});
        Settings::SetDataDir(fs::path(FLETCH_SOURCE_DIR) / "data");
        e.CreateObject("AnalyticsManager")->AddComponent<AnalyticsManager>();
        gifts = e.CreateObject("GiftController")->AddComponent<GiftController>();
        manager = Make();
    }
    ~DailyRewardTest() override {
        engine::Clock::Reset();
        unsetenv("TZ");
        tzset();
        Settings::Reset();
        engine::Prefs::Close();
    }
    // A manager as a fresh start of the game makes it, over the same store.
    DailyRewardManager* Make() {
        auto* m = e.CreateObject("DailyRewardManager")->AddComponent<DailyRewardManager>();
        m->SetDatas({{DailyRewardType::Xp, 150},
                     {DailyRewardType::Xp, 200},
                     {DailyRewardType::Skins, 0, KillEffect::NANO, HandType::NANO, "NANO SET"}});
        m->Init();
        return m;
    }
    void Now(const std::string& iso) { engine::Clock::SetNow(At(iso)); }

    engine::Engine e;
    GiftController* gifts = nullptr;
    DailyRewardManager* manager = nullptr;
};

TEST_F(DailyRewardTest, OneClaimPerCalendarDayAcrossARestart) {
    Now("2026-03-05T08:00:00Z");
    ASSERT_EQ(manager->GetClaimingDataIndex(), 0);
    manager->ClaimLast(1);
    EXPECT_EQ(PrefsContainer::XP, 150);
    EXPECT_EQ(PrefsContainer::DailyRewardIndex, 1);
    const auto stored = ReadDateText(PrefsContainer::LastDateClaimDailyReward.Get());
    ASSERT_TRUE(stored);
    EXPECT_LT(std::chrono::abs(*stored - At("2026-03-05T08:00:00Z")), std::chrono::seconds(1));
    EXPECT_EQ(manager->GetClaimingDataIndex(), std::nullopt);

    // The game starts again later the same day: still nothing.
    Now("2026-03-05T23:59:00Z");
    DailyRewardManager* again = Make();
    EXPECT_EQ(again->GetClaimingDataIndex(), std::nullopt);
    // Past midnight the second day waits; a missed day loses nothing.
    Now("2026-03-09T00:01:00Z");
    EXPECT_EQ(again->GetClaimingDataIndex(), 1);
}

TEST_F(DailyRewardTest, WhenTheLastClaimWasOffersTheNextDay) {
    struct Case {
        const char* stored;  // the stored text, "" = never claimed
        const char* now;
        bool offered;  // today
        bool offeredTomorrow;
    };
    const Case cases[] = {
        {"", "2026-03-05T10:00:00Z", true, true},
        {"\"2026-03-05T00:00:01.0000000+00:00\"", "2026-03-05T23:59:59Z", false, true},
        {"\"2026-03-04T23:59:59.9999999+00:00\"", "2026-03-05T00:00:00Z", true, true},
        {"\"2026-12-31T22:00:00.0000000+00:00\"", "2027-01-01T01:00:00Z", true, true},
        // The clock set back a day: nothing until the calendar passes the stored day.
        {"\"2026-03-06T09:00:00.0000000+00:00\"", "2026-03-05T10:00:00Z", false, false},
        // Set back far (or stamped by a clock that ran wrong): today counts as claimed,
        // tomorrow is offered.
        {"\"2031-01-01T09:00:00.0000000+00:00\"", "2026-03-05T10:00:00Z", false, true},
        // Unreadable: the same.
        {"\"yesterday\"", "2026-03-05T10:00:00Z", false, true},
        {"2026-03-04T10:00:00", "2026-03-05T10:00:00Z", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " at " + c.now);
        PrefsContainer::LastDateClaimDailyReward = c.stored;
        PrefsContainer::DailyRewardIndex = 1;
        Now(c.now);
        EXPECT_EQ(manager->GetClaimingDataIndex().has_value(), c.offered);
        EXPECT_EQ(manager->GetClaimingDataIndex().has_value(), c.offered) << "asked twice";
        engine::Clock::SetNow(engine::Clock::Now() + std::chrono::hours(24));
        EXPECT_EQ(manager->GetClaimingDataIndex().has_value(), c.offeredTomorrow);
        EXPECT_EQ(PrefsContainer::DailyRewardIndex, 1) << "a look never counts a claim";
    }
}

TEST_F(DailyRewardTest, ATimeZoneChangeNeitherGivesTwoClaimsADayNorLocksOut) {
    // Claimed late in the evening at UTC+1, then flown east to UTC+9 where the same moment
    // is already the next morning.
    SetZone("CET-1");
    Now("2026-03-05T23:30:00+01:00");
    manager->ClaimLast(1);
    SetZone("JST-9");
    Now("2026-03-06T08:00:00+09:00");  // 30 minutes after the claim
    EXPECT_EQ(manager->GetClaimingDataIndex(), std::nullopt);
    Now("2026-03-07T00:10:00+09:00");
    EXPECT_EQ(manager->GetClaimingDataIndex(), 1);
    manager->ClaimLast(1);
    // West to UTC-8: the claim lies on the previous evening there... and a day later the
    // next entry waits.
    SetZone("PST8");
    Now("2026-03-06T08:30:00-08:00");
    EXPECT_EQ(manager->GetClaimingDataIndex(), std::nullopt);
    Now("2026-03-07T00:30:00-08:00");
    EXPECT_EQ(manager->GetClaimingDataIndex(), 2);
}

TEST_F(DailyRewardTest, TheSequenceEndsForGood) {
    Now("2026-03-05T10:00:00Z");
    PrefsContainer::DailyRewardIndex = 3;
    EXPECT_EQ(manager->GetClaimingDataIndex(), std::nullopt);
    manager->ClaimLast(1);
    EXPECT_EQ(PrefsContainer::DailyRewardIndex, 3);
    EXPECT_EQ(PrefsContainer::XP, 0);
    EXPECT_EQ(manager->GetData(3).XpCount, 0);
    EXPECT_EQ(manager->GetData(-1).XpCount, 0);
    // A damaged negative count starts at the first day, never outside the list.
    PrefsContainer::DailyRewardIndex = -4;
    EXPECT_EQ(manager->GetClaimingDataIndex(), 0);
}

TEST_F(DailyRewardTest, TheDoubledClaimDoublesTheXp) {
    Now("2026-03-05T10:00:00Z");
    manager->ClaimLast(2);
    EXPECT_EQ(PrefsContainer::XP, 300);
}

TEST_F(DailyRewardTest, ASkinsDayOpensAndEquipsTheBowAndTheHands) {
    Now("2026-03-05T10:00:00Z");
    PrefsContainer::DailyRewardIndex = 2;
    ASSERT_FALSE(gifts->GetBowData(KillEffect::NANO)->IsOpened());
    manager->ClaimLast(1);
    EXPECT_TRUE(gifts->GetBowData(KillEffect::NANO)->IsOpened());
    EXPECT_TRUE(gifts->GetHandData(HandType::NANO)->IsOpened());
    EXPECT_EQ(&gifts->SelectedBowEffectData(), gifts->GetBowData(KillEffect::NANO));
    EXPECT_EQ(&gifts->SelectedHandGiftData(), gifts->GetHandData(HandType::NANO));
    EXPECT_EQ(PrefsContainer::XP, 0);
}

TEST_F(DailyRewardTest, TheCheatForgetsTheDateButNotTheDay) {
    Now("2026-03-05T10:00:00Z");
    manager->ClaimLast(1);
    ASSERT_EQ(manager->GetClaimingDataIndex(), std::nullopt);
    manager->ClearDailyRewardDate();
    EXPECT_EQ(PrefsContainer::LastDateClaimDailyReward.Get(), "");
    EXPECT_EQ(manager->GetClaimingDataIndex(), 1);
}

TEST(DailyRewardSettings, TheShippedSequenceLoadsAndNamesGifts) {
    Settings::SetDataDir(fs::path(FLETCH_SOURCE_DIR) / "data");
    const auto* settings = Settings::GetSettingsObject<DailyRewardSettings>();
    ASSERT_NE(settings, nullptr);
    ASSERT_FALSE(settings->Datas.empty());
    const auto* gifts = Settings::GetSettingsObject<GiftSettings>();
    ASSERT_NE(gifts, nullptr);
    for (const DailyRewardData& d : settings->Datas) {
        if (d.RewardType != DailyRewardType::Skins) continue;
        bool bow = false, hands = false;
        for (const auto& b : gifts->BowWithEffectDatas) bow |= b.KillEffect == d.Bow;
        for (const auto& h : gifts->HandGiftDatas) hands |= h.HandType == d.Hands;
        EXPECT_TRUE(bow && hands) << d.RewardText;
    }
    Settings::Reset();
}

}  // namespace
}  // namespace fletch
