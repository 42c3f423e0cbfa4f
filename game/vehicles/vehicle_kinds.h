#pragma once
// The kinds of enemy cars and road pieces the chase levels name in their files.

#include "core/helpers/enum_extensions.h"

#include <array>
#include <string_view>

namespace fletch {

// The enemy car kinds of the level files: a jeep with a driver and a passenger who is there
// half of the time, a pickup with two riders in the back, a buggy with only a driver, and a
// jeep whose passenger carries a balloon that blows the car up.
enum class EnemyCarKind { Jeep = 0, Pickup = 1, Buggy = 2, BalloonJeep = 3 };
// The road pieces: open fields, a town edge, a forest.
enum class RoadPieceKind { Fields = 0, Town = 1, Forest = 2 };

template <>
struct EnumNames<EnemyCarKind> {
    static constexpr std::string_view TypeName = "EnemyCarKind";
    static constexpr std::array<EnumEntry<EnemyCarKind>, 4> Values{{
        {EnemyCarKind::Jeep, "Jeep"},
        {EnemyCarKind::Pickup, "Pickup"},
        {EnemyCarKind::Buggy, "Buggy"},
        {EnemyCarKind::BalloonJeep, "BalloonJeep"},
    }};
};

template <>
struct EnumNames<RoadPieceKind> {
    static constexpr std::string_view TypeName = "RoadPieceKind";
    static constexpr std::array<EnumEntry<RoadPieceKind>, 3> Values{{
        {RoadPieceKind::Fields, "Fields"},
        {RoadPieceKind::Town, "Town"},
        {RoadPieceKind::Forest, "Forest"},
    }};
};

}  // namespace fletch
