#pragma once
// The bow's arrow: one look per kill effect, and on a hit it sits at the contact point
// pointing into the surface (keeping its yaw) and quivers for a moment.

#include "engine/tween/tween.h"
#include "game/player/ammo.h"

#include <utility>
#include <vector>

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace fletch {

class ArrowAmmo : public Ammo {
public:
    float _quiverDuration = 0.6f;      // s, the quiver after a hit
    float _quiverStrength = 40.0f;     // degrees about the up axis at its start, fading out
    float _quiverOscillations = 8.0f;  // swings over the quiver

    // The arrow mesh (quivers; identity local rotation at rest).
    void SetVisual(engine::SceneObject* visual) { _visual = visual; }
    engine::SceneObject* Visual() const { return _visual.Get(); }
    // Where a super-shot effect rides (null: the arrow itself).
    void SetPivotSuperShoot(engine::Transform* pivot) { _pivotSuperShoot = pivot; }
    engine::Transform* PivotSuperShoot() const;
    // The arrow look shown for each kill effect.
    void SetEffectVisuals(std::vector<std::pair<KillEffect, engine::SceneObject*>> visuals);

    // Carries `killEffect` and shows only its look.
    void SetKillEffect(KillEffect killEffect);
    void ResetAmmo() override;

protected:
    void Hit(engine::Collider& other, const glm::vec3& hitPosition,
             const glm::vec3& normal) override;
    void OnDisable() override;

private:
    engine::Ref<engine::SceneObject> _visual;
    engine::Transform* _pivotSuperShoot = nullptr;
    engine::Tween _quiver;
    std::vector<std::pair<KillEffect, engine::Ref<engine::SceneObject>>> _effectToVisual;
};

// Builds an arrow projectile under `root`: a thin box mesh along +Z, an ArrowAmmo flying at
// `speed` m/s with the game's kill and obstacle layers. Used as the bow's pool template.
ArrowAmmo* BuildArrow(engine::SceneObject& root, float speed);

}  // namespace fletch
