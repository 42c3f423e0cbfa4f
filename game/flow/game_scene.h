#pragma once
// Builds the Game scene: the level manager, the main character with its camera, the light,
// the controllers, the pages, and the game manager wired to all of them.

#include <memory>

namespace engine {
class Engine;
}

namespace fletch {

class LevelCatalogue;

void BuildGameScene(engine::Engine& engine, std::shared_ptr<const LevelCatalogue> catalogue);

}  // namespace fletch
