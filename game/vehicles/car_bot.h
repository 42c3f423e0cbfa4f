#pragma once
// An enemy car driven by physics: a rigid body on raycast wheels that steers its front
// wheels towards its target, drives its rear wheels with a fixed torque and caps its speed.
// It carries enemies (EnemyInCar), one of them the driver. On chase levels cars follow
// points behind the player's car, weaving, and ram it after being close for a few seconds;
// on bonus levels with cars they drive from a spawn point to a destination.
//
// A car dies when its driver is killed, after three projectile hits, when it rams the
// player's car, or when it is 60 or more units from its target on a chase level. A dead car
// coasts on braking, slippery wheels and breaks down in one of three ways
// (CarDestructionType), or with the look of the bow's kill effect.

#include "core/helpers/action.h"
#include "game/enemies/enemy.h"
#include "game/flow/car_destruction_type.h"
#include "game/vehicles/car_follow_data.h"

#include "engine/core/object.h"
#include "engine/tween/tween.h"
#include "engine/world/physics_system.h"

#include <glm/vec4.hpp>

#include <functional>
#include <vector>

namespace engine {
class MeshRenderer;
class ParticleSystem;
class Rigidbody;
class VehicleBody;
}  // namespace engine

namespace fletch {

class CarBot;
class EnemyInCar;
class Wheel;

// The kill effect of the selected bow skin (Default without one).
KillEffect SelectedBowKillEffect();
// A super shot over cars: every live rider of every live car dies with the bow's effect,
// passengers before the driver (the driver's death stops the car).
void KillRidersOfLiveCars(const std::vector<CarBot*>& cars);

class CarBot : public engine::Behaviour {
public:
    // A chase car this far or farther from its target is dropped, units.
    static constexpr float kMaxDistanceFromTarget = 60.0f;
    static constexpr float kMaxSteerAngle = 45.0f;        // degrees either way
    static constexpr float kSteerResponse = 8.0f;         // 1/s: share of the gap closed per second
    static constexpr float kDeadBrakeShare = 0.25f;       // of _maxTorque, the dead car's brake
    static constexpr float kDeadMassShare = 0.1f;         // of the body mass, once dead
    static constexpr float kDeadGrip = 0.4f;              // tyre grip once dead (alive: authored)
    static constexpr float kDropHeight = 1.0f;            // m above the car where coins burst out
    static constexpr float kExplosionVolume = 0.8f;       // 0..1
    static constexpr float kDestructionVolume = 0.65f;    // 0..1
    static constexpr float kPoisonDelay = 1.5f;           // game s before the car sinks
    static constexpr float kPoisonPuddleHeight = 0.376f;  // world y of the puddle, units
    static constexpr float kPoisonSink = 5.0f;            // units
    static constexpr float kPoisonSinkTime = 3.0f;        // game s
    static constexpr float kPoisonPuddleGrowTime = 1.5f;  // game s

    // Tuning (authored on the car template) -------------------------------------------------
    float _distanceToReachPoint = 15.0f;        // units: arrival distance
    float _followPlayeVelocityMiltiply = 3.0f;  // 1/s: speed cap per unit of distance
    float _distanceToRam = 3.5f;                // units: closer than this, the car decides to ram
    float _timeToRam = 3.0f;                    // game s from that decision to the ram
    float _sinStep = 1.0f;                      // units: wavelength divisor of the weave
    float _sinStrange = 1.0f;                   // units: amplitude of the weave
    glm::vec4 _poisonedEnemyColor{0.0f, 1.0f, 0.0f, 1.0f};  // not read by the car

    // Alive; public so that levels and the video car can set it.
    bool IsFollowPlayer = false;

    struct Parts {
        engine::Rigidbody* rigidbody = nullptr;
        engine::VehicleBody* vehicle = nullptr;
        engine::Transform* centerMass = nullptr;  // optional
        engine::ParticleSystem* alertParticle = nullptr;
        engine::ParticleSystem* brokenSmoke = nullptr;
        engine::ParticleSystem* fire = nullptr;
        engine::ParticleSystem* explosion = nullptr;
        engine::ParticleSystem* electroBodyParticle = nullptr;
        engine::ParticleSystem* hitPoisonParticle = nullptr;
        engine::SceneObject* poisonPuddle = nullptr;
        std::vector<EnemyInCar*> enemiesInCar;
        std::vector<engine::MeshRenderer*> poisonedEnemyMeshes;
    };
    void SetParts(const Parts& parts);

