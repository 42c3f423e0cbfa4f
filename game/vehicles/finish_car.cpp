/*
 * Ties the door's swing to the character's OnFinishCarOpen event, from subscribing in Start to
 * unsubscribing in OnDestroy.
 */
#include "game/vehicles/finish_car.h"

#include "engine/core/transform.h"
#include "game/flow/game_manager.h"
#include "game/player/main_character.h"

namespace fletch {

void FinishCar::Start() {
    if (GameManager* gm = GameManager::Instance())
        if (MainCharacter* mc = gm->GetMainCharacter()) {
            mc->OnFinishCarOpen.Add(this, [this] { StartFinishAnimation(); });
            _listened = mc;
        }
}

void FinishCar::StartFinishAnimation() {
    if (!_door) return;
    // A repeated event restarts the swing from the current angle, so two tweens never turn the
    // door at once.
    _open.Kill();
    _open = engine::Tweens::LocalRotate(*_door, glm::vec3(-90.0f, 0.0f, 0.0f), kOpenTime)
                .SetEase(engine::Ease::OutBounce)
                .SetLink(&GetSceneObject());
}

void FinishCar::OnDestroy() {
    _open.Kill();
    if (MainCharacter* mc = _listened.Get()) mc->OnFinishCarOpen.RemoveAll(this);
}

}  // namespace fletch
