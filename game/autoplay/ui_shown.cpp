/*
 * Looks the path up afresh on each call; without a running engine or a matching object the answer
 * is false.
 */
#include "game/autoplay/ui_shown.h"

#include "engine/core/engine.h"
#include "engine/ui/ui_system.h"

namespace fletch::autoplay {

bool Shown(std::string_view path) {
    engine::Engine* e = engine::Engine::CurrentOrNull();
    engine::SceneObject* o = e ? engine::UiSystem::Get(*e).Find(path) : nullptr;
    return o && o->ActiveInHierarchy();
}

}  // namespace fletch::autoplay
