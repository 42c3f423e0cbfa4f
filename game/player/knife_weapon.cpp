#include "game/player/knife_weapon.h"

#include "core/pools/pool.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "game/player/knife_ammo.h"

#include <glm/gtc/quaternion.hpp>

namespace fletch {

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
    t.SetParent(_poolAmmo ? &_poolAmmo->GetSceneObject().GetTransform() : nullptr, true);
    _lastThrown = blade;
    _knifeAmmo = nullptr;
}

void KnifeWeapon::Reload() {
    CharacterWeapon::Reload();
    if (!_poolAmmo) {
        engine::Log::Error("{} '{}': no blade pool (no blade template set before Init)",
                           "KnifeWeapon", GetSceneObject().Name());
        return;
    }
    KnifeAmmo* blade = _poolAmmo->Get<KnifeAmmo>([](KnifeAmmo* a) {
        if (a) a->ResetAmmo();
    });
    if (!blade) {
        engine::Log::Error("KnifeWeapon '{}': the blade template has no KnifeAmmo",
                           GetSceneObject().Name());
        return;
    }
    engine::Transform& t = blade->GetSceneObject().GetTransform();
    t.SetParent(&GetSceneObject().GetTransform(), false);
    t.SetLocalPosition(glm::vec3(0.0f));
    t.SetLocalRotation(glm::quat(1, 0, 0, 0));
    _knifeAmmo = blade;
}

}  // namespace fletch
