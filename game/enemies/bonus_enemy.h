#pragma once
// The targets of the bonus levels. A bonus enemy has no cone and no rank icon, so it never
// sees the player: it only runs from its spawn line to its destination. Once killed it lies
// for a while, sinks into the ground and goes back to its pool, ready to run again.
// The explosion variant carries a balloon; killing it bursts the balloon, and the blast
// kills every living enemy within its radius (and another balloon in reach bursts in turn).

#include "game/enemies/enemy.h"

namespace engine {
class ParticleSystem;
}

namespace fletch {

class BonusEnemy : public Enemy {
public:
    static constexpr float kDelayForStartReturnToPool = 3.0f;  // game s the body lies
    static constexpr float kSinkHeight = -5.0f;                // world y the body sinks to, m
    static constexpr float kSinkTime = 2.0f;                   // game s of the sink

    // The base init, then the rank icon and the cone hidden.
    void Init() override;
    // The base kill; after kDelayForStartReturnToPool the ragdoll freezes and the enemy sinks,
    // then goes back to its pool, alive again with its kill looks reset.
    void Kill(bool isKilledByPlayer) override;
    using Enemy::Kill;
    // Whether the body is sinking or waiting to (between a kill and the return).
    bool IsReturningToPool() const {
        return _delayForStartReturnToPool.IsActive() || _sink.IsActive();
    }

protected:
    void OnDestroy() override;

private:
    void HideConeAndRank();
    void StartReturnToPool();
    void ReturnToPool();

    engine::Tween _delayForStartReturnToPool;
    engine::Tween _sink;
};

class BonusExplosionEnemy : public BonusEnemy {
public:
    float _explosionRadius = 3.0f;  // metres from the enemy's position, >= 0
    engine::ParticleSystem* _explosionParticle = nullptr;
    engine::SceneObject* _normalBalloon = nullptr;
    engine::SceneObject* _destrctedBalloon = nullptr;

    // The bonus kill, then the blast: every living enemy whose body is within
    // _explosionRadius is killed as by the player (experience, ragdoll thrown away).
    void Kill(bool isKilledByPlayer) override;
    using Enemy::Kill;
    // The base reset, then the balloon whole again.
    void ResetEnemy() override;
};

}  // namespace fletch
