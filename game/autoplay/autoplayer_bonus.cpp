// The autoplayer on bonus levels: the gallery's enemies run across the scene, so it shoots
// whoever it can see, a balloon first when others run near it (the blast takes them too),
// leading the shot by how the target runs. It presses, holds and releases as everywhere else
// and only reads where things are; the level is won when the countdown runs out.

#include "game/autoplay/autoplayer.h"

#include "engine/core/input.h"
#include "engine/core/transform.h"
#include "engine/world/navigation.h"
#include "engine/world/rigidbody.h"
#include "game/enemies/bonus_enemy.h"
#include "game/flow/bonus_level.h"
#include "game/flow/bonus_level_with_car.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/player/character_weapon.h"
#include "game/player/main_character.h"
#include "game/vehicles/car_bot.h"
#include "game/vehicles/enemy_in_car.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace fletch {
namespace {

constexpr float kAimAboveFeet = 1.25f;  // m: the chest
constexpr float kBlastReach = 3.0f;     // m: enemies this close to a balloon go with it

BonusLevel* Gallery() {
    GameManager* gm = GameManager::Instance();
    if (!gm || !gm->GetLevelManager()) return nullptr;
    return gm->GetLevelManager()->CurrentLevel().GetLevel<BonusLevel>();
}

BonusLevelWithCar* CarGallery() {
    GameManager* gm = GameManager::Instance();
    if (!gm || !gm->GetLevelManager()) return nullptr;
    return gm->GetLevelManager()->CurrentLevel().GetLevel<BonusLevelWithCar>();
}

constexpr float kAimBelowHead = 0.15f;  // m: between the eyes and the chin

}  // namespace

bool Autoplayer::IsBonusLevel() const {
    return Gallery() != nullptr || CarGallery() != nullptr;
}

void Autoplayer::NoteBonusResult() {
    if (!IsBonusLevel()) return;
    GameManager* gm = GameManager::Instance();
    MainCharacter* character = gm ? gm->GetMainCharacter() : nullptr;
    if (!character) return;
    _current.kills = character->KilledEnemiesOnLevel();
    _current.experience = character->XpForLevel();
}

bool Autoplayer::PickBonusTarget(glm::vec2& pixel, const void*& target) const {
    if (BonusLevelWithCar* cars = CarGallery()) {
        // The drivers first (a dead driver stops the car), then anyone riding.
        for (int pass = 0; pass < 2; ++pass)
            for (CarBot* car : cars->CarsOnLevel()) {
                if (!car || !car->IsLive()) continue;
                const glm::vec3 v =
                    car->GetRigidbody() ? car->GetRigidbody()->Velocity() : glm::vec3(0.0f);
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
            }
        return false;
    }
    BonusLevel* level = Gallery();
    if (!level) return false;
    std::vector<Enemy*> living;
    for (Enemy* e : level->EnemiesOnLevel())
        if (e && e->IsLive() && e->GetSceneObject().ActiveInHierarchy()) living.push_back(e);
    // A balloon with company is worth most; then anyone. Scored before sorting: the
    // score reads the whole list.
    std::vector<std::pair<int, Enemy*>> scored;
    for (Enemy* e : living) {
        int n = 0;
        if (e->GetEnemyType() == EnemyType::BonusExplosion) {
            n = 1;
            for (const Enemy* o : living)
                if (o != e && glm::distance(o->GetTransform().Position(),
                                            e->GetTransform().Position()) < kBlastReach)
                    ++n;
        }
        scored.emplace_back(n, e);
    }
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    living.clear();
    for (const auto& [n, e] : scored) living.push_back(e);
    for (Enemy* e : living) {
        const engine::NavMeshAgent* agent = e->Agent();
        const glm::vec3 v = agent && agent->IsActiveAndEnabled() ? agent->Velocity() : glm::vec3(0);
        const glm::vec3 chest = e->GetTransform().Position() + glm::vec3(0, kAimAboveFeet, 0);
        if (ChaseTargetOnScreen(e->GetTransform(), chest, v, pixel)) {
            target = e;
            return true;
        }
    }
    return false;
}

void Autoplayer::PlayBonus() {
    PlayMovingTargets(&Autoplayer::PickBonusTarget);
}

}  // namespace fletch
