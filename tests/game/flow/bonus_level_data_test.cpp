// The bonus blocks of the level format: what they read and each fault they report.

#include "engine/assets/data_error.h"
#include "engine/assets/json_reader.h"
#include "game/flow/level_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace fletch {
namespace {

using ::testing::HasSubstr;

// Leaves out startEnemies, waveSize, waveSeconds and the second enemy's chance, so the reading
// test sees their defaults. The fault cases search this text literally: a changed space or number
// here makes their `from` strings miss.
const std::string kBonus = R"({
  "guid": "guid-bonus",
  "kind": "Bonus",
  "theme": "Night",
  "start": {"position": [0, 3, 0]},
  "bonus": {
    "lookPoint": [0, 1, 14],
    "duration": 25,
    "startBox": {"position": [0, 0, 14], "size": [6, 0.1, 4]},
    "spawnLines": [{"from": [-10, 0, 11], "to": [-10, 0, 18]}],
    "destinations": [[10, 0, 12]],
    "enemies": [{"kind": "Bonus", "chance": 3}, {"kind": "BonusExplosion"}]
  }
})";

// Changes the first occurrence only, and an empty `to` deletes it. If `from` is missing, the text
// comes back unchanged but the test is already marked as failed, so a stale pattern cannot go
// unnoticed.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The file name passed here is the one the expected messages begin with; nothing is read from
// disk.
LevelData Parse(const std::string& text) {
    return ParseLevel(engine::JsonFile::Parse(text, "levels/bonus.json"), "bonus");
}

TEST(BonusLevelData, ReadsTheBlockWithItsDefaults) {
    const LevelData level = Parse(kBonus);
    EXPECT_EQ(level.kind, LevelType::Bonus);
    EXPECT_FALSE(level.escape);
    ASSERT_TRUE(level.bonus);
    const BonusLevelData& b = *level.bonus;
    EXPECT_FLOAT_EQ(b.duration, 25.0f);
    EXPECT_EQ(b.startEnemies, 5);
    ASSERT_EQ(b.enemies.size(), 2u);
    EXPECT_EQ(b.enemies[1].kind, EnemyType::BonusExplosion);
    EXPECT_FLOAT_EQ(b.enemies[0].chance, 3.0f);
    // The second enemy writes no chance, so it gets the default weight of 1 against the first
    // one's 3.
    EXPECT_FLOAT_EQ(b.enemies[1].chance, 1.0f);
    EXPECT_EQ(b.waveSize, glm::ivec2(1, 3));
    EXPECT_EQ(b.waveSeconds, glm::vec2(3.0f, 4.0f));
}

struct Fault {
    const char* name;
    const char* from;
    const char* to;
    const char* expected;  // after "levels/bonus.json: "
};

class BonusFaultTest : public ::testing::TestWithParam<Fault> {};

TEST_P(BonusFaultTest, NamesTheFileAndTheField) {
    const Fault& f = GetParam();
    try {
        Parse(Replaced(kBonus, f.from, f.to));
        // Reached only when Parse throws nothing. An exception of another type is not caught below
        // and fails the test as well.
        FAIL() << "no fault";
    } catch (const engine::DataError& e) {
        EXPECT_THAT(e.what(), HasSubstr(std::string("levels/bonus.json: ") + f.expected));
    }
}

// Each row changes one spot of kBonus. Removing startBox is a fault although the text never
// mentions startEnemies, because its default of 5 is more than 0. A chance of 0 is within 0 to 100
// for one enemy, but AllWeightsZero leaves it as the only entry, so nothing could be chosen. The
// wave size [2, 2] fails because min must be below max.
const Fault kFaults[] = {
    {"MissingBlock", R"("bonus": {)", R"("bonsu": {)", "bonus: "},
    {"DurationTooLong", R"("duration": 25)", R"("duration": 500)",
     "bonus.duration: must be from 5 to 120 s, got 500"},
    {"NoSpawnLine", R"([{"from": [-10, 0, 11], "to": [-10, 0, 18]}])", "[]",
     "bonus.spawnLines: needs at least one line"},
    {"LineFarOut", R"("to": [-10, 0, 18])", R"("to": [-10, 0, 1800])",
     "bonus.spawnLines[0].to: element 2: 1800 is outside the range of a position"},
    {"NoDestination", R"("destinations": [[10, 0, 12]])", R"("destinations": [])",
     "bonus.destinations: needs at least one point"},
    {"StationEnemyKind", R"({"kind": "Bonus", "chance": 3})", R"({"kind": "Armored"})",
     "bonus.enemies[0].kind: a bonus level holds enemies of kind Bonus or BonusExplosion"},
    {"AllWeightsZero", R"({"kind": "Bonus", "chance": 3}, {"kind": "BonusExplosion"})",
     R"({"kind": "Bonus", "chance": 0})", "bonus.enemies: every chance is 0"},
    {"NegativeChance", R"("chance": 3)", R"("chance": -1)",
     "bonus.enemies[0].chance: must be from 0 to 100"},
    {"StartEnemiesWithoutBox", R"("startBox": {"position": [0, 0, 14], "size": [6, 0.1, 4]},)", "",
     "bonus.startBox: is required when startEnemies is more than 0"},
    {"FlatBox", R"("size": [6, 0.1, 4])", R"("size": [6, 0, 4])",
     "bonus.startBox.size: element 1: 0 is outside the range of a size"},
    {"WaveSizeEmptyRange", R"("duration": 25,)", R"("duration": 25, "waveSize": [2, 2],)",
     "bonus.waveSize: must be [min, max] with 1 <= min < max <= 10"},
    {"WaveSecondsReversed", R"("duration": 25,)", R"("duration": 25, "waveSeconds": [4, 3],)",
     "bonus.waveSeconds: must be [min, max] seconds"},
    {"BlockOfAnotherKind", R"("theme": "Night",)", R"("theme": "Night", "chase": {},)",
     "chase: belongs to levels of kind Chase; this level is Bonus"},
    {"UnknownField", R"("duration": 25)", R"("duraton": 25)",
     "bonus.duraton: unknown field (did you mean \"duration\"?)"},
};

// GoogleTest puts the row's name into the test name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(All, BonusFaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fletch
