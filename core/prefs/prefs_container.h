#pragma once
// Typed front for the game's main preference keys. Every read and write goes straight to
// the store (no cache), so every part of the game sees another's write at once.
//
//     int level = PrefsContainer::Level;
//     PrefsContainer::Level = level + 1;

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace fletch {

// The text of a key in the store is exactly the name of its value.
enum class PrefsKey {
    Level = 0,
    XP = 1,
    SelectedBowIndex = 2,
    IsUseHaptic = 3,
    SelectedHandIndex = 4,
    SuperShootCount = 5,
    DailyRewardIndex = 6,
    LastDateClaimDailyReward = 7,
    LootKey = 8,
    RandomIndexGiftType = 9,
    RateUsDateShow = 10,
    IsTutorialLootKey = 11,
    SkipRewardTickets = 12,
};

std::string_view PrefsKeyName(PrefsKey key);

// The largest value a stored counter (level, experience, stocks) holds. Far above what play
// reaches, and low enough that the game's own arithmetic on it (the level number shown,
// one more level) can never overflow; additions stop there instead of wrapping.
inline constexpr int kMaxStoredCounter = 1'000'000'000;

namespace prefs_detail {
int ReadInt(std::string_view key, int fallback);
// Reads an integer that must lie in min..max. A damaged value (out of range, a fraction, a
// text) logs one line naming the key, is kept in the store as "<key>.damaged", and is
// replaced by the nearest valid value (a fraction by the whole number below it, a text
// that is no number by `fallback`), so the next read is clean.
int ReadIntInRange(std::string_view key, int fallback, int min, int max);
void WriteInt(std::string_view key, int value);
std::string ReadString(std::string_view key);
void WriteString(std::string_view key, std::string_view value);
}  // namespace prefs_detail

// A stored integer property, kept within min..max: reads repair a damaged stored value
// (see ReadIntInRange), writes store the nearest value in range, Add saturates.
class IntPref {
public:
    constexpr IntPref(PrefsKey key, int fallback, int min = std::numeric_limits<int>::min(),
                      int max = std::numeric_limits<int>::max())
        : _key(key), _fallback(fallback), _min(min), _max(max) {}
    operator int() const { return Get(); }
    int Get() const {
        return prefs_detail::ReadIntInRange(PrefsKeyName(_key), _fallback, _min, _max);
    }
    const IntPref& operator=(int v) const {
        prefs_detail::WriteInt(PrefsKeyName(_key), std::clamp(v, _min, _max));
        return *this;
    }
    // Adds `delta`, stopping at the ends of the range; returns the stored result.
    int Add(int delta) const {
        const long long sum = static_cast<long long>(Get()) + delta;
        const int v = static_cast<int>(std::clamp<long long>(sum, _min, _max));
        prefs_detail::WriteInt(PrefsKeyName(_key), v);
        return v;
    }
    PrefsKey Key() const { return _key; }
    int Min() const { return _min; }
    int Max() const { return _max; }

private:
    PrefsKey _key;
    int _fallback;
    int _min;
    int _max;
};

// A stored bool: written as 1 or 0, true only when the stored integer is exactly 1.
class BoolPref {
public:
    constexpr BoolPref(PrefsKey key, bool fallback) : _key(key), _fallback(fallback) {}
    operator bool() const { return Get(); }
    bool Get() const { return prefs_detail::ReadInt(PrefsKeyName(_key), _fallback ? 1 : 0) == 1; }
    const BoolPref& operator=(bool v) const {
        prefs_detail::WriteInt(PrefsKeyName(_key), v ? 1 : 0);
        return *this;
    }

private:
    PrefsKey _key;
    bool _fallback;
};

// A stored text; absent reads as the empty text.
class StringPref {
public:
    constexpr explicit StringPref(PrefsKey key) : _key(key) {}
    operator std::string() const { return Get(); }
    std::string Get() const { return prefs_detail::ReadString(PrefsKeyName(_key)); }
    const StringPref& operator=(std::string_view v) const {
        prefs_detail::WriteString(PrefsKeyName(_key), v);
        return *this;
    }

private:
    PrefsKey _key;
};

struct PrefsContainer {
    static constexpr IntPref Level{PrefsKey::Level, 0, 0, kMaxStoredCounter};
    static constexpr IntPref XP{PrefsKey::XP, 0, 0, kMaxStoredCounter};
    static constexpr IntPref SelectedBowIndex{PrefsKey::SelectedBowIndex, 0};
    static constexpr BoolPref IsUseHaptic{PrefsKey::IsUseHaptic, true};
    static constexpr IntPref SelectedHandIndex{PrefsKey::SelectedHandIndex, 0};
    static constexpr IntPref SuperShootCount{PrefsKey::SuperShootCount, 0, 0, kMaxStoredCounter};
    static constexpr IntPref DailyRewardIndex{PrefsKey::DailyRewardIndex, 0};
    static constexpr StringPref LastDateClaimDailyReward{PrefsKey::LastDateClaimDailyReward};
    static constexpr IntPref LootKey{PrefsKey::LootKey, 0, 0, kMaxStoredCounter};
    static constexpr IntPref RandomIndexGiftType{PrefsKey::RandomIndexGiftType, 0};
    static constexpr StringPref RateUsDateShow{PrefsKey::RateUsDateShow};
    static constexpr BoolPref IsTutorialLootKey{PrefsKey::IsTutorialLootKey, false};
    static constexpr IntPref SkipRewardTickets{PrefsKey::SkipRewardTickets, 0, 0,
                                               kMaxStoredCounter};
};

}  // namespace fletch

namespace fletch {

// One key of the game's catalogue with its type in the store and its default.
struct PrefsCatalogueEntry {
    std::string_view key;
    enum class Type { Int, Float, String } type;
    double number;          // default of an int or float key (a bool is stored as 1 or 0)
    std::string_view text;  // default of a string key
};

// The main keys and the run-time keys with fixed names (the volumes), in catalogue order.
const std::vector<PrefsCatalogueEntry>& PrefsCatalogue();

}  // namespace fletch
