/*
 * Runs a sequence of daily rewards, one claim per local calendar day. The preferences hold the
 * progress: the index of the next day to claim and the date text of the last claim. Init loads the
 * days once, GetClaimingDataIndex decides whether one can be claimed now, and ClaimLast grants it,
 * stamps the date and moves the index on. The sequence doesn't wrap, and missed days don't reset
 * it.
 */
#include "game/progression/daily_reward_manager.h"

#include "core/cheat/cheat_manager.h"
#include "core/helpers/enum_json.h"
#include "core/prefs/prefs_container.h"
#include "engine/assets/json_reader.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "game/flow/game_manager.h"
#include "game/progression/gift_controller.h"
#include "game/progression/rank_controller.h"

#include <fmt/format.h>

#include <cmath>
#include <ctime>

namespace fletch {
namespace {

constexpr const char* kFile = "DailyRewardSettings";

// Days since 1970-01-01 of the local calendar date of `moment` (the zone in force now).
long long LocalDay(DateTime moment) {
    const std::time_t t = std::chrono::system_clock::to_time_t(moment);
    std::tm local{};
    localtime_r(&t, &local);
    int y = local.tm_year + 1900;
    const unsigned m = static_cast<unsigned>(local.tm_mon + 1);
    const unsigned d = static_cast<unsigned>(local.tm_mday);
    // The year is counted from March, so January and February belong to the year before and a leap
    // day falls at its end.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. The -399 makes the division round down for negative
    // years.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 1970-01-01 becomes year 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 -
    // 719468 = 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

}  // namespace

void DailyRewardSettings::Load(const engine::JsonReader& r) {
    static constexpr auto kTypes = EnumJsonNames<DailyRewardType>();
    static constexpr auto kEffects = EnumJsonNames<KillEffect>();
    static constexpr auto kHands = EnumJsonNames<HandType>();
    Datas.clear();
    const std::vector<engine::JsonReader> days = r.List("Datas");
    if (days.empty()) r.Fail("Datas", "must hold at least one day");
    if (days.size() > kMaxDays)
        r.Fail("Datas",
               fmt::format("holds {} days; the page shows at most {}", days.size(), kMaxDays));
    for (const engine::JsonReader& e : days) {
        DailyRewardData d;
        d.RewardType = e.Enum<DailyRewardType>("RewardType", kTypes);
        // An XP day reads only its amount; any other type must name a bow, hands and a label.
        if (d.RewardType == DailyRewardType::Xp) {
            d.XpCount = e.Int("XpCount");
            if (d.XpCount < 1 || d.XpCount > kMaxXp)
                e.Fail("XpCount", fmt::format("must be 1..{} XP", static_cast<int>(kMaxXp)));
        } else {
            d.Bow = e.Enum<KillEffect>("Bow", kEffects);
            d.Hands = e.Enum<HandType>("Hands", kHands);
            d.RewardText = e.String("RewardText");
            if (d.RewardText.empty()) e.Fail("RewardText", "a skins day needs its label");
        }
        Datas.push_back(std::move(d));
    }
}

void DailyRewardManager::SetDatas(std::vector<DailyRewardData> datas) {
    _datas = std::move(datas);
    // Keeps Init from replacing these days with those of the settings asset.
    _hasDatas = true;
}

void DailyRewardManager::LoadDatas() {
    if (const auto* settings = Settings::GetSettingsObject<DailyRewardSettings>())
        _datas = settings->Datas;
    else
        engine::Log::Error("DailyRewardManager: no {} in data/Core; no daily rewards", kFile);
    // Set even when the settings are missing, so a later Init neither tries again nor repeats the
    // error.
    _hasDatas = true;
}

// May be called repeatedly: the stored date is read afresh each time, but the cheat button is
// added only on the first call.
void DailyRewardManager::Init() {
    if (!_hasDatas) LoadDatas();
    const std::string text = PrefsContainer::LastDateClaimDailyReward;
    _lastClaimDate = text.empty() ? std::nullopt : ReadDateText(text);
    if (!_isInited)
        CheatManager::AddButton("Cheat Menu", "", "ClearDailyRewardDate",
                                [this] { ClearDailyRewardDate(); });
    _isInited = true;
}

int DailyRewardManager::StoredIndex() {
    // A negative stored index counts as the first day.
    return std::max(0, PrefsContainer::DailyRewardIndex.Get());
}

void DailyRewardManager::StampNow() {
    _lastClaimDate = engine::Clock::Now();
    PrefsContainer::LastDateClaimDailyReward = WriteDateText(*_lastClaimDate);
}

// Returns the index of the day that can be claimed now, or nothing when the sequence is finished
// or the last claim was made today. It can also write: a date it can't use is replaced by the
// present moment, which delays the reward to the next local day but keeps the index.
std::optional<int> DailyRewardManager::GetClaimingDataIndex() {
    const int index = StoredIndex();
    if (index >= static_cast<int>(_datas.size())) return std::nullopt;
    // The store is read each time: the cheat or another part may have changed it.
    const std::string text = PrefsContainer::LastDateClaimDailyReward;
    if (text.empty()) return index;
    const DateTime now = engine::Clock::Now();
    const std::optional<DateTime> last = ReadDateText(text);
    if (!last) {
        engine::Log::Error(
            "DailyRewardManager: LastDateClaimDailyReward: unreadable date text {}; counted "
            "as a claim made now",
            text);
        // Without a new stamp the same text would fail on every call and the reward would stay
        // locked.
        StampNow();
        return std::nullopt;
    }
    // Happens when the clock was set back after a claim. Left alone, the date would block rewards
    // until the clock caught up with it; a smaller lead is simply waited out.
    if (*last - now > kMaxClaimAhead) {
        engine::Log::Warning(
            "DailyRewardManager: LastDateClaimDailyReward: {} lies more than {} h ahead of the "
            "clock; counted as a claim made now",
            text, kMaxClaimAhead.count());
        StampNow();
        return std::nullopt;
    }
    _lastClaimDate = last;
    // Compares dates, not elapsed hours: after a claim at 23:50 the next day opens at midnight,
    // ten minutes later, while one at 00:10 locks the rest of that day.
    if (LocalDay(*last) < LocalDay(now)) return index;
    return std::nullopt;
}

// An index outside the sequence gives a default record.
DailyRewardData DailyRewardManager::GetData(int index) const {
    if (index < 0 || index >= static_cast<int>(_datas.size())) return {};
    return _datas[static_cast<size_t>(index)];
}

// Grants the day at the stored index without looking at the date, so the caller must first learn
// from GetClaimingDataIndex that it is open.
void DailyRewardManager::ClaimLast(float multiplier) {
    const int index = StoredIndex();
    if (index >= static_cast<int>(_datas.size())) {
        engine::Log::Error("DailyRewardManager: claim of day {} past the sequence's end ({} days)",
                           index + 1, _datas.size());
        return;
    }
    const DailyRewardData& e = _datas[static_cast<size_t>(index)];
    GameManager* gm = GameManager::Instance();
    if (e.RewardType == DailyRewardType::Xp) {
        // Halves go to the even neighbour (the default rounding mode).
        const int xp =
            static_cast<int>(std::nearbyint(static_cast<double>(e.XpCount) * multiplier));
        // Without a rank controller the XP is added straight to the stored total.
        if (RankController* ranks = gm ? gm->GetRankController() : nullptr)
            ranks->AddXP(xp);
        else
            PrefsContainer::XP.Add(xp);
    } else if (GiftController* gifts = GiftController::Current()) {
        // Bow and hands are looked up separately, so a bad name for one is logged and the other is
        // still opened and equipped.
        if (BowWithEffectData* bow = gifts->GetBowData(e.Bow)) {
            bow->SetOpen(ChangeCondition::daily_bonus);
            bow->Equip();
        } else {
            engine::Log::Error("DailyRewardManager: day {} names a bow that is not a gift",
                               index + 1);
        }
        if (HandGiftData* hands = gifts->GetHandData(e.Hands)) {
            hands->SetOpen(ChangeCondition::daily_bonus);
            hands->Equip();
        } else {
            engine::Log::Error("DailyRewardManager: day {} names hands that are not a gift",
                               index + 1);
        }
    }
    StampNow();
    // After the last day the index equals the number of days, which GetClaimingDataIndex reads as
    // finished.
    PrefsContainer::DailyRewardIndex = index + 1;
}

// Forgets when the last claim was made but not how far the sequence has come, so the next
// unclaimed day opens at once.
void DailyRewardManager::ClearDailyRewardDate() {
    _lastClaimDate.reset();
    PrefsContainer::LastDateClaimDailyReward = "";
}

}  // namespace fletch
