#pragma once
// Gives a built level its looks: a low-poly mesh for every scenery piece, painted from the
// material palette, the enemies' humanoid bodies (BuildEnemyBody) and the alarm buttons.

namespace engine {
class Engine;
class SceneObject;
}  // namespace engine

namespace fletch {

class LevelCatalogue;

void DressLevel(engine::SceneObject& levelRoot);

// Registers the catalogue's level templates, each dressed after it is built.
void RegisterDressedLevelTemplates(engine::Engine& engine, const LevelCatalogue& catalogue);

}  // namespace fletch
