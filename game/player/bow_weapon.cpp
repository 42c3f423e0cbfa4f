/*
 * Fires normal arrows and the super shot from one shared launch step. LaunchArrow takes an arrow
 * from the pool, places it at the bow and aims it; the caller then fires it and moves it into the
 * character's frame. A super shot runs from the button through the base's charge timer to
 * LaunchSuperShot, and the arrow's hit event ends it in SuperShootHited. The held effect in
 * _lastSuperShootEffect links charge, flight and hit. Init must run before a shot, because the
 * base creates the arrow pool there.
 */
#include "game/player/bow_weapon.h"

#include "core/pools/pool.h"
#include "core/pools/pools_manager.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_base.h"
#include "game/flow/level_manager.h"
#include "game/player/arrow_ammo.h"
#include "game/player/super_shoot.h"
#include "game/player/super_shoot_effect.h"
#include "game/player/weapon_skin_selector.h"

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
    // The query wins only when the flag is set and a query is installed; otherwise the fixed field
    // is used.
    if (_isUseGameProgressForKillEffect && _skinKillEffect) return _skinKillEffect();
    return _usingKillEffect;
}

void BowWeapon::Init() {
    CharacterWeapon::Init();
    Reload();
    // The flag keeps a repeated Init from adding a second handler, which would start the super
    // shot twice for one press.
    if (_superShootButton && !_subscribedToButton) {
        _superShootButton->OnStartSuperShoot.Add(this, [this] { SuperShoot(); });
        _subscribedToButton = true;
    }
}

void BowWeapon::OnDestroy() {
    // The handler captures this bow, so it must leave the button's event before the bow is gone.
    if (_subscribedToButton && _superShootButton)
        _superShootButton->OnStartSuperShoot.RemoveAll(this);
    CharacterWeapon::OnDestroy();
}

void BowWeapon::UpdateVisual() {
    CharacterWeapon::UpdateVisual();
    if (!_weaponSkinSelector) return;
    const SkinSelectorData& skin = _weaponSkinSelector->SelectSkin(GetKillEffect());
    // Cleared before the search, so a skin without an "Arrow" object leaves null here and not the
    // previous skin's arrow.
    _visualArrow = nullptr;
    for (engine::SceneObject* visual : skin.Visuals)
        if (visual && visual->Tag() == "Arrow") {
            _visualArrow = visual;
            break;
        }
}

// Returns an arrow that is aimed but not yet fired; the caller must call its Shoot and change its
// parent. On failure it returns null, and the arrow on the string stays hidden until the next
// Reload.
ArrowAmmo* BowWeapon::LaunchArrow(float killRadius) {
    if (_visualArrow) _visualArrow->SetActive(false);
    if (!_poolAmmo) {
        engine::Log::Error("BowWeapon '{}': no arrow pool (no arrow template set before Init)",
                           GetSceneObject().Name());
        return nullptr;
    }
    // The reset goes in through Get, ahead of the radius and kill effect below, so this shot's own
    // values are written last.
    ArrowAmmo* arrow = _poolAmmo->Get<ArrowAmmo>([](ArrowAmmo* a) {
        if (a) a->ResetAmmo();
    });
    if (!arrow) {
        engine::Log::Error("BowWeapon '{}': the arrow template has no ArrowAmmo",
                           GetSceneObject().Name());
        return nullptr;
    }
    arrow->SetNewRadiusKill(killRadius);
    arrow->SetKillEffect(GetKillEffect());
    engine::Transform& t = arrow->GetSceneObject().GetTransform();
    // The world pose is not kept: the zero local position puts the arrow at the bow's origin.
    // LookAt has to follow, as it aims from that place. With an aim point of (0, 1, 10) the arrow
    // looks at (0, 1.25, 10).
    t.SetParent(&GetSceneObject().GetTransform(), false);
    t.SetLocalPosition(glm::vec3(0.0f));
    t.LookAt(FollowPoint() + glm::vec3(0, kAimLift, 0));
    return arrow;
}

