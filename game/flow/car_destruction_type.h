#pragma once
// How an enemy car breaks down when it is destroyed; the level manager deals them out of a
// no-repeat bag.

#include "core/helpers/enum_extensions.h"

#include <array>
#include <string_view>

namespace fletch {

enum class CarDestructionType { Smoke = 0, BrokenWheels = 1, Spin = 2 };

template <>
struct EnumNames<CarDestructionType> {
    static constexpr std::string_view TypeName = "CarDestructionType";
    static constexpr std::array<EnumEntry<CarDestructionType>, 3> Values{{
        {CarDestructionType::Smoke, "Smoke"},
        {CarDestructionType::BrokenWheels, "BrokenWheels"},
        {CarDestructionType::Spin, "Spin"},
    }};
};

}  // namespace fletch
