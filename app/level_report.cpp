/*
 * Builds the text of `fletch levels` from the settings' two level lists. Each list goes through
 * List, which looks every name up in the catalogue, has Count tally the level and Kinds put the
 * tallies into words, then adds a totals line. The pieces are appended to one string, and no state
 * outlives the call.
 */
#include "app/level_report.h"

#include "core/helpers/enum_extensions.h"
#include "game/flow/level_catalogue.h"
#include "game/flow/level_manager_settings.h"

#include <fmt/format.h>

#include <map>
#include <vector>

namespace fletch {
namespace {

// Serves for one level and for a list's total; the total leaves stations at 0, as it is not
// printed.
struct Counts {
    std::map<std::string, int> enemies;  // by kind name, sorted
    int cameras = 0;
    int stations = 0;
};

Counts Count(const LevelData& level) {
    Counts c;
    // Without an escape part everything stays zero, and List prints "no stations" instead of "0
    // stations".
    if (!level.escape) return c;
    c.stations = static_cast<int>(level.escape->stations.size());
    for (const StationData& s : level.escape->stations) {
        // The map starts a new kind at 0, so kinds that do not occur have no entry.
        for (const EnemyData& e : s.enemies) ++c.enemies[std::string(EnumExtensions::Name(e.kind))];
        c.cameras += static_cast<int>(s.cameras.size());
    }
    return c;
}

// Two of A and one of B give "2 A, 1 B"; an empty map gives "none".
std::string Kinds(const std::map<std::string, int>& kinds) {
    std::string out;
    for (const auto& [kind, n] : kinds)
        out += fmt::format("{}{} {}", out.empty() ? "" : ", ", n, kind);
    return out.empty() ? "none" : out;
}

void List(std::string& out, const char* title, const std::vector<std::string>& names,
          const LevelCatalogue& catalogue) {
    out += fmt::format("{} ({} levels)\n", title, names.size());
    Counts total;
    for (size_t i = 0; i < names.size(); ++i) {
        const LevelData* level = catalogue.Find(names[i]);
        // A missing level keeps its index in the list but adds nothing to the totals.
        if (!level) {
            out += fmt::format("  {:2}  {:<22} (no level file)\n", i, names[i]);
            continue;
        }
        const Counts c = Count(*level);
        const std::string stations =
            level->escape ? fmt::format("{} stations", c.stations) : std::string("no stations");
        out += fmt::format("  {:2}  {:<22} {:<7} {:<5} {:<8} {}  enemies: {}  cameras: {}\n", i,
                           names[i], EnumExtensions::Name(level->kind),
                           EnumExtensions::Name(level->theme), EnumExtensions::Name(level->weapon),
                           stations, Kinds(c.enemies), c.cameras);
        // A level listed twice counts twice.
        for (const auto& [kind, n] : c.enemies) total.enemies[kind] += n;
        total.cameras += c.cameras;
    }
    out += fmt::format("  total: enemies: {}  cameras: {}\n", Kinds(total.enemies), total.cameras);
}

}  // namespace

std::string LevelReport(const LevelManagerSettings& settings, const LevelCatalogue& catalogue) {
    std::string out;
    List(out, "StartLevels", settings.StartLevels, catalogue);
    List(out, "LoopLevels", settings.LoopLevels, catalogue);
    return out;
}

}  // namespace fletch
