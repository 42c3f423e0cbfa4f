/*
 * Holds one table of limits per kind of quantity and tests loaded numbers against it. The
 * CheckRange overloads pass a scalar, or the three components of a vector, to Problem, which looks
 * up the row with RangeOf and returns a message or nothing. A message goes to the reader's Fail,
 * so the fault is tied to its place in the data. CheckLength applies the list row's upper limit
 * directly.
 */
#include "game/flow/level_ranges.h"

#include "engine/assets/json_reader.h"

#include <fmt/format.h>

#include <cmath>
#include <optional>
#include <string>

namespace fletch {
namespace {

struct Row {
    LevelQuantity quantity;
    LevelRange range;
};

// Wide enough for any level a phone can show, narrow enough that the navigation build, the
// physics and the float positions stay well inside what they handle.
constexpr Row kLevelRanges[] = {
    {LevelQuantity::Position, {-1000.0, 1000.0, false, "m", "a position"}},
    {LevelQuantity::Size, {0.0, 500.0, true, "m", "a size"}},
    {LevelQuantity::Angle, {-360.0, 360.0, false, "degrees", "an angle"}},
    {LevelQuantity::Radius, {0.0, 100.0, false, "m", "a radius"}},
    {LevelQuantity::Speed, {0.0, 100.0, false, "m/s", "a speed"}},
    {LevelQuantity::Duration, {0.0, 600.0, false, "s", "a duration"}},
    {LevelQuantity::Rank, {0.0, 100.0, false, "", "a rank"}},
    {LevelQuantity::Count, {0.0, 1000.0, false, "", "a count"}},
    {LevelQuantity::ListLength, {0.0, 1000.0, false, "elements", "a list"}},
};

// The g format drops trailing zeros and keeps six significant digits: 1000.0 prints as 1000, a
// million as 1e+06.
std::string Number(double v) {
    return fmt::format("{:g}", v);
}

// The problem text when `value` is out of range, or nothing.
std::optional<std::string> Problem(double value, LevelQuantity quantity) {
    const LevelRange& r = RangeOf(quantity);
    // The comparisons are negated so that NaN, which fails every comparison, counts as below the
    // minimum and is rejected. A size of 0 is refused because aboveMin is set, while a radius of 0
    // passes.
    const bool below = r.aboveMin ? !(value > r.min) : !(value >= r.min);
    if (!below && value <= r.max) return std::nullopt;
    const std::string unit = r.unit.empty() ? "" : " " + std::string(r.unit);
    // A size of 0 reads "0 is outside the range of a size, more than 0 and up to 500 m".
    return fmt::format("{} is outside the range of {}, {} {} {} {}{}", Number(value), r.what,
                       r.aboveMin ? "more than" : "from", Number(r.min),
                       r.aboveMin ? "and up to" : "to", Number(r.max), unit);
}

}  // namespace

const LevelRange& RangeOf(LevelQuantity quantity) {
    for (const Row& row : kLevelRanges) {
        if (row.quantity == quantity) return row.range;
    }
    return kLevelRanges[0].range;  // every kind has a row
}

void CheckRange(const engine::JsonReader& r, std::string_view key, double value,
                LevelQuantity quantity) {
    if (auto problem = Problem(value, quantity)) r.Fail(key, *problem);
}

void CheckRange(const engine::JsonReader& r, std::string_view key, const glm::vec3& value,
                LevelQuantity quantity) {
    for (int i = 0; i < 3; ++i) {
        // The index names the axis, 0 to 2: a position of (0, 2000, 0) is reported as element 1.
        if (auto problem = Problem(value[i], quantity))
            r.Fail(key, fmt::format("element {}: {}", i, *problem));
    }
}

void CheckRange(const engine::JsonReader& at, const glm::vec3& value, LevelQuantity quantity) {
    for (int i = 0; i < 3; ++i) {
        if (auto problem = Problem(value[i], quantity))
            at.Fail(fmt::format("element {}: {}", i, *problem));
    }
}

void CheckLength(const engine::JsonReader& r, std::string_view key, size_t length) {
    const LevelRange& range = RangeOf(LevelQuantity::ListLength);
    // Only the upper limit is tested, so an empty list passes, 1000 elements pass and 1001 fail.
    if (static_cast<double>(length) > range.max) {
        r.Fail(key, fmt::format("holds {} elements, more than {}", length, Number(range.max)));
    }
}

}  // namespace fletch
