/*
 * Reads a level's JSON into LevelData and refuses what breaks the format. ParseLevel works in two
 * stages: the Read functions take the fields and check each for its own limits, throwing at the
 * first fault; then, after unknown fields are rejected, the Check functions test rules that span
 * several fields. Faults of the second stage go through RuleFaults, which either throws or
 * collects them. The Check functions receive the readers again next to the parsed data, because a
 * fault is reported through the reader of the place it concerns.
 */
#include "game/flow/level_data.h"

#include "core/helpers/enum_json.h"
#include "engine/assets/data_error.h"
#include "engine/assets/json_reader.h"
#include "game/flow/level_ranges.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

namespace fletch {
namespace {

using engine::JsonReader;

// These tables hold the enum spellings accepted in level files and are computed at compile time.
constexpr auto kLevelTypeNames = EnumJsonNames<LevelType>();
constexpr auto kThemeNames = EnumJsonNames<LevelThemeType>();
constexpr auto kTravelNames = EnumJsonNames<MovementTrafficType>();
constexpr auto kEnemyTypeNames = EnumJsonNames<EnemyType>();
constexpr auto kLoopNames = EnumJsonNames<ModifierLoopType>();
constexpr auto kShapeNames = EnumJsonNames<SceneryShape>();
constexpr auto kWeaponNames = EnumJsonNames<WeaponType>();
constexpr auto kRoadNames = EnumJsonNames<RoadPieceKind>();
constexpr auto kCarNames = EnumJsonNames<EnemyCarKind>();

// The kind-specific block of each level kind; only the level's own may be present.
struct KindBlock {
    LevelType kind;
    const char* key;
};
// A new kind with its own block needs a row here; without one, ParseLevel could not tell the
// author which kind a misplaced block belongs to.
constexpr KindBlock kKindBlocks[] = {
    {LevelType::Escape, "escape"},
    {LevelType::Chase, "chase"},
    {LevelType::Bonus, "bonus"},
    {LevelType::BonusWithCar, "bonusWithCar"},
};

// Unit vector on the ground plane: yaw 0 gives (0, 0, 1) and yaw 90 gives (1, 0, 0).
glm::vec3 YawForward(float yawDegrees) {
    const float r = glm::radians(yawDegrees);
    return {std::sin(r), 0.0f, std::cos(r)};
}

// The sign is tested ahead of the general duration limit so that the message can name the unit, as
// in "must be 0 seconds or more". The fallback passes through the same checks as an authored
// value.
float NonNegative(const JsonReader& r, std::string_view key, float fallback,
                  std::string_view unit) {
    const float v = r.Float(key, fallback);
    if (v < 0.0f) r.Fail(key, fmt::format("must be 0 {} or more", unit));
    CheckRange(r, key, v, LevelQuantity::Duration);
    return v;
}

float InRange(const JsonReader& r, std::string_view key, float fallback, float min, float max,
              std::string_view unit) {
    const float v = r.Float(key, fallback);
    // Written as a negated "inside" test so that NaN, which fails every comparison, is refused
    // too. Both ends are allowed.
    if (!(v >= min && v <= max))
        r.Fail(key, fmt::format("must be from {} to {} {}, got {}", min, max, unit, v));
    return v;
}

// The position is required; a missing yaw means 0.
PoseData ReadPose(const JsonReader& r) {
    PoseData pose;
    pose.position = r.Vec3("position");
    CheckRange(r, "position", pose.position, LevelQuantity::Position);
    pose.yaw = r.Float("yaw", 0.0f);
    CheckRange(r, "yaw", pose.yaw, LevelQuantity::Angle);
    return pose;
}

// An absent key gives an empty list. Whether that is acceptable is up to the caller: ReadEnemy
// refuses a patrol without points, and CheckStation refuses an empty path after the first station.
std::vector<glm::vec3> ReadPoints(const JsonReader& r, std::string_view key) {
    std::vector<glm::vec3> points;
    const std::vector<JsonReader> list = r.OptionalList(key);
    // The length is checked before the loop, so an overlong list is refused without reading its
    // points.
    CheckLength(r, key, list.size());
    for (const JsonReader& p : list) {
        points.push_back(p.AsVec3());
        // Reported through the point's own reader, so the fault concerns that point and not the
        // list as a whole.
        CheckRange(p, points.back(), LevelQuantity::Position);
    }
    return points;
}

EnemyLooks ReadLooks(const JsonReader& r) {
    EnemyLooks looks;
    looks.Material = r.String("material", "");
    const std::vector<JsonReader> accessories = r.OptionalList("accessories");
    const std::vector<std::string>& known = EnemyAccessoryNames();
    std::vector<engine::EnumName> names;
    // Pairs each known name with its index, so the reader can match accessories as it matches
    // enums: "Helmet" becomes 1, and known[1] gives the name back. The file's order and repeats
    // are kept.
    for (size_t i = 0; i < known.size(); ++i) names.push_back({known[i], static_cast<int>(i)});
    for (const JsonReader& a : accessories) {
        looks.Accessories.push_back(known[static_cast<size_t>(a.AsEnumValue(names))]);
    }
    return looks;
}

EnemyData ReadEnemy(const JsonReader& r) {
    EnemyData e;
    e.kind = r.Enum<EnemyType>("kind", kEnemyTypeNames);
    // Kinds that cannot stand at an escape station are refused before the rest is read, so the
    // author hears about the kind first.
    switch (e.kind) {
        case EnemyType::InCar:
            r.Fail("kind",
                   "enemies of kind InCar ride enemy cars; an escape station cannot "
                   "hold one");
        case EnemyType::Bonus:
        case EnemyType::BonusExplosion:
            r.Fail("kind", fmt::format("enemies of kind {} belong to bonus levels",
                                       EnumExtensions::Name(e.kind)));
        default:
            break;
    }
    e.pose = ReadPose(r);
    e.rank = r.Int("rank", 0);
    // Tested apart from the rank limit below to give a plain message for negative ranks.
    if (e.rank < 0) r.Fail("rank", "must be 0 or more");
    CheckRange(r, "rank", e.rank, LevelQuantity::Rank);
    if (auto patrol = r.OptionalObject("patrol")) {
        EnemyPatrolData p;
        p.points = ReadPoints(*patrol, "points");
        // A patrol block without points is a fault. An enemy that should stand still leaves the
        // block out, and e.patrol stays empty.
        if (p.points.empty()) patrol->Fail("points", "a patrol needs at least one point");
        // The struct's own initial values serve as fallbacks here and for the other optional
        // settings, so a default is changed in the struct and not in the reader.
        p.loop = patrol->Enum<ModifierLoopType>("loop", kLoopNames, p.loop);
        p.delayStay = NonNegative(*patrol, "delayStay", p.delayStay, "seconds");
        e.patrol = std::move(p);
    }
    if (auto rotator = r.OptionalObject("rotator")) {
        EnemyRotatorSettings s;
        s.RotateOn = rotator->Float("rotateOn", s.RotateOn);
        CheckRange(*rotator, "rotateOn", s.RotateOn, LevelQuantity::Angle);
        s.StartDelay = NonNegative(*rotator, "startDelay", s.StartDelay, "seconds");
        s.DelayRotation = NonNegative(*rotator, "delayRotation", s.DelayRotation, "seconds");
        s.RotationTime = NonNegative(*rotator, "rotationTime", s.RotationTime, "seconds");
        s.LoopType = rotator->Enum<ModifierLoopType>("loop", kLoopNames, s.LoopType);
        e.rotator = s;
    }
    if (auto looks = r.OptionalObject("looks")) e.looks = ReadLooks(*looks);
    // Presence is tested first, so a frequency on another kind is an error instead of being
    // silently ignored. A radio enemy without the field keeps the default of EnemyData.
    if (r.Has("radiofrequency")) {
        if (e.kind != EnemyType::WithRadio)
            r.Fail("radiofrequency", "only an enemy of kind WithRadio has a radio");
        e.radiofrequency = r.Int("radiofrequency");
        if (e.radiofrequency < 0 || e.radiofrequency > kMaxRadiofrequency)
            r.Fail("radiofrequency", fmt::format("must be from 0 to {}, got {}", kMaxRadiofrequency,
                                                 e.radiofrequency));
    }
    if (r.Has("buttonSeconds")) {
        // Same rule as for the radio: the field is refused on a kind that would not use it.
        if (e.kind != EnemyType::WithButton)
            r.Fail("buttonSeconds", "only an enemy of kind WithButton has a belly button");
        e.buttonSeconds = InRange(r, "buttonSeconds", e.buttonSeconds, kMinButtonSeconds,
                                  kMaxButtonSeconds, "seconds");
    }
    return e;
}

// Every setting but the pose is optional and falls back to the value in SurveillanceCameraData,
// which is held to the same limits as an authored one.
SurveillanceCameraData ReadCamera(const JsonReader& r) {
    SurveillanceCameraData c;
    c.pose = ReadPose(r);
    c.sweepAngle = InRange(r, "sweepAngle", c.sweepAngle, 0.0f, 180.0f, "degrees");
    c.sweepTime = InRange(r, "sweepTime", c.sweepTime, 0.2f, 30.0f, "seconds");
    c.sweepPause = InRange(r, "sweepPause", c.sweepPause, 0.0f, 30.0f, "seconds");
    c.viewRadius = InRange(r, "viewRadius", c.viewRadius, 1.0f, 40.0f, "metres");
    c.viewAngle = InRange(r, "viewAngle", c.viewAngle, 5.0f, 180.0f, "degrees");
    c.repairSeconds = InRange(r, "repairSeconds", c.repairSeconds, 0.5f, 60.0f, "seconds");
    c.floor = r.Float("floor", c.floor);
    CheckRange(r, "floor", c.floor, LevelQuantity::Position);
    // Compares with the camera's height, so the pose has to be read first. A camera at y = 3.0
    // accepts a floor of 2.5 but not 2.6. The default floor is tested too, so a low camera may
    // need an authored one.
    if (!(c.floor <= c.pose.position.y - 0.5f))
        r.Fail("floor", fmt::format("must be at least 0.5 m below the camera (at {} m), got {}",
                                    c.pose.position.y, c.floor));
    return c;
}

// Checks single fields only. Whether path, ground, platform, look point and button fit together is
// left to CheckStation, which runs after unknown fields are rejected.
StationData ReadStation(const JsonReader& r, size_t index) {
    StationData s;
    // Names count from zero, so the third unnamed station is Preset_2. An authored empty name is
    // refused and does not fall back.
    s.name = r.String("name", fmt::format("Preset_{}", index));
    if (s.name.empty()) r.Fail("name", "must not be empty");
    s.travel = r.Enum<MovementTrafficType>("travel", kTravelNames, s.travel);
    s.path = ReadPoints(r, "path");
    s.hasAdditionalPath = r.Bool("hasAdditionalPath", s.hasAdditionalPath);
    // One loop handles the three optional points alike: key names the field and slot points at the
    // optional in s to fill. An absent key leaves its optional empty, which CheckStation later
    // relies on.
    for (auto [key, slot] :
         {std::pair{"ground", &s.ground}, std::pair{"upperPlatform", &s.upperPlatform},
          std::pair{"lookPoint", &s.lookPoint}}) {
        if (!r.Has(key)) continue;
        *slot = r.Vec3(key);
        CheckRange(r, key, **slot, LevelQuantity::Position);
    }

    // The station's frame defaults to its floor, so the platform's side is relative to it.
    glm::vec3 origin(0.0f);
    // Needs the points read above. Ground wins over the look point; with neither, the origin stays
    // at zero and CheckStation reports the missing look point.
    if (s.ground) {
        origin = *s.ground;
    } else if (s.lookPoint) {
        origin = *s.lookPoint;
    }
    s.pose.position = r.Vec3("position", origin);
    CheckRange(r, "position", s.pose.position, LevelQuantity::Position);
    s.pose.yaw = r.Float("yaw", 0.0f);
    CheckRange(r, "yaw", s.pose.yaw, LevelQuantity::Angle);

    if (auto button = r.OptionalObject("alarmButton")) {
        AlarmButtonData b;
        b.pose = ReadPose(*button);
        // By default the enemy stops one metre in front of the button: a button at (4, 1, 2) with
        // yaw 90 gives (5, 1, 2).
        b.approach = button->Vec3("approach", b.pose.position + YawForward(b.pose.yaw));
        CheckRange(*button, "approach", b.approach, LevelQuantity::Position);
        s.alarmButton = b;
    }
    const std::vector<JsonReader> enemies = r.OptionalList("enemies");
    // Each of the three lists is measured before its entries are read, which bounds the work a
    // single station can cause.
    CheckLength(r, "enemies", enemies.size());
    for (const JsonReader& e : enemies) s.enemies.push_back(ReadEnemy(e));
    const std::vector<JsonReader> cameras = r.OptionalList("cameras");
    CheckLength(r, "cameras", cameras.size());
    for (const JsonReader& c : cameras) s.cameras.push_back(ReadCamera(c));
    const std::vector<JsonReader> cages = r.OptionalList("keyCages");
    CheckLength(r, "keyCages", cages.size());
    for (const JsonReader& k : cages) s.keyCages.push_back({ReadPose(k)});
    return s;
}

// Adds exactly one station per list entry, in file order. CheckEscape depends on this when it
// pairs readers and stations by index.
EscapeLevelData ReadEscape(const JsonReader& r) {
    EscapeLevelData escape;
    const std::vector<JsonReader> stations = r.List("stations");
    CheckLength(r, "stations", stations.size());
    for (size_t i = 0; i < stations.size(); ++i) {
        escape.stations.push_back(ReadStation(stations[i], i));
    }
    // Optional cross-check: the number is only stored here, and CheckEscape compares it with the
    // enemies actually listed.
    if (r.Has("enemyCount")) {
        escape.authoredEnemyCount = r.Int("enemyCount");
        CheckRange(r, "enemyCount", *escape.authoredEnemyCount, LevelQuantity::Count);
    }
    if (auto car = r.OptionalObject("finishCar")) escape.finishCar = ReadPose(*car);
    return escape;
}

// Whole-number version, chosen when the fallback and limits are ints; the float version above
// serves the rest. Both ends are allowed, so lives takes 1 to 5.
int InRange(const JsonReader& r, std::string_view key, int fallback, int min, int max,
            std::string_view unit) {
    const int v = r.Int(key, fallback);
    if (v < min || v > max)
        r.Fail(key, fmt::format("must be from {} to {} {}, got {}", min, max, unit, v));
    return v;
}

// Limits each value on its own; CheckChase afterwards compares speeds and torques with each other.
ChaseLevelData ReadChase(const JsonReader& r) {
    ChaseLevelData c;
    // Both lengths are checked before either list is converted. List, unlike OptionalList, is used
    // because a chase must have both blocks.
    CheckLength(r, "road", r.List("road").size());
    CheckLength(r, "cars", r.List("cars").size());
    for (const JsonReader& k : r.List("road"))
        c.road.push_back(static_cast<RoadPieceKind>(k.AsEnumValue(kRoadNames)));
    // The key being present is not enough: an empty list would leave no road kind to choose from.
    // The same goes for cars below.
    if (c.road.empty()) r.Fail("road", "needs at least one road piece kind");
    c.roadPieces = InRange(r, "roadPieces", c.roadPieces, 2, 8, "pieces");
    for (const JsonReader& k : r.List("cars"))
        c.cars.push_back(static_cast<EnemyCarKind>(k.AsEnumValue(kCarNames)));
    if (c.cars.empty()) r.Fail("cars", "needs at least one enemy car kind");
    c.carsToWin = InRange(r, "carsToWin", c.carsToWin, 1, 40, "cars");
    c.lives = InRange(r, "lives", c.lives, 1, 5, "lives");
    c.speed = InRange(r, "speed", c.speed, 2.0f, 10.0f, "units per second");
    c.followDistance = InRange(r, "followDistance", c.followDistance, 3.0f, 15.0f, "units");
    c.torque = InRange(r, "torque", c.torque, 50.0f, 2000.0f, "N m");
    c.maxTorque = InRange(r, "maxTorque", c.maxTorque, 50.0f, 5000.0f, "N m");
    c.maxVelocity = InRange(r, "maxVelocity", c.maxVelocity, 5.0f, 40.0f, "units per second");
    c.carSpawnX = InRange(r, "carSpawnX", c.carSpawnX, 10.0f, 45.0f, "units");
    c.traffic = r.Bool("traffic", c.traffic);
    return c;
}

// Where rule faults go: thrown at once (the game's loader), or collected so that one
// fault does not hide the next (the validator).
class RuleFaults {
public:
    // A null sink means throw. Otherwise the vector is borrowed and must outlive this object.
    explicit RuleFaults(std::vector<std::string>* sink) : _sink(sink) {}
    // May return when a sink is set, so callers must stay correct after reporting a fault and
    // cannot treat it as an exit. JsonReader::Fail is still used to produce the error, so
    // collected and thrown faults have the same wording.
    void Fail(const JsonReader& r, std::string_view key, std::string_view problem) const {
        try {
            r.Fail(key, problem);
        } catch (const engine::DataError& e) {
            if (!_sink) throw;
            _sink->push_back(e.what());
        }
    }

private:
    std::vector<std::string>* _sink;
};

// The rules of a station, checked once every field is known to be spelled right (a typo
// should be reported as the typo, not as a missing field).
void CheckStation(const JsonReader& r, const StationData& s, size_t index,
                  const RuleFaults& faults) {
    // The first station is exempt because the character starts there and has no way to walk.
    if (index > 0 && s.path.empty()) {
        faults.Fail(r, "path", "needs at least one point: the way from the previous station");
    }
    // Together with the next test this makes ground and upperPlatform a pair: both or neither. A
    // lone one gives exactly one fault, always naming upperPlatform.
    if (s.upperPlatform && !s.ground) {
        faults.Fail(r, "upperPlatform",
                    "needs ground: the platform's side is taken from the ground");
    }
    if (s.ground && !s.upperPlatform) {
        faults.Fail(r, "upperPlatform",
                    "is required on a station with ground (it decides the side of the look "
                    "point)");
    }
    // With ground present the look point may be left out, as BuildStation then uses the ground for
    // it.
    if (!s.ground && !s.lookPoint) {
        faults.Fail(r, "lookPoint", "is required on a station without ground");
    }
    if (!s.enemies.empty() && !s.alarmButton) {
        faults.Fail(r, "alarmButton",
                    "is required on a station with enemies (alerted enemies run to it)");
    }
}

// Goes on after a fault so that a validator sees as many as possible in one run; only an empty
// station list ends it early.
void CheckEscape(const JsonReader& r, const EscapeLevelData& escape, const RuleFaults& faults) {
    const std::vector<JsonReader> stations = r.List("stations");
    if (stations.size() < 2) {
        faults.Fail(r, "stations",
                    "an escape level needs at least two stations: where the character starts "
                    "and the empty end station");
        // Needed when faults are collected: with no stations, size() - 1 below would wrap round to
        // a huge index. A single station can go on, as last is then 0.
        if (stations.empty()) return;
    }
    for (size_t i = 0; i < stations.size(); ++i) {
        CheckStation(stations[i], escape.stations[i], i, faults);
    }
    const size_t last = stations.size() - 1;
    // Stops short of the last station, which has the opposite rule below. With three stations, 0
    // and 1 need enemies and 2 must have none.
    for (size_t i = 0; i < last; ++i) {
        if (escape.stations[i].enemies.empty()) {
            faults.Fail(stations[i], "enemies",
                        "a station before the last needs at least one enemy: the character "
                        "leaves a station when its last enemy dies");
        }
    }
    if (!escape.stations[last].enemies.empty()) {
        faults.Fail(stations[last], "enemies",
                    "the last station must have no enemies: the character walks there after "
                    "the last kill to win");
    }
    const int count = escape.EnemyCount();
    // Only an authored count is compared. Stations with 2, 3 and 0 enemies hold 5, so an
    // enemyCount of 4 is a fault.
    if (escape.authoredEnemyCount && *escape.authoredEnemyCount != count) {
        faults.Fail(r, "enemyCount",
                    fmt::format("is {} but the stations hold {} enemies",
                                *escape.authoredEnemyCount, count));
    }
}

void CheckChase(const JsonReader& r, const ChaseLevelData& c, const RuleFaults& faults) {
    // ReadChase's ranges overlap, so each value can pass alone and the pair still fail: speed 8
    // with maxVelocity 8 is refused, since equal is not enough.
    if (c.maxVelocity <= c.speed) {
        faults.Fail(r, "maxVelocity",
                    fmt::format("is {} but must be above speed ({}): the enemy cars could never "
                                "catch the player's car",
                                c.maxVelocity, c.speed));
    }
    // Here equal values pass. Torque 600 with maxTorque 500 is within both ranges and is caught
    // only by this test.
    if (c.torque > c.maxTorque) {
        faults.Fail(r, "torque",
                    fmt::format("is {} but must not exceed maxTorque ({})", c.torque, c.maxTorque));
    }
}

SceneryPieceData ReadPiece(const JsonReader& r, size_t index) {
    SceneryPieceData p;
    p.shape = r.Enum<SceneryShape>("shape", kShapeNames);
    // The shape is read first because the default name uses it; the index is the piece's place in
    // the list, so an unnamed fourth piece ends in _3.
    p.name = r.String("name", fmt::format("{}_{}", EnumExtensions::Name(p.shape), index));
    if (p.name.empty()) r.Fail("name", "must not be empty");
    p.position = r.Vec3("position");
    CheckRange(r, "position", p.position, LevelQuantity::Position);
    p.size = r.Vec3("size");
    // Zero is refused as well as negative, on each axis separately, before the general size limit
    // applies.
    if (p.size.x <= 0.0f || p.size.y <= 0.0f || p.size.z <= 0.0f) {
        r.Fail("size", "every side must be more than 0 metres");
    }
    CheckRange(r, "size", p.size, LevelQuantity::Size);
    p.rotation = r.Vec3("rotation", p.rotation);
    CheckRange(r, "rotation", p.rotation, LevelQuantity::Angle);
    p.material = r.String("material");
    if (p.material.empty()) r.Fail("material", "must name a material of the palette");
    p.isStatic = r.Bool("static", p.isStatic);
    if (r.Has("theme")) p.theme = r.Enum<LevelThemeType>("theme", kThemeNames);
    return p;
}

}  // namespace

// Counts the listed enemies, never the authored number, so CheckEscape can test one against the
// other.
int EscapeLevelData::EnemyCount() const {
    int count = 0;
    for (const StationData& s : stations) count += static_cast<int>(s.enemies.size());
    return count;
}

const std::vector<std::string>& EnemyAccessoryNames() {
    // Built on first use and kept for the rest of the program, so callers may hold on to the
    // reference. ReadLooks derives its indices from this list on each call, so a name added here
    // is accepted in files at once.
    static const std::vector<std::string> names = {"Cap",     "Helmet",   "Beanie",   "Glasses",
                                                   "Headset", "Backpack", "Moustache"};
    return names;
}

// The ruleFaults argument affects only the rule checks at the end; a misspelt, mistyped or
// out-of-range field throws either way. With a list, a level that breaks rules is still returned,
// so the caller must look at the list before using it.
LevelData ParseLevel(const engine::JsonFile& file, std::string name,
                     std::vector<std::string>* ruleFaults) {
    const JsonReader r = file.Root();
    if (!r.IsObject()) r.Fail("a level file holds one object");
    LevelData level;
    level.name = std::move(name);
    level.file = file.FileName();
    // A file without a format field is taken as the current one. The number is checked ahead of
    // the other fields, so a file of an unknown format fails on that and not on some field it
    // changed.
    level.format = r.Int("format", kLevelFormatVersion);
    if (level.format < 1 || level.format > kLevelFormatVersion) {
        r.Fail("format", fmt::format("format {} is not known to this build (it reads 1 to {})",
                                     level.format, kLevelFormatVersion));
    }
    level.guid = r.String("guid");
    if (level.guid.empty()) r.Fail("guid", "must not be empty");
    level.kind = r.Enum<LevelType>("kind", kLevelTypeNames);
    if (level.kind == LevelType::Nan) r.Fail("kind", "Nan is not a kind of level");
    // Catches a block left over from another kind and names the kind it belongs to, such as a
    // "chase" block in an Escape level.
    for (const KindBlock& block : kKindBlocks) {
        if (block.kind != level.kind && r.Has(block.key)) {
            r.Fail(block.key,
                   fmt::format("belongs to levels of kind {}; this level is {}",
                               EnumExtensions::Name(block.kind), EnumExtensions::Name(level.kind)));
        }
    }
    level.theme = r.Enum<LevelThemeType>("theme", kThemeNames);
    level.groupIcon = r.String("groupIcon", "");
    level.hint = r.String("hint", "");
    if (level.hint.size() > kMaxHintLength)
        r.Fail("hint", fmt::format("is {} characters long; at most {} fit on the screen",
                                   level.hint.size(), kMaxHintLength));
    level.start = ReadPose(r.Object("start"));
    level.weapon = r.Enum<WeaponType>("weapon", kWeaponNames, level.weapon);
    // Only the block matching the kind is read, and it is then required. The other optionals stay
    // empty, which is what BuildLevel selects by.
    if (level.kind == LevelType::Escape) level.escape = ReadEscape(r.Object("escape"));
    if (level.kind == LevelType::Chase) level.chase = ReadChase(r.Object("chase"));
    if (level.kind == LevelType::Bonus) level.bonus = ReadBonusBlock(r.Object("bonus"));
    if (level.kind == LevelType::BonusWithCar)
        level.bonusWithCar = ReadBonusWithCarBlock(r.Object("bonusWithCar"));
    const std::vector<JsonReader> scenery = r.OptionalList("scenery");
    CheckLength(r, "scenery", scenery.size());
    for (size_t i = 0; i < scenery.size(); ++i) level.scenery.push_back(ReadPiece(scenery[i], i));
    // Stands after the last reader and before the rules: "upperPlatfrom" on a station is reported
    // as an unknown field, not as a missing upperPlatform.
    file.RejectUnknownFields();
    const RuleFaults faults(ruleFaults);
    if (level.escape) CheckEscape(r.Object("escape"), *level.escape, faults);
    if (level.chase) CheckChase(r.Object("chase"), *level.chase, faults);
    return level;
}

// The level takes its name from the file name without extension, so level_001.json becomes
// level_001; renaming the file renames the template.
LevelData LoadLevelFile(const std::filesystem::path& file, std::vector<std::string>* ruleFaults) {
    return ParseLevel(engine::JsonFile::Load(file), file.stem().string(), ruleFaults);
}

}  // namespace fletch