    engine::Rigidbody* GetRigidbody() const { return _parts.rigidbody; }
    engine::VehicleBody* GetVehicleBody() const { return _parts.vehicle; }
    const std::vector<EnemyInCar*>& EnemiesInCar() const { return _parts.enemiesInCar; }
    const std::vector<Wheel*>& Wheels() const { return _wheels; }
    const CarFollowData& GetCarFollowData() const { return _carFollowData; }
    CarCompleteDestinationType GetCarCompleteDestinationType() const {
        return _carCompleteDestinationType;
    }
    bool IsLive() const { return _isLive; }
    bool IsNeedRam() const { return _isNeedRam; }
    bool IsRamming() const { return _isRamming; }
    int LifeCount() const { return _lifeCount; }
    float WheelsAngle() const { return _wheelsAngle; }
    float TimeToRam() const { return _timeToRam; }
    float MaxVelocity() const { return _maxVelocity; }
    float MaxTorque() const { return _maxTorque; }
    float RandomAngleAfterDeath() const { return _randomAngleAfterDeath; }
    // The destruction looks played, in order (for level code and tests).
    const std::vector<CarDestructionType>& Destructions() const { return _destructions; }

    // Prepares a new car: the three values, the wheels found below the car, the car put on
    // the ground under it, the death turn drawn, the occupants shown and the driver wired.
    void Init(float torqueMultiplayer, float maxTorque, float maxVelocity);
    void SetNewTarget(const glm::vec3& target, CarCompleteDestinationType type);
    void SetNewTarget(engine::Transform& target, CarCompleteDestinationType type);
    void SetNewTarget(engine::Transform& target, const glm::vec3& offset,
                      CarCompleteDestinationType type);
    // One projectile hit: smoke, then fire, then the explosion.
    void Damage();
    // Death, once. `enemy` is not used.
    void Kill(bool isKilledByPlayer, Enemy* enemy = nullptr);
    void Explosion(bool isPlaySound);
    void KillWithEffect(KillEffect killEffect);
    void DestructWithEffect(CarDestructionType carDestructionType, bool isPlaySound);
    // Freezes the car and everything on it (a bonus level removing a car).
    void SetFoolKinematic();

    // Raised once when the car reaches its target (with a Callback arrival), then cleared.
    std::function<void()> OnCompleteDestination;
    // (isKilledByPlayer, car), raised once at death.
    Action<bool, CarBot*> OnKilled;

protected:
    // Sizes the lists a spawn and a death fill (the car is made whole before it is woken),
    // so that neither allocates in play.
    void Awake() override;
    void Update() override;
    void FixedUpdate() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnDestroy() override;

private:
    float CarYaw() const;
    // The car dies with its driver (once per driver).
    void WireDriver();
    void DropXp(int count);
    void PlayDestructionSound(int index, float volume);

    Parts _parts;
    std::vector<Wheel*> _wheels;
    std::vector<Wheel*> _wheelsFound;             // Init's search, kept
    std::vector<engine::PhysicsHit> _groundHits;  // Init's ray, kept
    CarFollowData _carFollowData;
    CarCompleteDestinationType _carCompleteDestinationType = CarCompleteDestinationType::Nan;
    float _wheelsAngle = 0.0f;
    bool _isNeedRam = false;
    bool _isRamming = false;
    float _torqueMultiplayer = 0.0f;
    float _maxTorque = 0.0f;
    float _maxVelocity = 0.0f;
    float _randomAngleAfterDeath = 20.0f;
    int _lifeCount = 3;
    bool _isLive = true;
    std::vector<CarDestructionType> _destructions;
    engine::Tween _poisonDelay;
    engine::Sequence _poisonSequence;
};

}  // namespace fletch
