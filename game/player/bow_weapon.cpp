#include "game/player/bow_weapon.h"

#include "core/pools/pool.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/player/arrow_ammo.h"

namespace fletch {
namespace {

// m; the level manager's values, or the default level's 0.15 without one.
float ArrowKillRadius(bool carLevel) {
    GameManager* gm = GameManager::Instance();
    LevelManager* levels = gm ? gm->GetLevelManager() : nullptr;
    if (!levels) return 0.15f;
    return carLevel ? levels->ArrowEnemyDetectionRadiusForLevelWithCar()
                    : levels->ArrowEnemyDetectionRadiusForDefaultLevel();
}

}  // namespace

KillEffect BowWeapon::GetKillEffect() const {
    if (_isUseGameProgressForKillEffect && _skinKillEffect) return _skinKillEffect();
    return _usingKillEffect;
}

void BowWeapon::Init() {
    CharacterWeapon::Init();
    Reload();
}

void BowWeapon::Shoot() {
    CharacterWeapon::Shoot();
    if (_visualArrow) _visualArrow->SetActive(false);
    if (!_poolAmmo) {
        engine::Log::Error("BowWeapon '{}': no arrow pool (no arrow template set before Init)",
                           GetSceneObject().Name());
        return;
    }
    ArrowAmmo* arrow = _poolAmmo->Get<ArrowAmmo>([](ArrowAmmo* a) {
        if (a) a->ResetAmmo();
    });
    if (!arrow) {
        engine::Log::Error("BowWeapon '{}': the arrow template has no ArrowAmmo",
                           GetSceneObject().Name());
        return;
    }
    arrow->SetNewRadiusKill(ArrowKillRadius(IsCarLevel()));
    arrow->SetKillEffect(GetKillEffect());
    engine::Transform& t = arrow->GetSceneObject().GetTransform();
    t.SetParent(&GetSceneObject().GetTransform(), false);
    t.SetLocalPosition(glm::vec3(0.0f));
    t.LookAt(FollowPoint() + glm::vec3(0, kAimLift, 0));
    arrow->Shoot();
    // It flies in the character's frame (the character may ride a car).
    t.SetParent(&Parent(), true);
    _lastArrow = arrow;
}

void BowWeapon::Reload() {
    CharacterWeapon::Reload();
    if (_visualArrow) _visualArrow->SetActive(true);
}

}  // namespace fletch
