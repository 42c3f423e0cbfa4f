#pragma once
// The level files of data/levels, loaded and registered as engine templates.
//
// A level's template name is its file name without ".json" (data/levels/level_001.json is
// the template "level_001"); LevelManagerSettings names levels the same way. Instantiating
// the template builds a fresh copy of the level (level_builder.h).

#include "game/flow/level_builder.h"
#include "game/flow/level_data.h"

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {
class Engine;
}

namespace fletch {

class LevelCatalogue {
public:
    // Loads every *.json of the folder in name order; engine::DataError on the first fault.
    static LevelCatalogue Load(const std::filesystem::path& levelsDir);
    // The template name of a level file.
    static std::string TemplateName(const std::filesystem::path& file);

    // Adds a level (tests, tools); a level of the same name is replaced.
    void Add(LevelData level);
    const std::vector<std::shared_ptr<const LevelData>>& Levels() const { return _levels; }
    // The level with this template name, or null.
    const LevelData* Find(std::string_view name) const;

    // Registers one template per level; the templates share the level data.
    void RegisterTemplates(engine::Engine& engine, const LevelContentHooks& hooks = {}) const;

private:
    std::vector<std::shared_ptr<const LevelData>> _levels;
};

}  // namespace fletch
