#pragma once
// A thrown blade (knife, shuriken): spins about its mesh's local X axis in flight (a quarter
// turn every _timeVisualRotation game seconds), stops spinning where it sticks, sits there
// pointing into the surface and quivers like an arrow.

#include "engine/tween/tween.h"
#include "game/player/ammo.h"

#include <glm/vec3.hpp>

namespace engine {
class SceneObject;
}

namespace fletch {

class KnifeAmmo : public Ammo {
public:
    float _timeVisualRotation = 0.1f;  // game s per quarter turn of the spin, > 0
    glm::vec3 _startVisualLocalRotation{-90.0f, 0.0f, 0.0f};  // degrees (Euler), the mesh in hand
    float _quiverDuration = 0.6f;      // s, the quiver after a hit (game time)
    float _quiverStrength = 40.0f;     // degrees about the up axis at its start, fading out
    float _quiverOscillations = 8.0f;  // swings over the quiver

    void SetVisual(engine::SceneObject* visual) { _visual = visual; }
    engine::SceneObject* Visual() const { return _visual.Get(); }

    void Shoot() override;
    void ResetAmmo() override;

protected:
    void Update() override;
    void OnDisable() override;
    void Hit(engine::Collider& other, const glm::vec3& hitPosition,
             const glm::vec3& normal) override;

private:
    void RestoreVisual();

    engine::Ref<engine::SceneObject> _visual;
    bool _isSpinning = false;
    engine::Tween _quiver;
};

// The star: the knife's flight, spin and stick with its own look.
class ShurikenAmmo final : public KnifeAmmo {};

// Projectile templates for the pools: a blade along +Z (a knife) or a flat star, flying at
// `speed` units per real second with the game's kill and obstacle layers.
KnifeAmmo* BuildKnife(engine::SceneObject& root, float speed);
ShurikenAmmo* BuildShuriken(engine::SceneObject& root, float speed);

}  // namespace fletch