void BowWeapon::Shoot() {
    // The base call clears the firing flags and starts the recovery, so the hands and the reload
    // go on even when no arrow can be launched.
    CharacterWeapon::Shoot();
    ArrowAmmo* arrow = LaunchArrow(ArrowKillRadius(IsCarLevel()));
    if (!arrow) return;
    arrow->Shoot();
    // It flies in the character's frame (the character may ride a car).
    arrow->GetSceneObject().GetTransform().SetParent(&Parent(), true);
    _lastArrow = arrow;
}

void BowWeapon::Reload() {
    CharacterWeapon::Reload();
    if (_visualArrow) _visualArrow->SetActive(true);
}

// The caller uses the result without a null check, so each failed lookup (no manager, no pools of
// this enum type, no pool for the kind, no effect in it) has to fall through to the bare effect.
SuperShootEffect* BowWeapon::TakeSuperShootEffect() {
    const PoolEnums::FX_SuperShoot kind = _superShootEffectKind
                                              ? _superShootEffectKind()
                                              : PoolEnums::FX_SuperShoot::DefaultSuperShootEffect;
    if (PoolsManager* pools = PoolsManager::Instance()) {
        const auto& containers = pools->KeyToPoolData();
        if (containers.find(EnumExtensions::TypeName<PoolEnums::FX_SuperShoot>()) !=
            containers.end())
            if (Pool* pool = pools->GetPool(kind))
                if (auto* effect = pool->Get<SuperShootEffect>()) return effect;
    }
    // No effect pools in this scene: a bare effect of our own, destroyed when it is done.
    engine::SceneObject* object = GetSceneObject().GetEngine().CreateObject("SuperShootEffect");
    return object->AddComponent<SuperShootEffect>();
}

void BowWeapon::StrartSuperShootCharge(KillEffect) {
    // An effect still held from a super shot that never hit goes back first; overwriting the
    // reference would lose track of it.
    if (SuperShootEffect* last = _lastSuperShootEffect.Get()) last->ReturnToPool();
    SuperShootEffect* effect = TakeSuperShootEffect();
    _lastSuperShootEffect = effect;
    engine::Transform* chargePoint =
        _weaponSkinSelector ? _weaponSkinSelector->ChargePoint() : &GetSceneObject().GetTransform();
    effect->StartCharge(chargePoint, glm::vec3(0.0f));
}

void BowWeapon::SuperShoot() {
    // The base calls StrartSuperShootCharge at once and runs the lambda when the charge time is
    // over.
    CharacterWeapon::SuperShoot([this] { LaunchSuperShot(); });
}

// Runs from the charge timer, which has already cleared the flags and started the recovery, so the
// base Shoot is not called here.
void BowWeapon::LaunchSuperShot() {
    // The super arrow takes the default level's radius on every kind of level.
    ArrowAmmo* arrow = LaunchArrow(ArrowKillRadius(false));
    if (!arrow) return;
    if (SuperShootEffect* effect = _lastSuperShootEffect.Get())
        effect->Shoot(arrow->PivotSuperShoot());
    // Subscribed before the arrow is fired, so even an immediate hit is heard.
    arrow->OnHitted.Add(this, [this](KillEffect effect) { SuperShootHited(effect); });
    arrow->Shoot();
    arrow->GetSceneObject().GetTransform().SetParent(&Parent(), true);
    if (_visualArrow) _visualArrow->SetActive(false);
    _lastArrow = arrow;
}

void BowWeapon::SuperShootHited(KillEffect) {
    SuperShootEffect* effect = _lastSuperShootEffect.Get();
    // The effect is moved to its target before its position is read, since that position is where
    // the kill is centred. Without an effect the last arrow's position serves, then the world
    // origin.
    if (effect) effect->FollowTarget();
    const glm::vec3 at = effect       ? effect->GetTransform().Position()
                         : _lastArrow ? _lastArrow->GetTransform().Position()
                                      : glm::vec3(0.0f);
    if (GameManager* gm = GameManager::Instance(); gm && gm->GetLevelManager())
        if (LevelBase* level = gm->GetLevelManager()->CurrentLevel().GetLevelBase())
            level->KillAllEnemies(at);
    if (effect) effect->Hit();
    // Forgetting the effect after its hit keeps the next charge from sending it back to the pool a
    // second time.
    _lastSuperShootEffect = nullptr;
}

}  // namespace fletch
