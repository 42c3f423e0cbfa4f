#pragma once
// An enemy riding in an enemy car (CarBot): the driver, whose death stops the car, or a
// passenger, present only half of the time when it is random. Its face flips between
// calm and alarmed every second or two; an explosive passenger carries a balloon that
// blows up the car when the player kills it.

#include "game/enemies/enemy.h"

#include <glm/vec2.hpp>

#include <vector>

namespace engine {
class ParticleSystem;
class Rigidbody;
}  // namespace engine

namespace fletch {

class EnemySkinRandomizer;

class EnemyInCar : public Enemy {
public:
    bool _isUseRandom = true;        // a passenger is present only half of the time
    bool _isExplosionEnemy = false;  // carries a balloon that blows up the car
    bool _isDriver = false;
    EnemyAnimationType _enemyAnimationType = EnemyAnimationType::Idle;  // the seated pose
    glm::vec2 _minMaxChangeEmotion{1.0f, 2.0f};  // game s between face changes (min, max)

    struct Parts {
        engine::ParticleSystem* explosionParticle = nullptr;
        engine::SceneObject* normalBalloon = nullptr;
        engine::SceneObject* destrctedBalloon = nullptr;
        EnemySkinRandomizer* enemySkinRandomizer = nullptr;
    };
    void SetParts(const Parts& parts) { _parts = parts; }

    bool IsDriver() const { return _isDriver; }
    bool IsUseRandom() const { return _isUseRandom; }
    float TimeToChangeEmotion() const { return _timeToChangeEmotion; }

    void Init() override;
    void Kill(bool isKilledByPlayer) override;
    using Enemy::Kill;
    // Killed with the car: dies (not by the player's hand unless said) and falls as a plain
    // ragdoll thrown with the car's velocity.
    void KillInCar(const glm::vec3& carVelocity, bool isKilledByPlayer);

protected:
    void Update() override;

private:
    void SetRagdollLayer(const char* layer);
    Parts _parts;
    float _timeToChangeEmotion = 0.0f;
    std::vector<engine::Rigidbody*> _ragdollScratch;  // kept: a rider is set up every ride
};

}  // namespace fletch
