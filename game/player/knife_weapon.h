#pragma once
// Thrown weapons: a blade from the weapon's pool sits in the hand after each reload and is
// thrown straight at the aim point (no lift, unlike the bow's arrow).

#include "game/player/character_weapon.h"

namespace fletch {

class KnifeAmmo;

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

private:
    engine::Ref<KnifeAmmo> _knifeAmmo;
    engine::Ref<KnifeAmmo> _lastThrown;
};

// The same throw with a shuriken template (a ShurikenAmmo).
class ShurikenWeapon : public KnifeWeapon {};

}  // namespace fletch
