#pragma once
// The low-poly cars and road of the chase levels, built in code: each model is one mesh
// with vertex colours (one draw), plus its physics and behaviours.
//
//   EnemyCar_<kind>   CarBot on a VehicleBody: body (tagged "CarDamage"), four wheels, the
//                     ram trigger, the occupants (EnemyInCar with a humanoid body), the
//                     smoke, fire, explosion, alert, electric and poison effects
//   PlayerCar         MainCarMover: a pickup driving along -Z, tagged "Player", with the
//                     character's place in its bed facing back and three tailgate looks
//   BackgroundCar     traffic: a sedan with three paint looks and spinning wheels
//   FinishCar         the parked car at the end of an on-foot level, its door hinged
//   RoadPiece_<kind>  RuntimeEnvironmentObject: ground, road, spawn points, scenery
//
// Cars sit on the physics layer "Car", which does not collide with riders' bodies
// ("EnemyRagdoll"); projectiles sweep it as an obstacle. A destroyed car's body moves to
// "CarWreck", which live cars pass through.

#include "game/vehicles/vehicle_kinds.h"

#include <string>

namespace engine {
class Engine;
class SceneObject;
}  // namespace engine

namespace fletch {

class CarBot;
class MainCarMover;

// Length of every road piece along Z, and its ground's width, units.
inline constexpr float kRoadPieceLength = 24.0f;
inline constexpr float kRoadGroundWidth = 100.0f;

std::string EnemyCarTemplate(EnemyCarKind kind);
std::string RoadPieceTemplate(RoadPieceKind kind);
inline constexpr const char* kPlayerCarTemplate = "PlayerCar";
inline constexpr const char* kBackgroundCarTemplate = "BackgroundCar";
inline constexpr const char* kFinishCarTemplate = "FinishCar";

// Registers the "Car" layer (ignoring riders' bodies) in the current engine's physics; safe
// to call again.
int RegisterCarLayer();

CarBot& BuildEnemyCar(engine::SceneObject& root, EnemyCarKind kind);
MainCarMover& BuildPlayerCar(engine::SceneObject& root);
void BuildBackgroundCar(engine::SceneObject& root);
void BuildFinishCar(engine::SceneObject& root);
void BuildRoadPiece(engine::SceneObject& root, RoadPieceKind kind);

// Registers every template above with the engine.
void RegisterVehicleTemplates(engine::Engine& engine);

}  // namespace fletch
