#pragma once
// Builds the bonus levels from their data (called by BuildLevel for the kinds Bonus and
// BonusWithCar):
//   <template name>        BonusLevel
//     StartLevelPoint      where the character stands
//     LookPoint            where it looks
//     StartBox             BoxRandomPoint: where the first enemies stand
//     SpawnLine_<i>        LineRandomPoint: where later enemies come in
//     Destination_<i>      where they run to
//     Pool_<i>_<kind>      the pool of spawner entry i (BonusEnemy / BonusExplosionEnemy)
//   <template name>        BonusLevelWithCar
//     StartLevelPoint, LookPoint
//     Lane_<i>             Spawn and Destination points of each lane
// The enemy and car templates are registered with the engine when missing.

namespace engine {
class SceneObject;
}

namespace fletch {

class LevelBase;
struct LevelData;

LevelBase* BuildBonusLevel(engine::SceneObject& root, const LevelData& data);

}  // namespace fletch
