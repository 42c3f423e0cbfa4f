// The chase block of the level format: what it reads and each fault it reports.

#include "engine/assets/data_error.h"
#include "engine/assets/json_reader.h"
#include "game/flow/level_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace fletch {
namespace {

using ::testing::HasSubstr;

// Writes road, cars, carsToWin, lives and speed but not roadPieces, maxVelocity, torque or
// traffic, whose defaults the reading test checks. Fault rows add or replace fields by matching
// this text exactly.
const std::string kChase = R"({
  "guid": "guid-chase",
  "kind": "Chase",
  "theme": "Night",
  "start": {"position": [0, 0, 0]},
  "chase": {
    "road": ["Town", "Fields"],
    "cars": ["Jeep", "BalloonJeep"],
    "carsToWin": 6,
    "lives": 2,
    "speed": 9
  }
})";

// Reports a pattern that is not found instead of throwing, then returns the text as it was, so the
// caller still runs to its end.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The optional list is handed on to ParseLevel. With it, a broken rule may be collected instead of
// thrown, so a caller that passes one has to look at both.
LevelData Parse(const std::string& text, std::vector<std::string>* faults = nullptr) {
    return ParseLevel(engine::JsonFile::Parse(text, "levels/chase.json"), "chase", faults);
}

TEST(ChaseLevelData, ReadsTheBlockWithItsDefaults) {
    const LevelData level = Parse(kChase);
    EXPECT_EQ(level.kind, LevelType::Chase);
    EXPECT_FALSE(level.escape);
    ASSERT_TRUE(level.chase);
    const ChaseLevelData& c = *level.chase;
    EXPECT_EQ(c.road, (std::vector{RoadPieceKind::Town, RoadPieceKind::Fields}));
    EXPECT_EQ(c.cars, (std::vector{EnemyCarKind::Jeep, EnemyCarKind::BalloonJeep}));
    EXPECT_EQ(c.carsToWin, 6);
    EXPECT_EQ(c.lives, 2);
    EXPECT_FLOAT_EQ(c.speed, 9.0f);
    // Not written: the defaults.
    EXPECT_EQ(c.roadPieces, 4);
    EXPECT_FLOAT_EQ(c.maxVelocity, 20.0f);
    EXPECT_FLOAT_EQ(c.torque, 200.0f);
    EXPECT_TRUE(c.traffic);
}

struct Fault {
    const char* name;
    const char* from;
    const char* to;
    const char* expected;  // "PATH: problem"
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it the
// struct would appear as raw bytes.
void PrintTo(const Fault& f, std::ostream* os) {
    *os << f.name;
}

class ChaseFaultTest : public ::testing::TestWithParam<Fault> {};

TEST_P(ChaseFaultTest, NamesTheFileAndTheField) {
    const Fault& f = GetParam();
    const std::string text = Replaced(kChase, f.from, f.to);
    std::vector<std::string> rules;
    std::string message;
    try {
        Parse(text, &rules);
    } catch (const engine::DataError& e) {
        message = e.what();
    }
    // A thrown error takes precedence over the collected ones, and of those the first counts. If
    // there is neither, the message stays empty and the check below fails, so text that parses
    // without a fault cannot pass.
    if (message.empty() && !rules.empty()) message = rules.front();
    EXPECT_THAT(message, HasSubstr(std::string("levels/chase.json: ") + f.expected));
}

// NoBlock's pattern spans a line break, so it depends on the line layout of kChase too. Two rows
// test fields against each other: a maxVelocity of 8 is refused because speed is 9, and a torque
// of 900 because the same row sets maxTorque to 400. TooManyPieces adds a field that kChase leaves
// to its default by extending the lives entry.
const Fault kFaults[] = {
    {"NoBlock", R"(,
  "chase": {)",
     R"(,
  "other": {)",
     "chase: "},
    {"UnknownRoad", R"("Town", "Fields")", R"("Town", "Desert")", "chase.road[1]: expected one of"},
    {"EmptyRoad", R"(["Town", "Fields"])", "[]", "chase.road: needs at least one road piece kind"},
    {"UnknownCar", R"("Jeep", "BalloonJeep")", R"("Jeep", "Tank")",
     "chase.cars[1]: expected one of"},
    {"NoCars", R"(["Jeep", "BalloonJeep"])", "[]", "chase.cars: needs at least one enemy car kind"},
    {"TooFast", R"("speed": 9)", R"("speed": 12)",
     "chase.speed: must be from 2 to 10 units per second, got 12"},
    {"NoLives", R"("lives": 2)", R"("lives": 0)", "chase.lives: must be from 1 to 5 lives, got 0"},
    {"NothingToWin", R"("carsToWin": 6)", R"("carsToWin": 0)",
     "chase.carsToWin: must be from 1 to 40 cars, got 0"},
    {"TooManyPieces", R"("lives": 2)", R"("lives": 2, "roadPieces": 12)",
     "chase.roadPieces: must be from 2 to 8 pieces, got 12"},
    {"CarsSlowerThanThePlayer", R"("speed": 9)", R"("speed": 9, "maxVelocity": 8)",
     "chase.maxVelocity: is 8 but must be above speed (9)"},
    {"TorqueOverItsLimit", R"("speed": 9)", R"("speed": 9, "torque": 900, "maxTorque": 400)",
     "chase.torque: is 900 but must not exceed maxTorque (400)"},
    {"Typo", R"("lives": 2)", R"("live": 2)", "chase.live: unknown field"},
    {"EscapeBlockOnAChase", R"("theme": "Night",)", R"("theme": "Night", "escape": {},)",
     "escape: belongs to levels of kind Escape; this level is Chase"},
};

INSTANTIATE_TEST_SUITE_P(Chase, ChaseFaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fletch
