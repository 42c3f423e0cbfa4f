#pragma once
// Builds a chase level from its data (called by BuildLevel for levels of kind Chase):
//   <template name>        LevelWithCar
//     PlayerCar            MainCarMover (child StartLevelPoint: where the character rides)
//     Road                 RuntimeEnvironmantController with the piece templates
//     DynamicEnvironment   rides along with the player's car: the traffic spawner
// The vehicle and road templates are registered with the engine when missing.

namespace engine {
class SceneObject;
}

namespace fletch {

class LevelWithCar;
struct LevelData;

LevelWithCar* BuildChaseLevel(engine::SceneObject& root, const LevelData& data);

}  // namespace fletch
