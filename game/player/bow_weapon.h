#pragma once
// The bow: shoots arrows from its own pool, each carrying the bow's kill effect and its
// level's kill radius, aimed a little above the aim point so it drops onto it. The arrow on
// the string hides while an arrow is out and shows again on reload.

#include "game/enemies/enemy.h"
#include "game/player/character_weapon.h"

namespace fletch {

class ArrowAmmo;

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

    void Init() override;
    // The last arrow shot (null before the first).
    ArrowAmmo* LastArrow() const { return _lastArrow.Get(); }

protected:
    void Shoot() override;
    void Reload() override;

private:
    engine::Ref<engine::SceneObject> _visualArrow;
    engine::Ref<ArrowAmmo> _lastArrow;
    std::function<KillEffect()> _skinKillEffect;
};

}  // namespace fletch
