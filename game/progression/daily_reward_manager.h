#pragma once
// The daily reward: one entry of an authored sequence per local calendar day, from the
// settings asset data/Core/DailyRewardSettings.json (day 1 first):
//
//   {
//     "class": "DailyRewardSettings",
//     "Datas": [{"RewardType": "Xp", "XpCount": 150},
//               {"RewardType": "Skins", "Bow": "NANO", "Hands": "NANO",
//                "RewardText": "NANO SET"}]
//   }
//
// "DailyRewardIndex" counts the claims made; "LastDateClaimDailyReward" holds the moment of
// the last one as a date text (core/prefs/date_text.h). Days are compared in the player's
// current local time zone: the stored moment is an absolute instant, so a change of zone
// moves the day it falls on but never makes two claims fall on one day.
//
// A stored date that cannot be trusted must not lock the reward for ever nor give a second
// one the same day, so it is counted as a claim made now (today is taken, tomorrow the
// next entry waits):
//   - an unreadable date text;
//   - a moment more than kMaxClaimAhead ahead of the clock (a clock set far back, or a
//     date written by a clock that ran wrong).
// A moment less far ahead (a clock set back a little) waits, as any claim does, until the
// calendar passes its day.

#include "core/helpers/enum_extensions.h"
#include "core/prefs/date_text.h"
#include "core/settings/settings.h"
#include "engine/core/object.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fletch {

enum class KillEffect;
enum class HandType : int32_t;

enum class DailyRewardType : int32_t { Xp = 0, Skins = 1 };
template <>
struct EnumNames<DailyRewardType> {
    static constexpr std::string_view TypeName = "DailyRewardType";
    static constexpr std::array<EnumEntry<DailyRewardType>, 2> Values{{
        {DailyRewardType::Xp, "Xp"},
        {DailyRewardType::Skins, "Skins"},
    }};
};

struct DailyRewardData {
    DailyRewardType RewardType = DailyRewardType::Xp;
    int XpCount = 0;         // XP of an Xp day, 0..DailyRewardSettings::kMaxXp
    KillEffect Bow{};        // a Skins day's bow (a gift of the bow list)
    HandType Hands{};        // a Skins day's hands (a gift of the hand list)
    std::string RewardText;  // label of a Skins day
};

class DailyRewardSettings : public SettingsAsset {
public:
    static constexpr const char* ClassName = "DailyRewardSettings";
    static constexpr int kMaxXp = 100000;   // XP of one day
    static constexpr size_t kMaxDays = 28;  // the page shows at most this many tiles

    std::vector<DailyRewardData> Datas;

    void Load(const engine::JsonReader& reader);
};

class DailyRewardManager : public engine::Behaviour {
public:
    // How far ahead of the clock a stored claim may lie before it is not believed.
    static constexpr std::chrono::hours kMaxClaimAhead{48};

    // Takes the sequence from data/Core unless SetDatas gave one; registers the cheat.
    void Init();
    bool IsInited() const { return _isInited; }
    void SetDatas(std::vector<DailyRewardData> datas);
    // Takes the sequence from data/Core now (the page is built from its length).
    void LoadDatas();
    const std::vector<DailyRewardData>& Datas() const { return _datas; }

    // The entry that may be claimed now, or none (claimed today, or the sequence is over).
    std::optional<int> GetClaimingDataIndex();
    // The entry at `index`; the empty record outside the sequence.
    DailyRewardData GetData(int index) const;
    // Grants the entry at the stored index (XP times `multiplier`, or both skins), stores
    // the moment and counts the claim. Nothing when the sequence is over.
    void ClaimLast(float multiplier);
    // The cheat "ClearDailyRewardDate": forgets the last claim's date (not the index).
    void ClearDailyRewardDate();
    // The stored claim count, never below 0.
    static int StoredIndex();

private:
    void StampNow();

    std::vector<DailyRewardData> _datas;
    bool _hasDatas = false;
    std::optional<DateTime> _lastClaimDate;
    bool _isInited = false;
};

}  // namespace fletch
