#pragma once
// The bonus levels' enemies as pool templates, built in code:
//   BonusEnemy            BonusEnemy + NavMeshAgent, Head 1.7 m up, the humanoid body
//   BonusExplosionEnemy   the same with a red balloon on a string (Balloon, BalloonBurst,
//                         BalloonExplosion particles)
// Neither has a cone of view or shows a rank icon.

#include "game/enemies/enemy.h"

#include <string>

namespace engine {
class Engine;
class SceneObject;
}  // namespace engine

namespace fletch {

// The template name of a bonus enemy kind (Bonus or BonusExplosion).
std::string BonusEnemyTemplate(EnemyType kind);
// Builds the enemy of `kind` on `root`.
Enemy& BuildBonusEnemy(engine::SceneObject& root, EnemyType kind);
// Registers both templates with the engine; safe to call again.
void RegisterBonusEnemyTemplates(engine::Engine& engine);

}  // namespace fletch
