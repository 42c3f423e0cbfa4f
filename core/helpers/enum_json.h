#pragma once
// The names of a NamedEnum in the form engine::JsonReader reads enumerations by:
//
//   static constexpr auto kPoolTypeNames = EnumJsonNames<PoolType>();
//   type = reader.Enum<PoolType>("PoolControllerType", kPoolTypeNames, type);

#include "core/helpers/enum_extensions.h"
#include "engine/assets/json_reader.h"

#include <array>

namespace fletch {

template <NamedEnum E>
constexpr std::array<engine::EnumName, EnumExtensions::Count<E>()> EnumJsonNames() {
    std::array<engine::EnumName, EnumExtensions::Count<E>()> out{};
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = {EnumNames<E>::Values[i].name, static_cast<int>(EnumNames<E>::Values[i].value)};
    }
    return out;
}

}  // namespace fletch
