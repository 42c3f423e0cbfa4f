#pragma once
// Builds the object tree of a level from its data (the factory of a level template).
//
// The tree of an escape level (positions in the file are level space; the root sits at
// the origin, so they are world positions):
//   <template name>          Level
//     StartLevelPoint        the character's start pose
//     <station name>         LevelPreset, at the station's pose
//       Ground, UpperPlatform, LookPoint
//       AlarmButton          AlertButton; children MovementTarget, AlertLight (hidden)
//       Enemy_<k>            the enemy (see buildEnemy); child Head 1.7 m up
//       PatrolPath_<k>       the enemy's patrol points Point_<j>, when it has a patrol
//       SurveillanceCamera_<k>, KeyCage_<k>
//     Scenery                one child per piece: SceneryPiece (+ LevelThemeObject when the
//                            piece has a theme)
// Every transform under an enemy maps to it in Level::RagdollToEnemy, and every transform
// under a camera to it in Level::RigidbodyToSurveillanceCamera.

#include "game/flow/level_data.h"

#include <functional>

namespace engine {
class SceneObject;
}

namespace fletch {

class Enemy;
class KeyCageBase;
class LevelBase;
class SurveillanceCameraBase;

// Builders of the parts other modules own. An empty hook gives the default named below.
struct LevelContentHooks {
    // Adds the enemy behaviour (and body) to the enemy's object, placed at its pose, and
    // returns it. Default: the class of the kind (ArmoredEnemy, EnemyWithRadio with its
    // frequency, EnemyWithButton with its countdown, else SimpleEnemy) with the authored
    // rank, patrol, rotator and looks.
    std::function<Enemy*(engine::SceneObject& object, const EnemyData& data)> buildEnemy;
    // Adds the cage behaviour to the cage's object. Default: none (an empty marker object).
    std::function<KeyCageBase*(engine::SceneObject& object, const KeyCageData& data)> buildKeyCage;
    // Adds the camera behaviour to the camera's object. Default: the SurveillanceCamera with
    // its mount, head, cone and repair countdown.
    std::function<SurveillanceCameraBase*(engine::SceneObject& object,
                                          const SurveillanceCameraData& data)>
        buildSurveillanceCamera;
};

// Height of an enemy's head point above its feet, metres.
inline constexpr float kEnemyHeadHeight = 1.7f;

// Builds the level under `root` and returns its level component.
LevelBase* BuildLevel(engine::SceneObject& root, const LevelData& data,
                      const LevelContentHooks& hooks = {});

}  // namespace fletch
