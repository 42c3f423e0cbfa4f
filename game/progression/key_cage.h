#pragma once
// A caged loot key under a station: a low-poly cage of bars with a gold key floating inside.
// A shot opens it (the door swings up, the key counts at once) and the key bursts out of the
// cage's back and flies into the player's view, pulled harder the longer it flies.

#include "engine/core/object.h"
#include "engine/tween/tween.h"
#include "game/flow/station_parts.h"
#include "game/player/interact.h"

#include <glm/vec3.hpp>

namespace engine {
class ParticleSystem;
class Collider;
}  // namespace engine

namespace fletch {

struct KeyCageData;

class KeyCage : public KeyCageBase, public IInteract {
public:
    static constexpr float kOpenDuration = 0.35f;  // game s of the door's swing before the flight
    static constexpr float kKeySpin = 90.0f;       // degrees per game second while caged
    // The flying key shrinks over the last kKeyShrinkDistance metres before it is
    // kKeyVanishDistance metres from the eye, where it is gone: it never fills the view.
    static constexpr float kKeyShrinkDistance = 2.5f;  // metres
    static constexpr float kKeyVanishDistance = 0.6f;  // metres

    engine::ParticleSystem* _glowFX = nullptr;
    engine::ParticleSystem* _pickUpFX = nullptr;
    engine::Transform* _key = nullptr;
    float _durationKeyMovement = 3.0f;      // game s of the flight to the player
    float _durationMoveForward = 0.5f;      // game s of the initial push
    engine::Transform* _door = nullptr;     // swings open (stands in for the cage's animator)
    engine::Collider* _collider = nullptr;  // what shots hit; off once opened

    bool Init(bool isGarantChest) override;
    void Interact(const glm::vec3& hitPosition) override;
    // The end of the opening: the key leaves the cage.
    void StartMoveKey();

    bool IsInteracted() const { return _isInteracted; }
    bool IsMoveToPlayer() const { return _isMoveToPlayer; }

protected:
    void Update() override;
    void OnDestroy() override;

private:
    glm::vec3 PlayerPosition() const;

    bool _isInteracted = false;
    bool _isMoveToPlayer = false;
    float _lifetimeMovementDuration = 0.0f;
    float _currentValueMoveForward = 0.0f;
    glm::vec3 _keyDropDiraction{0.0f};
    glm::vec3 _keyScale{1.0f};  // the key's scale when it left the cage
    engine::Tween _openTween;
    engine::Tween _moveKeyCall;
};

// Builds the cage's looks, its shot body and its KeyCage on `object` (placed by the level).
KeyCage* BuildKeyCage(engine::SceneObject& object, const KeyCageData& data);

}  // namespace fletch
