#pragma once
// The weapon kinds a character can hold; a level names the one it is played with.

#include "core/helpers/enum_extensions.h"

#include <array>
#include <string_view>

namespace fletch {

enum class WeaponType { Knife = 0, Bow = 1, Shuriken = 2 };

template <>
struct EnumNames<WeaponType> {
    static constexpr std::string_view TypeName = "WeaponType";
    static constexpr std::array<EnumEntry<WeaponType>, 3> Values{{
        {WeaponType::Knife, "Knife"},
        {WeaponType::Bow, "Bow"},
        {WeaponType::Shuriken, "Shuriken"},
    }};
};

}  // namespace fletch
