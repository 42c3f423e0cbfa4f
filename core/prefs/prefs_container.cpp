/*
 * Reads and writes preference keys in the engine's store and lists them with their defaults. The
 * typed properties in the header turn a `PrefsKey` into its text and pass that to the functions
 * here. Ranged integers go through `ReadIntInRange`, which may write to the store while reading,
 * since it repairs what it finds; bools and strings take the plain reads.
 */
#include "core/prefs/prefs_container.h"

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <optional>

namespace fletch {

// These texts are the keys in the store, so changing one would orphan values already saved under
// it.
std::string_view PrefsKeyName(PrefsKey key) {
    switch (key) {
        case PrefsKey::Level:
            return "Level";
        case PrefsKey::XP:
            return "XP";
        case PrefsKey::SelectedBowIndex:
            return "SelectedBowIndex";
        case PrefsKey::IsUseHaptic:
            return "IsUseHaptic";
        case PrefsKey::SelectedHandIndex:
            return "SelectedHandIndex";
        case PrefsKey::SuperShootCount:
            return "SuperShootCount";
        case PrefsKey::DailyRewardIndex:
            return "DailyRewardIndex";
        case PrefsKey::LastDateClaimDailyReward:
            return "LastDateClaimDailyReward";
        case PrefsKey::LootKey:
            return "LootKey";
        case PrefsKey::RandomIndexGiftType:
            return "RandomIndexGiftType";
        case PrefsKey::RateUsDateShow:
            return "RateUsDateShow";
        case PrefsKey::IsTutorialLootKey:
            return "IsTutorialLootKey";
        case PrefsKey::SkipRewardTickets:
            return "SkipRewardTickets";
    }
    return "";
}

namespace prefs_detail {
// Repairs nothing; `BoolPref` compares the result with 1, so a stored 2 reads as false.
int ReadInt(std::string_view key, int fallback) {
    return engine::Prefs::GetInt(key, fallback);
}

int ReadIntInRange(std::string_view key, int fallback, int min, int max) {
    engine::PrefsStore& store = engine::Prefs::Current();
    const std::optional<engine::PrefsType> type = store.TypeOf(key);
    // An absent key is no damage: the fallback comes back unclamped, and nothing is written or
    // logged.
    if (!type) return fallback;
    std::string found;             // the damaged value as the log shows it
    std::optional<double> number;  // its number, when it has one
    switch (*type) {
        case engine::PrefsType::Int: {
            const std::optional<int64_t> v = store.GetInt64(key);
            if (!v) return fallback;
            if (*v >= min && *v <= max) return static_cast<int>(*v);
            found = std::to_string(*v);
            number = static_cast<double>(*v);
            break;
        }
        case engine::PrefsType::Float: {
            const float f = store.GetFloat(key, 0.0f);
            found = fmt::format("{}", f);
            // Even a whole float such as 3.0 counts as damage, because the type is wrong. 3.7
            // becomes 3; infinity and NaN leave `number` empty, so the fallback is used.
            if (std::isfinite(f)) number = std::floor(static_cast<double>(f));
            break;
        }
        case engine::PrefsType::String: {
            const std::string text = store.GetString(key, "");
            found = fmt::format("the text \"{}\"", text.substr(0, 40));
            long long n = 0;
            const char* end = text.data() + text.size();
            const auto [p, ec] = std::from_chars(text.data(), end, n);
            // The whole text must parse: "12" gives 12, while "12a", an empty text or a number too
            // large for `long long` leads to the fallback.
            if (ec == std::errc() && p == end && !text.empty()) number = static_cast<double>(n);
            break;
        }
    }
    // The copy must be made before `SetInt` below, because it reads the damaged value from the
    // store again.
    const std::string aside = std::string(key) + ".damaged";
    // Keeps the damaged value, with its type, for whoever looks into the store later.
    switch (*type) {
        case engine::PrefsType::Int:
            // Kept as decimal text, so a value wider than `int` survives whole. The dereference
            // relies on the first switch having returned when no integer was there.
            store.SetString(aside, std::to_string(*store.GetInt64(key)));
            break;
        case engine::PrefsType::Float:
            store.SetFloat(aside, store.GetFloat(key, 0.0f));
            break;
        case engine::PrefsType::String:
            store.SetString(aside, store.GetString(key, ""));
            break;
    }
    // Clamping happens in double, before the cast, so 5000000000 with a maximum of 1000000000
    // becomes 1000000000 instead of overflowing `int`.
    const int repaired = number ? static_cast<int>(std::clamp<double>(*number, min, max))
                                : std::clamp(fallback, min, max);
    engine::Log::Error(
        "preferences: {} holds {}, not a whole number from {} to {}; it now reads {} (the old "
        "value is kept as {})",
        key, found, min, max, repaired, aside);
    store.SetInt(key, repaired);
    return repaired;
}

void WriteInt(std::string_view key, int value) {
    engine::Prefs::SetInt(key, value);
}
std::string ReadString(std::string_view key) {
    return engine::Prefs::GetString(key, "");
}
void WriteString(std::string_view key, std::string_view value) {
    engine::Prefs::SetString(key, value);
}
}  // namespace prefs_detail

}  // namespace fletch

namespace fletch {

// Built once, on the first call. The defaults repeat those in `PrefsContainer`, so change both
// together; a bool is an Int here, as with `IsUseHaptic` at 1. The volumes have no `PrefsKey`.
const std::vector<PrefsCatalogueEntry>& PrefsCatalogue() {
    using T = PrefsCatalogueEntry::Type;
    static const std::vector<PrefsCatalogueEntry> kEntries = {
        {"Level", T::Int, 0, ""},
        {"XP", T::Int, 0, ""},
        {"SelectedBowIndex", T::Int, 0, ""},
        {"IsUseHaptic", T::Int, 1, ""},
        {"SelectedHandIndex", T::Int, 0, ""},
        {"SuperShootCount", T::Int, 0, ""},
        {"DailyRewardIndex", T::Int, 0, ""},
        {"LastDateClaimDailyReward", T::String, 0, ""},
        {"LootKey", T::Int, 0, ""},
        {"RandomIndexGiftType", T::Int, 0, ""},
        {"RateUsDateShow", T::String, 0, ""},
        {"IsTutorialLootKey", T::Int, 0, ""},
        {"SkipRewardTickets", T::Int, 0, ""},
        {"MasterVolume", T::Float, 1, ""},
        {"MusicVolume", T::Float, 1, ""},
        {"SoundVolume", T::Float, 1, ""},
    };
    return kEntries;
}

}  // namespace fletch
