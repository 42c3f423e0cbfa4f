#pragma once
// The documented ranges of the numbers a level file holds (data/levels/README.md lists
// them). Every number a level loader reads belongs to one kind of quantity; the loader
// checks it with CheckRange, so a value the game cannot handle (a position a million
// metres out, a scenery box larger than the navigation build can take) is a
// "FILE: PATH: what is wrong" fault of the validator instead of a crash at play.
//
// A new level field picks the kind it belongs to; a field of a kind not listed here adds a
// row to kLevelRanges in level_ranges.cpp (and a line to the README).

#include <glm/vec3.hpp>

#include <cstddef>
#include <string_view>

namespace engine {
class JsonReader;
}

namespace fletch {

enum class LevelQuantity {
    Position,    // metres from the level's origin, each axis
    Size,        // metres, each side of a piece; more than 0
    Angle,       // degrees (yaw, Euler angles, turns)
    Radius,      // metres
    Speed,       // metres per second
    Duration,    // seconds (delays, times)
    Rank,        // an enemy's rank index
    Count,       // authored counts ("enemyCount")
    ListLength,  // elements of one list (stations, enemies of a station, points of a path)
};

struct LevelRange {
    double min;
    double max;
    bool aboveMin;  // the value must be more than min, not equal to it
    std::string_view unit;
    std::string_view what;  // "a position", for messages
};

const LevelRange& RangeOf(LevelQuantity quantity);

// DataError at r's field `key` when `value` (each component of a vector) is outside the
// range of its kind.
void CheckRange(const engine::JsonReader& r, std::string_view key, double value,
                LevelQuantity quantity);
void CheckRange(const engine::JsonReader& r, std::string_view key, const glm::vec3& value,
                LevelQuantity quantity);
// The same for the value `at` itself (a list element).
void CheckRange(const engine::JsonReader& at, const glm::vec3& value, LevelQuantity quantity);
// DataError at `key` when a list holds more than the ListLength range allows.
void CheckLength(const engine::JsonReader& r, std::string_view key, size_t length);

}  // namespace fletch
