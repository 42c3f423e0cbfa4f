#pragma once
// The bow: shoots arrows from its own pool, each carrying the bow's kill effect and its
// level's kill radius, aimed a little above the aim point so it drops onto it. The arrow on
// the string hides while an arrow is out and shows again on reload. It also fires the super
// shot: a charged arrow carrying a SuperShootEffect whose hit kills the whole station.

#include "core/pools/pool_enums.h"
#include "game/enemies/enemy.h"
#include "game/player/character_weapon.h"

namespace fletch {

class ArrowAmmo;
class SuperShoot;
class SuperShootEffect;
class WeaponSkinSelector;

class BowWeapon : public CharacterWeapon {
public:
    static constexpr float kAimLift = 0.25f;  // m above the aim point the arrow is aimed at

    KillEffect _usingKillEffect = KillEffect::Default;
    // Read the kill effect from the selected bow skin (SetSkinKillEffectQuery) instead.
    bool _isUseGameProgressForKillEffect = false;

    void SetVisualArrow(engine::SceneObject* arrow) { _visualArrow = arrow; }
    void SetSkinKillEffectQuery(std::function<KillEffect()> query) {
        _skinKillEffect = std::move(query);
    }
    KillEffect GetKillEffect() const;
    KillEffect WeaponKillEffect() const override { return GetKillEffect(); }

    void SetWeaponSkinSelector(WeaponSkinSelector* selector) { _weaponSkinSelector = selector; }
    WeaponSkinSelector* GetWeaponSkinSelector() const { return _weaponSkinSelector; }
    // The button whose OnStartSuperShoot fires this bow's super shot (subscribed at Init).
    void SetSuperShootButton(fletch::SuperShoot* button) { _superShootButton = button; }
    // Which super-shot effect pool the selected skin uses. Unset: the default effect.
    void SetSuperShootEffectKindQuery(std::function<PoolEnums::FX_SuperShoot()> query) {
        _superShootEffectKind = std::move(query);
    }

    void Init() override;
    // Selects the skin of the kill effect and takes its "Arrow"-tagged object as the arrow
    // on the string.
    void UpdateVisual() override;
    // The button's handler: the weapon-side super shot with the bow's launch.
    void SuperShoot();
    // The super arrow hit: the level kills its station from the effect, the effect bursts.
    void SuperShootHited(KillEffect killEffect);
    SuperShootEffect* LastSuperShootEffect() const { return _lastSuperShootEffect.Get(); }
    engine::SceneObject* VisualArrow() const { return _visualArrow.Get(); }
    // The last arrow shot (null before the first).
    ArrowAmmo* LastArrow() const { return _lastArrow.Get(); }

protected:
    void OnDestroy() override;
    void Shoot() override;
    void Reload() override;
    void StrartSuperShootCharge(KillEffect killEffect) override;

private:
    // Takes an arrow, gives it the effect and radius, and sends it off like a normal shot.
    ArrowAmmo* LaunchArrow(float killRadius);
    void LaunchSuperShot();
    SuperShootEffect* TakeSuperShootEffect();

    WeaponSkinSelector* _weaponSkinSelector = nullptr;
    fletch::SuperShoot* _superShootButton = nullptr;
    bool _subscribedToButton = false;
    std::function<PoolEnums::FX_SuperShoot()> _superShootEffectKind;
    engine::Ref<SuperShootEffect> _lastSuperShootEffect;
    engine::Ref<engine::SceneObject> _visualArrow;
    engine::Ref<ArrowAmmo> _lastArrow;
    std::function<KillEffect()> _skinKillEffect;
};

}  // namespace fletch
