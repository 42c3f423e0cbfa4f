#pragma once
// `fletch levels`: the opening list and the endless loop, one line per entry, for authors.

#include <string>

namespace fletch {

class LevelCatalogue;
class LevelManagerSettings;

// The report: per entry its index, name, kind, theme, weapon, stations, enemies by kind and
// cameras; then the totals per kind of each list.
std::string LevelReport(const LevelManagerSettings& settings, const LevelCatalogue& catalogue);

}  // namespace fletch
