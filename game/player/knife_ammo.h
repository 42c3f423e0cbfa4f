#pragma once
// A thrown blade (knife, shuriken): spins about its mesh's local X axis in flight and stops
// spinning where it sticks.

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
};

class ShurikenAmmo : public KnifeAmmo {};

}  // namespace fletch
