/*
 * Takes projectiles from a weapon's pool, clears their last flight and sends them at the aim
 * point. A blade goes round a cycle: Reload parents a pooled one to the weapon, Shoot releases it
 * and empties the slot, and the next Reload fills the slot again. The gun-like weapon holds
 * nothing between shots and takes its projectile at the moment of firing.
 */
#include "game/player/knife_weapon.h"

#include "core/helpers/quaternion_extensions.h"
#include "core/pools/pool.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/rig/rig_parts.h"
#include "engine/scene/particle_system.h"
#include "game/player/knife_ammo.h"

#include <glm/gtc/quaternion.hpp>

namespace fletch {

// The base Init comes first because Reload needs the pool; the first blade is then in the hand
// before any shot.
void KnifeWeapon::Init() {
    CharacterWeapon::Init();
    Reload();
}

void KnifeWeapon::Shoot() {
    CharacterWeapon::Shoot();
    KnifeAmmo* blade = _knifeAmmo.Get();
    if (!blade) return;
    engine::Transform& t = blade->GetSceneObject().GetTransform();
    t.LookAt(FollowPoint());
    blade->Shoot();
    // Leaves the hand with its world pose kept, so later hand movement no longer carries the
    // blade.
    t.SetParent(_poolAmmo ? &_poolAmmo->GetSceneObject().GetTransform() : nullptr, true);
    engine::rig::SetLayerRecursively(blade->GetSceneObject(), _thrownLayer);
    _lastThrown = blade;
    // An empty slot is what lets the next Reload take another blade.
    _knifeAmmo = nullptr;
}

void KnifeWeapon::Reload() {
    CharacterWeapon::Reload();
    if (!_poolAmmo) {
        engine::Log::Error("{} '{}': no blade pool (no blade template set before Init)", KindName(),
                           GetSceneObject().Name());
        return;
    }
    // Still holding one that did not go back to the pool.
    if (_knifeAmmo && _poolAmmo->IsOut(&_knifeAmmo->GetSceneObject())) return;
    KnifeAmmo* blade = _poolAmmo->Get<KnifeAmmo>([](KnifeAmmo* a) {
        if (a) a->ResetAmmo();
    });
    if (!blade) {
        engine::Log::Error("{} '{}': the blade template has no KnifeAmmo", KindName(),
                           GetSceneObject().Name());
        return;
    }
    engine::Transform& t = blade->GetSceneObject().GetTransform();
    // Read before the layer is overwritten below; Shoot gives it back to the blade.
    _thrownLayer = blade->GetSceneObject().Layer();
    t.SetParent(&GetSceneObject().GetTransform(), false);
    t.SetLocalPosition(glm::vec3(0.0f));
    t.SetLocalRotation(glm::quat(1, 0, 0, 0));
    engine::rig::SetLayerRecursively(blade->GetSceneObject(), GetSceneObject().Layer());
    _knifeAmmo = blade;
}

ShurikenAmmo* ShurikenWeapon::HeldShuriken() const {
    return dynamic_cast<ShurikenAmmo*>(HeldAmmo());
}

void BrassWeapon::OnDestroy() {
    _shootAnimationSequence.Kill();
    CharacterWeapon::OnDestroy();
}

// Only z is animated, between fixed values: a visual at (0.1, -0.2, 0) goes to (0.1, -0.2, -0.05)
// and back. A shot during the recoil therefore restarts it without the rest position drifting.
void BrassWeapon::ShootAnimation() {
    _shootAnimationSequence.Kill();
    if (_shootParticle) _shootParticle->Play();
    if (!_visual) return;
    glm::vec3 back = _visual->LocalPosition();
    glm::vec3 rest = back;
    back.z = -kRecoil;
    rest.z = 0.0f;
    _shootAnimationSequence = engine::Tweens::Sequence();
    _shootAnimationSequence.Append(engine::Tweens::LocalMove(*_visual, back, kRecoilStepTime));
    _shootAnimationSequence.Append(engine::Tweens::LocalMove(*_visual, rest, kRecoilStepTime));
    _shootAnimationSequence.SetLink(&GetSceneObject());
}

// The recoil and particle play before the pool is checked, so they show even when no projectile
// can be fired.
void BrassWeapon::Shoot() {
    CharacterWeapon::Shoot();
    ShootAnimation();
    if (!_poolAmmo) {
        engine::Log::Error("BrassWeapon '{}': no projectile pool (no template set before Init)",
                           GetSceneObject().Name());
        return;
    }
    Ammo* shot = _poolAmmo->Get<Ammo>([](Ammo* a) {
        if (a) a->ResetAmmo();
    });
    if (!shot) {
        engine::Log::Error("BrassWeapon '{}': the projectile template has no Ammo",
                           GetSceneObject().Name());
        return;
    }
    engine::Transform& t = shot->GetSceneObject().GetTransform();
    // Aimed from the weapon, leaving from the muzzle.
    t.SetRotation(QuaternionExtensions::LoockTarget(GetTransform().Position(), FollowPoint()));
    t.SetPosition(_shootingPivot ? _shootingPivot->Position() : GetTransform().Position());
    shot->ResetAmmo();
    shot->Shoot();
    _lastShot = shot;
}

}  // namespace fletch
