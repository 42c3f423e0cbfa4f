/*
 * Gathers every problem in the authored data as a list of one-line messages instead of stopping at
 * the first. One async task reads the level files while the calling thread loads the settings
 * folder, first through the settings loader and then file by file. Both results are then merged
 * and checked against each other: required classes, level names, themes and materials. All
 * messages go through one collector that drops repeats and keeps the order of arrival, so the
 * order of the calls is the order of the output. The level catalogue goes to the caller only when
 * that list ends up empty.
 */
#include "game/flow/game_data_validator.h"

#include "core/settings/settings.h"
#include "engine/assets/data_error.h"
#include "engine/assets/files.h"
#include "engine/assets/json_reader.h"
#include "game/flow/level_catalogue.h"
#include "game/flow/level_manager_settings.h"
#include "game/flow/level_theme.h"
#include "game/flow/material_palette.h"
#include "game/flow/travel_path_check.h"
#include "game/progression/chest_rewards.h"
#include "game/progression/daily_reward_manager.h"
#include "game/progression/gift_controller.h"
#include "game/progression/lucky_wheel.h"
#include "game/progression/rank_controller.h"
#include "services/corvane/corvane_settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>

namespace fletch {
namespace {

namespace fs = std::filesystem;

// Keeps messages in the order they arrive and holds each text once. The settings files are read
// twice, by CheckCoreFolder and by LoadGameSettings, so the same message can turn up from both.
class Faults {
public:
    // The search compares the whole text, so two problems in one file both stay as long as their
    // lines differ in path or wording.
    void Add(std::string line) {
        if (std::find(_lines.begin(), _lines.end(), line) == _lines.end()) {
            _lines.push_back(std::move(line));
        }
    }
    // The line is built by way of a DataError, so problems found here read the same as those
    // caught from the loaders.
    void Add(const std::string& file, const std::string& path, const std::string& problem) {
        Add(std::string(engine::DataError(file, path, problem).what()));
    }
    // Moves the lines out, so call it once, when nothing more will be added.
    std::vector<std::string> Take() { return std::move(_lines); }

private:
    std::vector<std::string> _lines;
};

template <class T>
struct Loaded {
    std::string file;
    // Theme lists refer to their assets by this name, so renaming a theme file breaks the lists
    // that mention it.
    std::string name;  // file name without .json
    std::shared_ptr<T> asset;
};

// The game's own settings files, each read on its own so that one faulty file does not
// hide the faults of the others.
struct GameSettings {
    std::vector<Loaded<LevelManagerSettings>> managers;
    std::vector<Loaded<LevelThemeData>> themes;
    std::vector<Loaded<LevelThemesSettings>> themeLists;
    std::vector<Loaded<MaterialPalette>> palettes;
    // Tells a missing asset from one that is present but faulty; without it a file that fails to
    // load would also be reported as not existing.
    std::set<std::string> classesSeen;  // also of files that failed to load
};

// Returns false only when the file is of another class. The asset joins the list after both Load
// and RejectUnknownFields have returned, so a file that throws in either leaves no entry, and the
// exception passes to LoadGameSettings.
template <class T>
bool TryLoad(const engine::JsonFile& file, const engine::JsonReader& root,
             const std::string& className, const fs::path& path, std::vector<Loaded<T>>& out) {
    if (className != T::ClassName) return false;
    auto asset = std::make_shared<T>();
    asset->Load(root);
    file.RejectUnknownFields();
    out.push_back({path.string(), path.stem().string(), std::move(asset)});
    return true;
}

// Without a scene to load after Init the game would stay on the Init scene for ever.
void CheckStartScene(const engine::JsonReader& root, const std::string& className) {
    if (className != "SceneSettingsManager") return;
    if (!root.Has("LoadSceneAfterInitialize")) {
        root.Fail("LoadSceneAfterInitialize",
                  "required field is missing: without it the game never leaves the Init scene");
    }
    if (root.String("LoadSceneAfterInitialize") == "Init") {
        root.Fail("LoadSceneAfterInitialize",
                  "must name the scene that follows Init, not Init itself");
    }
}

// Settings the game cannot play without, and what goes wrong when one is missing. A
// missing asset is reported against the file it is authored in.
struct RequiredAsset {
    std::string_view className;
    std::string_view without;
};
constexpr RequiredAsset kRequiredAssets[] = {
    {"LevelManagerSettings", "there are no level lists"},
    {"LevelThemesSettings", "levels get no theme"},
    {"RankSettings", "kills pay no experience and there are no ranks"},
};

// Goes by classesSeen and not by the loaded lists. A RankSettings file with a bad field therefore
// gives its own message from the loader, but no second one here claiming that the file does not
// exist.
void CheckRequiredAssets(const GameSettings& game, const fs::path& coreDir, Faults& faults) {
    for (const RequiredAsset& required : kRequiredAssets) {
        const std::string name(required.className);
        if (game.classesSeen.contains(name)) continue;
        faults.Add((coreDir / (name + ".json")).string(), "",
                   fmt::format("file does not exist: no {} asset in {}: {}", name, coreDir.string(),
                               required.without));
    }
}

// The try block sits inside the loop, so a file that throws costs only itself and the next one is
// still read. When the folder cannot be listed, the result is empty and CheckRequiredAssets then
// reports each required class as well.
GameSettings LoadGameSettings(const fs::path& coreDir, Faults& faults) {
    GameSettings game;
    std::vector<fs::path> files;
    try {
        files = engine::ListFiles(coreDir, ".json");
    } catch (const engine::DataError& e) {
        faults.Add(e.what());
        return game;
    }
    for (const fs::path& path : files) {
        try {
            const engine::JsonFile file = engine::JsonFile::Load(path);
            const engine::JsonReader root = file.Root();
            const std::string className = root.String("class");
            // Must come before anything that can reject the contents, or a faulty file would count
            // as missing.
            game.classesSeen.insert(className);
            CheckStartScene(root, className);
            // The chain stops at the first class that matches. Files of other classes, such as
            // RankSettings, match none and pass through without a message; their contents are
            // covered by CheckCoreFolder.
            TryLoad(file, root, className, path, game.managers) ||
                TryLoad(file, root, className, path, game.themes) ||
                TryLoad(file, root, className, path, game.themeLists) ||
                TryLoad(file, root, className, path, game.palettes);
        } catch (const engine::DataError& e) {
            faults.Add(e.what());
        }
    }
    return game;
}

// Loads the folder the way the settings loader does. An exception ends LoadAll, so this adds at
// most one message, and LoadGameSettings goes through the files again one at a time to find more.
// The classes are registered and the folder is set before LoadAll runs.
void CheckCoreFolder(const fs::path& dataDir, Faults& faults) {
    Settings::Register<LevelManagerSettings>();
    Settings::Register<LevelThemeData>();
    Settings::Register<LevelThemesSettings>();
    Settings::Register<MaterialPalette>();
    Settings::Register<RankSettings>();
    RegisterServicesSettings();
    Settings::Register<GiftSettings>();
    Settings::Register<DailyRewardSettings>();
    Settings::Register<ChestsSettings>();
    Settings::Register<LuckyWheelSettings>();
    Settings::SetDataDir(dataDir);
    try {
        Settings::LoadAll();
    } catch (const engine::DataError& e) {
        faults.Add(e.what());
    } catch (const std::exception& e) {
        // Other exceptions need not name a file, so the folder is put in front to keep the line
        // traceable.
        faults.Add((dataDir / "Core").string() + ": " + e.what());
    }
}

struct LevelFiles {
    LevelCatalogue catalogue;
    // Being listed here means only that the file exists. A list that names a level which fails to
    // load thus gets no extra message about a missing file.
    std::set<std::string> names;  // every level file, loadable or not
};

// Works in two phases: threads fill one slot per file, then a single loop merges the slots in file
// order. Only the merge touches the collector, the guid map and the catalogue, so none of them
// needs a lock.
LevelFiles LoadLevels(const fs::path& levelsDir, Faults& faults) {
    LevelFiles levels;
    std::vector<fs::path> files;
    try {
        files = engine::ListFiles(levelsDir, ".json");
    } catch (const engine::DataError& e) {
        faults.Add(e.what());
        return levels;
    }
    // The files are read, parsed and checked on a few threads (each file on its own); what
    // they found is taken in file order, so the faults and the catalogue do not depend on
    // the threads.
    struct Read {
        // Stays empty when loading threw; a level that merely broke rules is still kept, so it
        // takes part in the later checks.
        std::optional<LevelData> level;
        std::vector<std::string> faults;
    };
    // Sized before any thread starts and never resized, so each thread can write its own elements
    // without locking.
    std::vector<Read> read(files.size());
    // Each thread takes every stride-th file. With 10 files and 4 threads, thread 0 reads 0, 4 and
    // 8, thread 1 reads 1, 5 and 9, thread 2 reads 2 and 6, and thread 3 reads 3 and 7.
    auto readFiles = [&](size_t first, size_t stride) {
        for (size_t i = first; i < files.size(); i += stride) {
            try {
                std::vector<std::string> ruleFaults;
                LevelData level = LoadLevelFile(files[i], &ruleFaults);
                for (std::string& fault : CheckTravelPaths(level))
                    ruleFaults.push_back(std::move(fault));
                read[i].faults = std::move(ruleFaults);
                read[i].level = std::move(level);
            } catch (const engine::DataError& e) {
                read[i].faults.push_back(e.what());
            }
        }
    };
    // hardware_concurrency may return 0 when the number is unknown; the lower bound turns that
    // into 1, since a stride of 0 would never end the loop.
    const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
    std::vector<std::future<void>> helpers;
    // Starts at 1 because the calling thread does share 0 itself. With 2 files and 4 threads only
    // one helper starts; the stride is still 4, and shares 2 and 3 would have been empty.
    for (size_t t = 1; t < threads && t < files.size(); ++t)
        helpers.push_back(std::async(std::launch::async, readFiles, t, threads));
    readFiles(0, threads);
    // All helpers must be done before the slots are read. An exception other than DataError that
    // escaped a helper is rethrown here.
    for (std::future<void>& h : helpers) h.get();

    std::map<std::string, std::string> fileOfGuid;
    for (size_t i = 0; i < files.size(); ++i) {
        levels.names.insert(LevelCatalogue::TemplateName(files[i]));
        for (std::string& fault : read[i].faults) faults.Add(std::move(fault));
        if (!read[i].level) continue;
        LevelData& level = *read[i].level;
        // The first file in order keeps the guid and later ones are reported against it. If files
        // A, B and C share one, B and C each get a line that points to A. The duplicates still
        // enter the catalogue.
        const auto [it, added] = fileOfGuid.emplace(level.guid, level.file);
        if (!added) {
            faults.Add(level.file, "guid",
                       fmt::format("\"{}\" is also the guid of {}", level.guid, it->second));
        }
        // Moves the level away, so nothing after this may use it; the guid map holds its own
        // copies of the strings.
        levels.catalogue.Add(std::move(level));
    }
    if (files.empty()) faults.Add(levelsDir.string(), "", "holds no level files");
    return levels;
}

void CheckName(const std::string& file, const std::string& path, const std::string& name,
               const LevelFiles& levels, Faults& faults) {
    if (!levels.names.contains(name)) {
        faults.Add(file, path, fmt::format("no level file named \"{}.json\" in levels/", name));
    }
}

// The levels the lists can play, by name.
std::set<std::string> CheckLevelLists(const Loaded<LevelManagerSettings>& settings,
                                      const LevelFiles& levels, Faults& faults) {
    // Returns the names from DebugLevel, StartLevels and LoopLevels. A level in several lists
    // appears once, so CheckThemes looks at it once. Names without a file are included too;
    // CheckThemes skips them because the catalogue does not have them.
    const LevelManagerSettings& s = *settings.asset;
    std::set<std::string> played;
    auto check = [&](const std::string& path, const std::string& name) {
        CheckName(settings.file, path, name, levels, faults);
        played.insert(name);
    };
    if (!s.DebugLevel.empty()) check("DebugLevel", s.DebugLevel);
    for (size_t i = 0; i < s.StartLevels.size(); ++i)
        check(fmt::format("StartLevels[{}]", i), s.StartLevels[i]);
    for (size_t i = 0; i < s.LoopLevels.size(); ++i)
        check(fmt::format("LoopLevels[{}]", i), s.LoopLevels[i]);
    for (size_t g = 0; g < s.LevelGroupsDatas.size(); ++g) {
        const LevelGroupsData& group = s.LevelGroupsDatas[g];
        for (size_t i = 0; i < group.Levels.size(); ++i) {
            // Group entries are checked for existence only and do not join the returned set, so
            // they get a theme check only if one of the lists names them too.
            CheckName(settings.file, fmt::format("LevelGroupsDatas[{}].Levels[{}]", g, i),
                      group.Levels[i].Name, levels, faults);
        }
    }
    return played;
}

// Rebuilds the theme table from the loaded assets and asks it for a theme for each played level,
// so the answer comes from LevelThemesManager's own selection and not from a second copy of its
// rules.
void CheckThemes(const GameSettings& game, const fs::path& coreDir,
                 const std::set<std::string>& played, const LevelFiles& levels, Faults& faults) {
    if (game.themeLists.empty()) return;  // missing (CheckRequiredAssets) or faulty
    const Loaded<LevelThemesSettings>& lists = game.themeLists.front();
    LevelThemesManager manager;
    for (const auto& [type, names] : lists.asset->LevelDatas) {
        LevelThemesManager::ThemeList list;
        for (size_t i = 0; i < names.size(); ++i) {
            const auto found = std::find_if(game.themes.begin(), game.themes.end(),
                                            [&](const auto& t) { return t.name == names[i]; });
            if (found == game.themes.end()) {
                faults.Add(lists.file,
                           fmt::format("LevelDatas.{}[{}]", EnumExtensions::Name(type), i),
                           fmt::format("no LevelThemeData asset named \"{}\"", names[i]));
                continue;
            }
            // Names that match no loaded theme were reported and skipped above, so the table holds
            // real assets only and the rest of the list still counts.
            list.push_back(found->asset);
        }
        manager.SetThemes(type, std::move(list));
    }
    for (const std::string& name : played) {
        const LevelData* level = levels.catalogue.Find(name);
        if (!level) continue;
        // The two cases blame different files: a kind with no entry is a gap in the theme lists,
        // while a theme that nothing fits is reported against the level that asks for it.
        if (!manager.HasEntry(level->kind)) {
            faults.Add(lists.file, "LevelDatas",
                       fmt::format("has no themes for levels of kind {} (level {})",
                                   EnumExtensions::Name(level->kind), level->name));
        } else if (!manager.GetTheme(level->kind, level->theme)) {
            faults.Add(level->file, "theme",
                       fmt::format("no LevelThemeData for {} levels in {} fits theme {}",
                                   EnumExtensions::Name(level->kind), lists.file,
                                   EnumExtensions::Name(level->theme)));
        }
    }
}

// Covers every level in the catalogue, not only the played ones. With no palette file at all, each
// named material gets its own message.
void CheckMaterials(const GameSettings& game, const fs::path& coreDir, const LevelFiles& levels,
                    Faults& faults) {
    const MaterialPalette* palette =
        game.palettes.empty() ? nullptr : game.palettes.front().asset.get();
    // A palette that failed to load has been reported; its names cannot be checked.
    if (!palette && game.classesSeen.contains(MaterialPalette::ClassName)) return;
    auto check = [&](const LevelData& level, const std::string& path, const std::string& name) {
        if (!palette) {
            faults.Add(level.file, path,
                       fmt::format("material \"{}\": {} holds no MaterialPalette", name,
                                   coreDir.string()));
        } else if (!palette->Find(name)) {
            faults.Add(level.file, path,
                       fmt::format("no material named \"{}\" in the palette {}", name,
                                   game.palettes.front().file));
        }
    };
    for (const auto& level : levels.catalogue.Levels()) {
        for (size_t i = 0; i < level->scenery.size(); ++i) {
            check(*level, fmt::format("scenery[{}].material", i), level->scenery[i].material);
        }
        // Only levels with escape data have stations; for the others the scenery was all there is
        // to check.
        if (!level->escape) continue;
        const auto& stations = level->escape->stations;
        for (size_t s = 0; s < stations.size(); ++s) {
            for (size_t e = 0; e < stations[s].enemies.size(); ++e) {
                const std::string& material = stations[s].enemies[e].looks.Material;
                // An enemy may leave its material empty, which is not reported; scenery materials
                // get no such exception. A wrong name on the first enemy of the second station is
                // reported at escape.stations[1].enemies[0].looks.material.
                if (material.empty()) continue;
                check(*level, fmt::format("escape.stations[{}].enemies[{}].looks.material", s, e),
                      material);
            }
        }
    }
}

}  // namespace

std::vector<std::string> ValidateGameData(const fs::path& dataDir) {
    return ValidateGameData(dataDir, nullptr);
}

// Messages come out as settings first, then levels, then the cross-checks, however long the level
// task takes. The cross-checks need both halves, so they start after the task's result is in.
std::vector<std::string> ValidateGameData(const fs::path& dataDir, LevelCatalogue* out) {
    Faults faults;
    const fs::path coreDir = dataDir / "Core";
    // The level files do not depend on the settings: they are read on helpers while this
    // thread checks data/Core. Their faults still follow the settings' ones.
    auto reading = std::async(std::launch::async, [levelsDir = dataDir / "levels"] {
        // The task has a collector of its own because Faults has no lock and the calling thread is
        // filling the other one meanwhile.
        Faults levelFaults;
        LevelFiles read = LoadLevels(levelsDir, levelFaults);
        return std::make_pair(std::move(read), levelFaults.Take());
    });
    CheckCoreFolder(dataDir, faults);
    const GameSettings game = LoadGameSettings(coreDir, faults);
    auto [levels, levelFaults] = reading.get();
    for (std::string& fault : levelFaults) faults.Add(std::move(fault));

    CheckRequiredAssets(game, coreDir, faults);
    std::set<std::string> played;
    // Without a loaded LevelManagerSettings the played set stays empty and no level gets a theme
    // check; materials are still checked for all of them.
    if (!game.managers.empty()) played = CheckLevelLists(game.managers.front(), levels, faults);
    CheckThemes(game, coreDir, played, levels, faults);
    CheckMaterials(game, coreDir, levels, faults);
    std::vector<std::string> found = faults.Take();
    // With any message at all the caller's catalogue is left as it was, so a caller must look at
    // the returned list before using it.
    if (out && found.empty()) *out = std::move(levels.catalogue);
    return found;
}

}  // namespace fletch
