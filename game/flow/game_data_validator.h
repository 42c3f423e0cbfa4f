#pragma once
// Checks every authored data file before play (`fletch validate`, and game start).
//
// What is checked:
//   data/Core   every settings file as the settings loader reads them all at start-up
//               (its first fault), and each of the game's own settings files on its own:
//               LevelManagerSettings, LevelThemeData, LevelThemesSettings, MaterialPalette;
//               the assets the game cannot do without are there (LevelManagerSettings,
//               LevelThemesSettings, RankSettings), a file with the .json extension that
//               is a folder or a broken link is a fault, and SceneSettingsManager names
//               the scene that follows Init.
//   data/levels every level file: schema and unknown fields, the rules of a level (at least
//               two stations, the last one without enemies, an authored enemyCount equal
//               to the stations' enemies, ...); no travel path through solid scenery
//               (travel_path_check.h); GUIDs unique across the levels.
//   across      the level lists and groups name existing levels; each group's
//               FillsByIndex has one entry more than its levels; every listed level's kind
//               has themes and one fits its theme; every material a level names is in the
//               palette.
// Each fault is one line "FILE: PATH: what is wrong". Points the settings loader at
// `dataDir` (Settings::SetDataDir) as a side effect.

#include <filesystem>
#include <string>
#include <vector>

namespace fletch {

class LevelCatalogue;

std::vector<std::string> ValidateGameData(const std::filesystem::path& dataDir);
// The same; when no fault is found, `levels` gets the level files as read here, so that the
// game need not read and parse them a second time.
std::vector<std::string> ValidateGameData(const std::filesystem::path& dataDir,
                                          LevelCatalogue* levels);

}  // namespace fletch
