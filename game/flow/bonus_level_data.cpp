/*
 * Turns the two bonus blocks of a level file into plain structs, checking each value as it is
 * read. ReadBonusBlock and ReadBonusWithCarBlock share the small helpers above them, which read a
 * value, compare it with its limits and report a fault through the reader that holds it. Optional
 * numbers take the struct's own initial value as fallback, so a default is written once, in the
 * header. Checks that span several values run after the single ones, when the values they compare
 * have been read.
 */
#include "game/flow/bonus_level_data.h"

#include "core/helpers/enum_json.h"
#include "engine/assets/json_reader.h"
#include "game/flow/level_ranges.h"

#include <fmt/format.h>

namespace fletch {
namespace {

using engine::JsonReader;

constexpr auto kEnemyTypeNames = EnumJsonNames<EnemyType>();
constexpr auto kCarNames = EnumJsonNames<EnemyCarKind>();

glm::vec3 Point(const JsonReader& r, std::string_view key) {
    const glm::vec3 p = r.Vec3(key);
    CheckRange(r, key, p, LevelQuantity::Position);
    return p;
}

// The fallback is checked like an authored value, so a default in the header must lie within the
// limits passed here.
float Between(const JsonReader& r, std::string_view key, float fallback, float min, float max,
              std::string_view unit) {
    const float v = r.Float(key, fallback);
    // Written as a negated "in range" test so that a NaN, for which both comparisons are false, is
    // refused too.
    if (!(v >= min && v <= max))
        r.Fail(key, fmt::format("must be from {} to {} {}, got {}", min, max, unit, v));
    return v;
}

// A pair [min, max] of seconds, each in [lo, hi], min not above max.
glm::vec2 SecondsRange(const JsonReader& r, std::string_view key, glm::vec2 fallback, float lo,
                       float hi) {
    const glm::vec2 v = r.Vec2(key, fallback);
    // Three comparisons are enough: with min not below lo, max not above hi and min not above max,
    // both ends lie in the range. [4, 4] passes and gives a fixed gap, while [4, 3] is refused.
    if (!(v.x >= lo && v.y <= hi && v.x <= v.y))
        r.Fail(key, fmt::format("must be [min, max] seconds with {} <= min <= max <= {}, got "
                                "[{}, {}]",
                                lo, hi, v.x, v.y));
    return v;
}

float Chance(const JsonReader& r) {
    return Between(r, "chance", 1.0f, 0.0f, kMaxBonusChance, "(a relative weight)");
}

// Takes the sum of weights already read by Chance. None of them is negative, so the sum is 0 only
// when every weight is 0.
void NeedSomeWeight(const JsonReader& r, std::string_view key, float total) {
    if (!(total > 0.0f)) r.Fail(key, "every chance is 0: nothing could ever be picked");
}

}  // namespace

BonusLevelData ReadBonusBlock(const JsonReader& r) {
    BonusLevelData b;
    b.lookPoint = Point(r, "lookPoint");
    b.duration = Between(r, "duration", b.duration, kMinBonusDuration, kMaxBonusDuration, "s");
    b.startEnemies = r.Int("startEnemies", b.startEnemies);
    if (b.startEnemies < 0 || b.startEnemies > kMaxBonusStartEnemies)
        r.Fail("startEnemies",
               fmt::format("must be from 0 to {}, got {}", kMaxBonusStartEnemies, b.startEnemies));
    // The box may be left out only when startEnemies is 0, and then its fields keep their
    // defaults. A box that is present is checked even if no enemy will stand in it.
    if (auto box = r.OptionalObject("startBox")) {
        b.startBoxCentre = Point(*box, "position");
        b.startBoxSize = box->Vec3("size");
        CheckRange(*box, "size", b.startBoxSize, LevelQuantity::Size);
        b.startBoxYaw = box->Float("yaw", 0.0f);
        CheckRange(*box, "yaw", b.startBoxYaw, LevelQuantity::Angle);
    } else if (b.startEnemies > 0) {
        r.Fail("startBox",
               "is required when startEnemies is more than 0: that is where they stand");
    }
    const std::vector<JsonReader> lines = r.List("spawnLines");
    CheckLength(r, "spawnLines", lines.size());
    if (lines.empty())
        r.Fail("spawnLines", "needs at least one line: later enemies come from them");
    for (const JsonReader& l : lines) b.spawnLines.push_back({Point(l, "from"), Point(l, "to")});
    const std::vector<JsonReader> destinations = r.List("destinations");
    CheckLength(r, "destinations", destinations.size());
    if (destinations.empty())
        r.Fail("destinations", "needs at least one point: enemies run to them");
    for (const JsonReader& d : destinations) {
        // Each destination is a bare vector and not an object with keys, so the element's own
        // reader does the reading and names the faulty entry.
        b.destinations.push_back(d.AsVec3());
        CheckRange(d, b.destinations.back(), LevelQuantity::Position);
    }
    const std::vector<JsonReader> enemies = r.List("enemies");
    CheckLength(r, "enemies", enemies.size());
    if (enemies.empty()) r.Fail("enemies", "needs at least one enemy kind");
    float total = 0.0f;
    for (const JsonReader& e : enemies) {
        BonusSpawnerEntryData entry;
        entry.kind = e.Enum<EnemyType>("kind", kEnemyTypeNames);
        // The name table accepts every EnemyType, so the kinds that do not belong in a bonus level
        // have to be turned away separately.
        if (entry.kind != EnemyType::Bonus && entry.kind != EnemyType::BonusExplosion)
            e.Fail("kind", "a bonus level holds enemies of kind Bonus or BonusExplosion");
        entry.chance = Chance(e);
        total += entry.chance;
        b.enemies.push_back(entry);
    }
    NeedSomeWeight(r, "enemies", total);
    const std::vector<int> wave = r.IntList("waveSize", {b.waveSize.x, b.waveSize.y});
    // The length is tested first because the later tests index the list. Min must be strictly
    // below max, as max itself is not drawn: [1, 3] gives waves of 1 or 2, and [2, 2] would leave
    // nothing to draw.
    if (wave.size() != 2 || wave[0] < 1 || wave[1] > kMaxBonusWave || wave[0] >= wave[1])
        r.Fail("waveSize", fmt::format("must be [min, max] with 1 <= min < max <= {} (a wave "
                                       "draws below max)",
                                       kMaxBonusWave));
    b.waveSize = {wave[0], wave[1]};
    b.waveSeconds =
        SecondsRange(r, "waveSeconds", b.waveSeconds, kMinBonusWaveSeconds, kMaxBonusWaveSeconds);
    return b;
}

BonusWithCarLevelData ReadBonusWithCarBlock(const JsonReader& r) {
    BonusWithCarLevelData b;
    b.lookPoint = Point(r, "lookPoint");
    b.duration = Between(r, "duration", b.duration, kMinBonusDuration, kMaxBonusDuration, "s");
    b.torque = Between(r, "torque", b.torque, 50.0f, 2000.0f, "N m");
    b.maxTorque = Between(r, "maxTorque", b.maxTorque, 50.0f, 5000.0f, "N m");
    // Compares the final values, defaults included. A file that sets torque to 300 and omits
    // maxTorque fails, because the default maximum is 200.
    if (b.torque > b.maxTorque)
        r.Fail("torque",
               fmt::format("is {} but must not exceed maxTorque ({})", b.torque, b.maxTorque));
    b.maxVelocity = Between(r, "maxVelocity", b.maxVelocity, 5.0f, 40.0f, "units per second");
    const std::vector<JsonReader> lanes = r.List("lanes");
    CheckLength(r, "lanes", lanes.size());
    if (lanes.empty()) r.Fail("lanes", "needs at least one lane");
    for (const JsonReader& l : lanes) {
        BonusCarLaneData lane;
        lane.from = Point(l, "from");
        lane.to = Point(l, "to");
        lane.spawnSeconds = SecondsRange(l, "spawnSeconds", lane.spawnSeconds, kMinBonusWaveSeconds,
                                         kMaxBonusWaveSeconds);
        b.lanes.push_back(lane);
    }
    const std::vector<JsonReader> groups = r.List("carGroups");
    CheckLength(r, "carGroups", groups.size());
    if (groups.empty()) r.Fail("carGroups", "needs at least one car group");
    float total = 0.0f;
    for (const JsonReader& g : groups) {
        BonusCarGroupData group;
        // A kind listed twice is kept twice. As one entry is drawn uniformly, repeating a kind
        // raises its share within the group.
        for (const JsonReader& k : g.List("cars"))
            group.cars.push_back(static_cast<EnemyCarKind>(k.AsEnumValue(kCarNames)));
        if (group.cars.empty()) g.Fail("cars", "needs at least one enemy car kind");
        group.chance = Chance(g);
        total += group.chance;
        b.carGroups.push_back(std::move(group));
    }
    NeedSomeWeight(r, "carGroups", total);
    return b;
}

}  // namespace fletch
