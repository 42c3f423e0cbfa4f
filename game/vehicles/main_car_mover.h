#pragma once
// The player's car on chase levels: a kinematic body pushed forward at a constant velocity,
// a few lives shown as progressively damaged doors, random camera shakes while driving,
// and a swerve off the road when the level is lost. Enemy cars pick their follow points
// behind it and damage it when they ram it.

#include "engine/core/object.h"
#include "engine/tween/tween.h"

#include <glm/vec3.hpp>

#include <vector>

namespace engine {
class Rigidbody;
}

namespace fletch {

class MainCarMover : public engine::Behaviour {
public:
    static constexpr float kSideLane = 1.75f;     // units from the car's x to a side lane
    static constexpr float kDamageVolume = 0.8f;  // 0..1
    static constexpr float kShakeMin = 4.0f;      // game s between random shakes, min
    static constexpr float kShakeMax = 6.0f;      // game s, max
    static constexpr float kLoseTime = 1.0f;      // game s of the swerve
    static constexpr float kLoseTurnRate = 3.0f;  // 1/s: how fast the car turns along it

    glm::vec3 _velocityMovement{0.0f, 0.0f, -1.0f};  // direction (and relative speed)
    float _speedMovement = 8.0f;                     // units per second per unit of the above
    int _life = 3;                                   // lives at start, >= 1
    float _roadSize = 2.0f;                          // units: width of the follow-point band
    float _distanceForFollow = 5.0f;                 // units behind the car
    bool _isMovement = true;

    void SetParts(engine::Transform* characterPivot, engine::Rigidbody* rigidbody,
                  std::vector<engine::SceneObject*> doorsByDamage);
    engine::Transform* CharacterPivot() const { return _characterPivot; }
    engine::Rigidbody* GetRigidbody() const { return _rigidbody; }
    const std::vector<engine::SceneObject*>& DoorsByDamage() const { return _doorsByDamage; }

    int LiveCount() const { return _liveCount; }
    // Restores the remaining lives (a revived chase), showing the matching door.
    void SetLiveCount(int lives);
    float TimeToRandomShake() const { return _timeToRandomShake; }
    bool IsMovement() const { return _isMovement; }

    // A ram by an enemy car; only while in Gameplay. The last life loses the level.
    void Damage();
    // A point `_distanceForFollow` behind the car, at a random place across the road band,
    // or in the fixed lane on `side` (-1 left, +1 right, 0 none).
    glm::vec3 GetRandomFollowPoint(int side) const;
    // Stops driving and swerves off to the right.
    void StarLoseAnimation();

protected:
    void Start() override;
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    void ShowDoor(int index);

    engine::Transform* _characterPivot = nullptr;
    engine::Rigidbody* _rigidbody = nullptr;
    std::vector<engine::SceneObject*> _doorsByDamage;
    int _liveCount = 3;
    glm::vec3 _lastPosition{0.0f};
    float _timeToRandomShake = 4.0f;
    bool _started = false;
    engine::Tween _loseTween;
};

}  // namespace fletch
