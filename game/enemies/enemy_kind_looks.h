#pragma once
// What tells the enemy kinds apart at a glance, worn on the humanoid's bones:
//   Armored      a dark steel helmet with the face left open and a vest with shoulder plates
//   WithRadio    a radio on the chest with a tall aerial and a blinking green light
//   WithButton   a big red button on the belly and the countdown over the head
//   NightVision  green goggles
// and the kind's own parts (the armoured head body, the radio's particles, the countdown).

#include <vector>

namespace engine {
class HumanoidRig;
class SceneObject;
}  // namespace engine

namespace fletch {

class Enemy;

// Dresses the body of `enemy` for its kind; the new visual objects go into `visuals` (so the
// kill looks grey them out with the rest).
void DressEnemyKind(Enemy& enemy, engine::HumanoidRig& rig,
                    std::vector<engine::SceneObject*>& visuals);

}  // namespace fletch
