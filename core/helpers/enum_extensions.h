#pragma once
// Names of enumeration values. The game uses them as texts: pool keys ("FX_SuperShoot" /
// "FrostSuperShootEffect"), sound keys ("{type}.{value}"), preference keys, animator
// parameters. An enumeration gets names by specialising EnumNames next to it:
//
//   enum class Fruit { Apple = 0, Pear = 1 };
//   template <>
//   struct EnumNames<Fruit> {
//       static constexpr std::string_view TypeName = "Fruit";  // simple name, no scope
//       static constexpr std::array<EnumEntry<Fruit>, 2> Values{{
//           {Fruit::Apple, "Apple"},
//           {Fruit::Pear, "Pear"},
//       }};
//   };
//
// Values are listed in declaration order; that is the order Values() and Count() give.

#include <array>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace fletch {

template <class E>
struct EnumEntry {
    E value;
    std::string_view name;
};

// Specialised per enumeration (see above); the primary template has no names.
template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
    { EnumNames<E>::TypeName } -> std::convertible_to<std::string_view>;
    EnumNames<E>::Values.size();
};

namespace EnumExtensions {

// The number of values of the enumeration.
template <NamedEnum E>
constexpr size_t Count() {
    return EnumNames<E>::Values.size();
}

// The simple name of the enumeration's type ("FX_SuperShoot", not "PoolEnums.FX_SuperShoot").
template <NamedEnum E>
constexpr std::string_view TypeName() {
    return EnumNames<E>::TypeName;
}

// The value's name; empty for a number that is not one of the values.
template <NamedEnum E>
constexpr std::string_view Name(E value) {
    for (const auto& entry : EnumNames<E>::Values)
        if (entry.value == value) return entry.name;
    return {};
}

// The value with this exact name; false (and `out` untouched) when there is none.
template <NamedEnum E>
constexpr bool TryParse(std::string_view text, E& out) {
    for (const auto& entry : EnumNames<E>::Values) {
        if (entry.name == text) {
            out = entry.value;
            return true;
        }
    }
    return false;
}

// "{type}.{value}", e.g. "Sounds.Shot" (the key format of sounds).
template <NamedEnum E>
std::string Key(E value) {
    std::string key(TypeName<E>());
    key += '.';
    key += Name(value);
    return key;
}

// All values in declaration order.
template <NamedEnum E>
constexpr std::array<E, Count<E>()> Values() {
    std::array<E, Count<E>()> out{};
    for (size_t i = 0; i < out.size(); ++i) out[i] = EnumNames<E>::Values[i].value;
    return out;
}

}  // namespace EnumExtensions
}  // namespace fletch
