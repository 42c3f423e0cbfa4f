// `fletch levels`: a line per entry of each list with its kinds, and the totals per kind.

#include "app/level_report.h"
#include "game/flow/level_catalogue.h"
#include "game/flow/level_manager_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fletch {
namespace {

// The name doubles as the guid, and every enemy and camera goes into the first station, so the
// expected counts can be read straight off the call.
LevelData Escape(std::string name, std::vector<EnemyType> kinds, int cameras) {
    LevelData level;
    level.name = std::move(name);
    level.guid = level.name;
    level.theme = LevelThemeType::Night;
    level.weapon = WeaponType::Knife;
    level.escape.emplace();
    StationData station;
    for (EnemyType kind : kinds) {
        EnemyData e;
        e.kind = kind;
        station.enemies.push_back(e);
    }
    station.cameras.resize(static_cast<size_t>(cameras));
    // The empty second station adds nothing to the counts but makes the line say "2 stations".
    level.escape->stations = {station, StationData{}};
    return level;
}

TEST(LevelReport, ALinePerEntryAndTheTotalsPerKind) {
    LevelCatalogue catalogue;
    catalogue.Add(Escape("a", {EnemyType::Armored, EnemyType::Simple, EnemyType::Armored}, 1));
    catalogue.Add(Escape("b", {EnemyType::WithRadio}, 0));
    LevelManagerSettings settings;
    // "missing" is never added to the catalogue. It still counts in the heading's 3 levels and
    // gets a line, but adds nothing to the total.
    settings.StartLevels = {"a", "b", "missing"};
    settings.LoopLevels = {"b"};
    const std::string report = LevelReport(settings, catalogue);
    using ::testing::HasSubstr;
    EXPECT_THAT(report, HasSubstr("StartLevels (3 levels)"));
    EXPECT_THAT(report, HasSubstr("   0  a                      Escape  Night Knife    2 stations  "
                                  "enemies: 2 Armored, 1 Simple  cameras: 1"));
    EXPECT_THAT(report, HasSubstr("   2  missing                (no level file)"));
    // Kinds are summed across the list: 2 Armored and 1 Simple come from "a", 1 WithRadio from
    // "b".
    EXPECT_THAT(report, HasSubstr("total: enemies: 2 Armored, 1 Simple, 1 WithRadio  cameras: 1\n"
                                  "LoopLevels (1 levels)"));
    // Totals start afresh for each list, so "b" alone gives 1 WithRadio here.
    EXPECT_THAT(report, HasSubstr("total: enemies: 1 WithRadio  cameras: 0\n"));
}

}  // namespace
}  // namespace fletch
