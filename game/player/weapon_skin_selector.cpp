/*
 * Switches a weapon's visuals by kill effect and supplies the point where a charge sits. Both
 * lookups return references, either into the stored records or to one shared empty record, so
 * callers need no null check.
 */
#include "game/player/weapon_skin_selector.h"

namespace fletch {
namespace {

const SkinSelectorData& EmptyRecord() {
    // Static, so the returned reference outlives the call.
    static const SkinSelectorData empty;
    return empty;
}

}  // namespace

engine::Transform* WeaponSkinSelector::ChargePoint() const {
    return _chargePoint ? _chargePoint : &GetTransform();
}

const SkinSelectorData& WeaponSkinSelector::SelectSkin(KillEffect killEffect) {
    const SkinSelectorData* selected = &EmptyRecord();
    // The loop doesn't stop at a match, because the remaining records still have to be hidden.
    // With duplicate records the last one is returned, whereas GetSkinSelectorData returns the
    // first.
    for (const SkinSelectorData& record : _skinSelectorData) {
        const bool match = record.KillEffect == killEffect;
        for (engine::SceneObject* visual : record.Visuals)
            if (visual) visual->SetActive(match);
        if (match) selected = &record;
    }
    return *selected;
}

const SkinSelectorData& WeaponSkinSelector::GetSkinSelectorData(KillEffect killEffect) const {
    for (const SkinSelectorData& record : _skinSelectorData)
        if (record.KillEffect == killEffect) return record;
    return EmptyRecord();
}

}  // namespace fletch
