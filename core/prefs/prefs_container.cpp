#include "core/prefs/prefs_container.h"

#include "engine/prefs/prefs.h"

namespace fletch {

std::string_view PrefsKeyName(PrefsKey key) {
    switch (key) {
        case PrefsKey::Level: return "Level";
        case PrefsKey::XP: return "XP";
        case PrefsKey::SelectedBowIndex: return "SelectedBowIndex";
        case PrefsKey::IsUseHaptic: return "IsUseHaptic";
        case PrefsKey::SelectedHandIndex: return "SelectedHandIndex";
        case PrefsKey::SuperShootCount: return "SuperShootCount";
        case PrefsKey::DailyRewardIndex: return "DailyRewardIndex";
        case PrefsKey::LastDateClaimDailyReward: return "LastDateClaimDailyReward";
        case PrefsKey::LootKey: return "LootKey";
        case PrefsKey::RandomIndexGiftType: return "RandomIndexGiftType";
        case PrefsKey::RateUsDateShow: return "RateUsDateShow";
        case PrefsKey::IsTutorialLootKey: return "IsTutorialLootKey";
        case PrefsKey::SkipRewardTickets: return "SkipRewardTickets";
    }
    return "";
}

namespace prefs_detail {
int ReadInt(std::string_view key, int fallback) { return engine::Prefs::GetInt(key, fallback); }
void WriteInt(std::string_view key, int value) { engine::Prefs::SetInt(key, value); }
std::string ReadString(std::string_view key) { return engine::Prefs::GetString(key, ""); }
void WriteString(std::string_view key, std::string_view value) {
    engine::Prefs::SetString(key, value);
}
}  // namespace prefs_detail

}  // namespace fletch

namespace fletch {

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
