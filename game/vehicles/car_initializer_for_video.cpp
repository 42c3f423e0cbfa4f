/*
 * Turns a hand-placed car into a chasing one in two steps: Start prepares and launches it, and a
 * delayed call then switches its riders' ragdolls, points it at the player's car and adds it to
 * the level. A second component deletes its own object when enabled.
 */
#include "game/vehicles/car_initializer_for_video.h"

#include "core/animation/ragdoll_controller.h"
#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/world/rigidbody.h"
#include "game/flow/level_with_car.h"
#include "game/vehicles/car_bot.h"
#include "game/vehicles/enemy_in_car.h"
#include "game/vehicles/main_car_mover.h"

#include <vector>

namespace fletch {

void CarInitializerForVideo::Start() {
    CarBot* car = GetComponent<CarBot>();
    if (!car) return;
    car->Init(kTorqueMultiplayer, kMaxTorque, kMaxVelocity);
    if (engine::Rigidbody* body = car->GetRigidbody())
        body->AddForce(kLaunchSpeed * GetTransform().Forward(), engine::ForceMode::VelocityChange);
    car->IsFollowPlayer = true;
    // The car may be destroyed during the half second, so the callback holds a Ref and tests it.
    engine::Ref<CarBot> ref(car);
    _delay = engine::Tweens::DelayedCall(kRagdollDelay, [ref] {
                 CarBot* c = ref.Get();
                 if (!c) return;
                 for (EnemyInCar* occupant : c->EnemiesInCar())
                     if (occupant)
                         if (RagdollController* r = occupant->GetRagdollController())
                             r->SetActiveRagdoll(false, true, true);
                 std::vector<MainCarMover*> movers;
                 c->GetEngine().FindObjectsOfType(movers);
                 if (movers.empty()) return;
                 MainCarMover* player = movers.front();
                 // Car minus player is the gap at this moment, so the target starts exactly at the
                 // car: with the car at z 10 and the player at z 4 the offset is 6, and from then
                 // on the target moves with the player.
                 c->SetNewTarget(player->GetTransform(),
                                 c->GetTransform().Position() - player->GetTransform().Position(),
                                 CarCompleteDestinationType::Nan);
                 std::vector<LevelWithCar*> levels;
                 c->GetEngine().FindObjectsOfType(levels);
                 if (!levels.empty()) levels.front()->AddCarOnLevel(c);
             }).SetLink(&GetSceneObject());
}

void CarInitializerForVideo::OnDestroy() {
    _delay.Kill();
}

void CameraGamePreview::OnEnable() {
    GetEngine().Destroy(&GetSceneObject());
}

}  // namespace fletch
