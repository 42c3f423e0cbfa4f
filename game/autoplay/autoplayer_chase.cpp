// The autoplayer on chase levels: it looks at the enemy cars behind the player's car, picks
// the rider to shoot (the driver first: his death stops the car; the car's body when no
// rider shows), leads the shot by how the target moves on the road, and shoots by the same
// press, hold and release as on foot. It only reads where things are.

#include "game/autoplay/autoplayer.h"

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/transform.h"
#include "engine/scene/scene_camera.h"
#include "engine/world/collider.h"
#include "engine/world/physics_system.h"
#include "engine/world/rigidbody.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_with_car.h"
#include "game/player/character_weapon.h"
#include "game/player/main_character.h"
#include "game/vehicles/car_bot.h"
#include "game/vehicles/enemy_in_car.h"
#include "game/vehicles/main_car_mover.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace fletch {
namespace {

constexpr float kHoldMin = 0.22f;        // game s: the hands draw in 0.2 s
constexpr float kHoldMax = 1.2f;         // game s
constexpr float kCooling = 0.25f;        // game s after a release before the next press
constexpr float kArrowSpeed = 30.0f;     // units per real second (the bow's arrows)
constexpr float kAimBelowHead = 0.15f;   // units: between the eyes and the chin
constexpr float kCarBodyHeight = 0.95f;  // units above a car's ground point
constexpr float kMargin = 8.0f;          // pixels at the screen's edge left alone

LevelWithCar* ChaseLevel() {
    GameManager* gm = GameManager::Instance();
    if (!gm || !gm->GetLevelManager()) return nullptr;
    return gm->GetLevelManager()->CurrentLevel().GetLevel<LevelWithCar>();
}

}  // namespace

bool Autoplayer::IsChaseLevel() const {
    return ChaseLevel() != nullptr;
}

bool Autoplayer::ChaseTargetOnScreen(const engine::Transform& owner, glm::vec3 point,
                                     const glm::vec3& velocity, glm::vec2& pixel) const {
    engine::SceneCamera* camera = engine::SceneCamera::Main();
    if (!camera) return false;
    const glm::vec3 eye = camera->GetTransform().Position();
    // Lead the shot: where the target will be when the arrow gets there.
    const float flight = glm::distance(eye, point) / kArrowSpeed;
    const glm::vec3 led = point + velocity * flight;
    const glm::vec3 p = camera->WorldToScreenPoint(led);
    const float w = static_cast<float>(_engine.ScreenWidth());
    const float h = static_cast<float>(_engine.ScreenHeight());
    if (p.z <= 0.1f || p.x < kMargin || p.y < kMargin || p.x > w - kMargin || p.y > h - kMargin)
        return false;
    // Nothing else in the way of where the target is now.
    const glm::vec3 now = camera->WorldToScreenPoint(point);
    const engine::Ray ray = camera->ScreenPointToRay({now.x, now.y});
    engine::PhysicsHit hit;
    if (!engine::Physics::Raycast(ray.origin, ray.direction, hit, engine::Physics::kInfinity,
                                  engine::kAllLayers, engine::QueryTriggerInteraction::Ignore))
        return false;
    if (!hit.collider || !hit.collider->GetTransform().IsChildOf(owner)) return false;
    pixel = {p.x, p.y};
    return true;
}

bool Autoplayer::PickChaseTarget(glm::vec2& pixel, const void*& target) const {
    LevelWithCar* level = ChaseLevel();
    if (!level) return false;
    glm::vec3 own(0.0f);
    if (MainCarMover* car = level->GetMainCarMover())
        own = car->_velocityMovement * car->_speedMovement;
    for (int pass = 0; pass < 3; ++pass) {
        for (CarBot* car : level->CarsOnLevel()) {
            if (!car || !car->IsLive() || !car->GetSceneObject().ActiveInHierarchy()) continue;
            const glm::vec3 v =
                car->GetRigidbody() ? car->GetRigidbody()->Velocity() - own : glm::vec3(0.0f);
            if (pass < 2) {
                // The driver first, then anyone riding.
                for (EnemyInCar* e : car->EnemiesInCar()) {
                    if (!e || !e->IsLive() || !e->GetSceneObject().ActiveInHierarchy()) continue;
                    if ((pass == 0) != e->IsDriver()) continue;
                    const glm::vec3 head =
                        e->HeadPoint().Position() - glm::vec3(0, kAimBelowHead, 0);
                    if (ChaseTargetOnScreen(e->GetTransform(), head, v, pixel)) {
                        target = e;
                        return true;
                    }
                }
            } else {
                const glm::vec3 body =
                    car->GetTransform().Position() + glm::vec3(0, kCarBodyHeight, 0);
                if (ChaseTargetOnScreen(car->GetTransform(), body, v, pixel)) {
                    target = car;
                    return true;
                }
            }
        }
    }
    return false;
}

void Autoplayer::PlayChase() {
    PlayMovingTargets(&Autoplayer::PickChaseTarget);
}

void Autoplayer::PlayMovingTargets(TargetPicker pick) {
    GameManager* gm = GameManager::Instance();
    MainCharacter* character = gm ? gm->GetMainCharacter() : nullptr;
    CharacterWeapon* weapon = character ? character->Weapon() : nullptr;
    if (!weapon) return;
    const double now = Now();
    switch (_finger) {
        case Finger::Tapping:
            return;
        case Finger::Aiming: {
            glm::vec2 pixel;
            const void* target = nullptr;
            const bool seen = (this->*pick)(pixel, target) && target == _chaseTarget;
            if (seen) _aimAt = pixel;
            const double held = now - _fingerSince;
            if ((weapon->IsAimed() && held >= kHoldMin && seen) || held >= kHoldMax) {
                Queue(static_cast<int>(engine::PointerAction::Up), _aimAt);
                _finger = Finger::Cooling;
                _fingerSince = now;
                ++_current.shots;
            } else {
                Queue(static_cast<int>(engine::PointerAction::Move), _aimAt);
            }
            return;
        }
        case Finger::Cooling:
            if (now - _fingerSince >= kCooling && weapon->IsCanShoot() && !weapon->IsShooting())
                _finger = Finger::Up;
            return;
        case Finger::Up:
            break;
    }
    if (!weapon->IsCanShoot() || weapon->IsShooting()) return;
    glm::vec2 pixel;
    const void* target = nullptr;
    if (!(this->*pick)(pixel, target)) return;
    _chaseTarget = target;
    _aimAt = pixel;
    Queue(static_cast<int>(engine::PointerAction::Down), pixel);
    _finger = Finger::Aiming;
    _fingerSince = now;
}

}  // namespace fletch
