#pragma once
// The enemy's body as levels build it: the procedural humanoid with its ragdoll (kinematic
// and following the animation while alive), the enemy animator controller, the face, the
// kill-look particles, the ice block, the poison puddle, the rank icon and the accessories
// of its looks. Every collider of the body is on the "EnemyRagdoll" layer, tagged
// "EnemyRagdoll", and mapped to its enemy in the level.
//
//   Model            HumanoidRig, Animator ("Enemy"), RagdollController, EnemyBase,
//                    EnemyAnimationEvents, TestEnemyChanger; the bones below, each body with an
//                    EnemyRagdollComponent
//   Effects          the particle systems (they stay where the enemy stood)
//   Ice, PoisonPuddle, RankIcon

namespace fletch {

class Enemy;
class EnemyBase;
class Level;

// Builds the body under the enemy's object and hands its parts to the enemy (animator,
// body, head point). `level` may be null (no ragdoll map). Loads the game's animation data
// once when the "Enemy" controller is not loaded yet.
EnemyBase& BuildEnemyBody(Enemy& enemy, Level* level);

}  // namespace fletch
