#pragma once
// The small enumerations shared by the level catalogue, the levels and their stations.
// Their value names are also the texts of the level files (data/levels/README.md).

#include "core/helpers/enum_extensions.h"

#include <array>
#include <string_view>

namespace fletch {

// Which kind of level a level object is. Bonus levels are Bonus and BonusWithCar; car
// levels are Chase and BonusWithCar.
enum class LevelType { Nan = 0, Escape = 1, Chase = 2, Bonus = 3, BonusWithCar = 4 };

// Flags: a level is Day or Night; scenery marked All shows in both.
enum class LevelThemeType { Night = 2, Day = 4, All = 6 };

// True when `theme` has no flag outside `allowed`: a request for All fits every entry, a
// Night object shows only in Night levels.
constexpr bool ThemeFits(LevelThemeType theme, LevelThemeType allowed) {
    return (static_cast<int>(theme) & ~static_cast<int>(allowed)) == 0;
}

// How the character travels to a station. Ladder, Fan and Zipline keep the numbers of the
// authored traffic kinds; Walk (a plain run along the path) comes after them.
enum class MovementTrafficType { Ladder = 0, Fan = 1, Zipline = 2, Walk = 3 };

constexpr bool IsBonusLevelType(LevelType t) {
    return t == LevelType::Bonus || t == LevelType::BonusWithCar;
}
constexpr bool IsCarLevelType(LevelType t) {
    return t == LevelType::Chase || t == LevelType::BonusWithCar;
}

template <>
struct EnumNames<LevelType> {
    static constexpr std::string_view TypeName = "LevelType";
    static constexpr std::array<EnumEntry<LevelType>, 5> Values{{
        {LevelType::Nan, "Nan"},
        {LevelType::Escape, "Escape"},
        {LevelType::Chase, "Chase"},
        {LevelType::Bonus, "Bonus"},
        {LevelType::BonusWithCar, "BonusWithCar"},
    }};
};

template <>
struct EnumNames<LevelThemeType> {
    static constexpr std::string_view TypeName = "LevelThemeType";
    static constexpr std::array<EnumEntry<LevelThemeType>, 3> Values{{
        {LevelThemeType::Night, "Night"},
        {LevelThemeType::Day, "Day"},
        {LevelThemeType::All, "All"},
    }};
};

template <>
struct EnumNames<MovementTrafficType> {
    static constexpr std::string_view TypeName = "MovementTrafficType";
    static constexpr std::array<EnumEntry<MovementTrafficType>, 4> Values{{
        {MovementTrafficType::Ladder, "Ladder"},
        {MovementTrafficType::Fan, "Fan"},
        {MovementTrafficType::Zipline, "Zipline"},
        {MovementTrafficType::Walk, "Walk"},
    }};
};

}  // namespace fletch
