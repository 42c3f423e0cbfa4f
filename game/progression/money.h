#pragma once
// One experience coin. A ground drop hops it onto the floor, lets it rest a moment and then
// homes it onto the main character; a vehicle drop flies it along a curve into the moving
// car. However it leaves play (it arrives, or the level sweeps it up) it credits 10 XP to
// the level's total.

#include "engine/core/object.h"
#include "engine/tween/tween.h"

#include <glm/vec3.hpp>

namespace fletch {

class PoolableElement;

class Money : public engine::Behaviour {
public:
    static constexpr int kXpPerCoin = 10;             // XP credited when the coin leaves play
    static constexpr float kRaycastHeight = 3.0f;     // metres above the landing point
    static constexpr float kHoverHeight = 0.5f;       // metres above the floor hit
    static constexpr float kJumpHeight = 2.0f;        // metres
    static constexpr float kJumpTime = 0.7f;          // seconds (game time)
    static constexpr float kRestTime = 0.5f;          // seconds on the floor before homing
    static constexpr float kCollectDistance = 0.1f;   // metres from the character
    static constexpr float kSpinStep = 45.0f;         // degrees per spin step ...
    static constexpr float kSpinStepTime = 0.25f;     // ... per this many seconds: 180 deg/s
    static constexpr float kMinMovementSpeed = 6.0f;  // homing factor range: the smoothing
    static constexpr float kMaxMovementSpeed = 8.0f;  // time is frame time x this

    // The spinning child (set by the coin's template).
    engine::Transform* _visual = nullptr;

    // Once per instance: hooks the return and draws the homing factor.
    void Init();
    // Ground drop to `endPosition`; the floor under it (when any) sets the height.
    void Drop(const glm::vec3& endPosition);
    // Flies the local position through `middleLocalPosition` to `endLocalPosition` over
    // `moveDuration` seconds, then goes back to the pool.
    void DynamicDrop(const glm::vec3& middleLocalPosition, const glm::vec3& endLocalPosition,
                     float moveDuration);
    // The pool's return hook: credits the coin and stops everything it was doing.
    void OnReturned();

    bool IsMoveToCollect() const { return _isMoveToCollect; }
    float MovementSpeed() const { return _movementSpeed; }

protected:
    void Update() override;

private:
    void Spin();

    engine::Sequence _dropSequence;
    engine::Tween _pathTween;
    bool _isMoveToCollect = false;
    float _movementSpeed = kMinMovementSpeed;
    glm::vec3 _movementVelocity{0.0f};
    PoolableElement* _poolableElement = nullptr;
    bool _isInited = false;
};

}  // namespace fletch
