#pragma once
// The bow's looks, one record per bow skin (a skin is known by its kill effect), and the
// point where a super shot charges.

#include "engine/core/object.h"
#include "game/enemies/enemy.h"

#include <vector>

namespace fletch {

struct SkinSelectorData {
    fletch::KillEffect KillEffect = fletch::KillEffect::Default;
    std::vector<engine::SceneObject*> Visuals;  // shown only while this skin is selected
};

class WeaponSkinSelector : public engine::Behaviour {
public:
    void SetChargePoint(engine::Transform* point) { _chargePoint = point; }
    // Null: the selector's own transform.
    engine::Transform* ChargePoint() const;
    void SetSkinSelectorData(std::vector<SkinSelectorData> data) {
        _skinSelectorData = std::move(data);
    }

    // Shows the visuals of the records of `killEffect` and hides every other record's, in
    // record order; returns the last matching record (an empty one when none matches).
    const SkinSelectorData& SelectSkin(KillEffect killEffect);
    // The first record of `killEffect`, or an empty one.
    const SkinSelectorData& GetSkinSelectorData(KillEffect killEffect) const;

private:
    engine::Transform* _chargePoint = nullptr;
    std::vector<SkinSelectorData> _skinSelectorData;
};

// A weapon skin's objects by kill effect; shown or hidden together.
template <class T>
struct WeaponVisualData {
    T KillEffect{};
    std::vector<engine::SceneObject*> WeaponSkins;
    void SetActive(bool isActive) {
        for (engine::SceneObject* o : WeaponSkins)
            if (o) o->SetActive(isActive);
    }
};

}  // namespace fletch
