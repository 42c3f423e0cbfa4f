#pragma once
// Thrown weapons: a blade from the weapon's pool sits in the hand after each reload and is
// thrown straight at the aim point (no lift, unlike the bow's arrow). The blade in the hand
// takes the weapon object's camera layer (so the hands camera draws it with the hands) and,
// once thrown, the layer it had in its pool.

#include "game/player/character_weapon.h"

namespace engine {
class ParticleSystem;
}

namespace fletch {

class Ammo;
class KnifeAmmo;
class ShurikenAmmo;

class KnifeWeapon : public CharacterWeapon {
public:
    void Init() override;
    // The blade in the hand (null while none is loaded).
    KnifeAmmo* HeldAmmo() const { return _knifeAmmo.Get(); }
    // The last blade thrown (null before the first).
    KnifeAmmo* LastThrown() const { return _lastThrown.Get(); }

protected:
    void Shoot() override;
    void Reload() override;
    virtual const char* KindName() const { return "KnifeWeapon"; }

private:
    engine::Ref<KnifeAmmo> _knifeAmmo;
    engine::Ref<KnifeAmmo> _lastThrown;
    int _thrownLayer = 0;
};

// The same throw with a shuriken template (a ShurikenAmmo).
class ShurikenWeapon final : public KnifeWeapon {
public:
    ShurikenAmmo* HeldShuriken() const;

protected:
    const char* KindName() const override { return "ShurikenWeapon"; }
};

// A gun-like weapon: each shot kicks the visual back (0.05 units over 0.2 s and back over
// 0.2 s), plays the muzzle particle and fires a projectile from the muzzle pivot.
class BrassWeapon final : public CharacterWeapon {
public:
    static constexpr float kRecoil = 0.05f;         // units back along local Z
    static constexpr float kRecoilStepTime = 0.2f;  // s for the kick and for the return

    void SetVisual(engine::Transform* visual) { _visual = visual; }
    void SetShootParticle(engine::ParticleSystem* particle) { _shootParticle = particle; }
    void SetShootingPivot(engine::Transform* pivot) { _shootingPivot = pivot; }
    Ammo* LastShot() const { return _lastShot.Get(); }

protected:
    void OnDestroy() override;
    void Shoot() override;
    void ShootAnimation() override;

private:
    engine::Transform* _visual = nullptr;
    engine::ParticleSystem* _shootParticle = nullptr;
    engine::Transform* _shootingPivot = nullptr;
    engine::Sequence _shootAnimationSequence;
    engine::Ref<Ammo> _lastShot;
};

}  // namespace fletch
