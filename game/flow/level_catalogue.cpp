/*
 * Keeps parsed levels in the order they were added and turns each into an engine template that
 * builds it on demand. Load fills the catalogue through Add, so both follow the same rule for
 * equal names.
 */
#include "game/flow/level_catalogue.h"

#include "engine/assets/files.h"
#include "engine/core/engine.h"

namespace fletch {

LevelCatalogue LevelCatalogue::Load(const std::filesystem::path& levelsDir) {
    LevelCatalogue catalogue;
    for (const std::filesystem::path& file : engine::ListFiles(levelsDir, ".json")) {
        catalogue.Add(LoadLevelFile(file));
    }
    return catalogue;
}

std::string LevelCatalogue::TemplateName(const std::filesystem::path& file) {
    return file.stem().string();
}

void LevelCatalogue::Add(LevelData level) {
    auto shared = std::make_shared<const LevelData>(std::move(level));
    for (auto& existing : _levels) {
        if (existing->name == shared->name) {
            // Replaced in place, so the level keeps its position in Levels().
            existing = std::move(shared);
            return;
        }
    }
    _levels.push_back(std::move(shared));
}

const LevelData* LevelCatalogue::Find(std::string_view name) const {
    for (const auto& level : _levels)
        if (level->name == name) return level.get();
    return nullptr;
}

void LevelCatalogue::RegisterTemplates(engine::Engine& engine,
                                       const LevelContentHooks& hooks) const {
    for (const auto& level : _levels) {
        // The lambda shares ownership of the data and copies the hooks, so it outlives the
        // catalogue. A level replaced by Add later needs registering again.
        engine.RegisterTemplate({level->name, [level, hooks](engine::SceneObject& root) {
                                     BuildLevel(root, *level, hooks);
                                 }});
    }
}

}  // namespace fletch
