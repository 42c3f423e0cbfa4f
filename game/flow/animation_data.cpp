/*
 * Loads the animation folder that lies beside the core settings folder when a wanted controller is
 * missing from the shared library.
 */
#include "game/flow/animation_data.h"

#include "core/settings/settings.h"
#include "engine/animation/animation_library.h"
#include "engine/core/log.h"

#include <exception>
#include <filesystem>
#include <string>

namespace fletch {

bool EnsureAnimationController(std::string_view controller) {
    auto& library = engine::AnimationLibrary::Shared();
    const std::string name(controller);
    if (library.FindController(name)) return true;
    static std::filesystem::path tried;
    const auto dir = Settings::CoreDir().parent_path() / "animation";
    if (dir == tried) return false;
    // Remembered before loading, so a folder that throws counts as tried too; only the latest
    // folder is kept.
    tried = dir;
    try {
        library.LoadFolder(dir);
    } catch (const std::exception& e) {
        engine::Log::Error("animation: cannot load the animation data in {}: {}", dir.string(),
                           e.what());
    }
    return library.FindController(name) != nullptr;
}

}  // namespace fletch
