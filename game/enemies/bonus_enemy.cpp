/*
 * Takes a bonus enemy from its kill back into its pool in timed steps: the kill starts a delay,
 * the delay starts a sink tween, and the end of the sink returns and resets the enemy. The two
 * tween handles hold the pending step, so a kill or a destroy can cancel it. The explosive variant
 * runs the same cycle and adds a sweep that kills its living neighbours, which can set off further
 * blasts from inside the first one.
 */
#include "game/enemies/bonus_enemy.h"

#include "core/animation/ragdoll_controller.h"
#include "core/audio/audio_manager.h"
#include "core/audio/sound_enums.h"
#include "core/pools/pool.h"
#include "engine/core/transform.h"
#include "engine/scene/particle_system.h"
#include "engine/world/collider.h"
#include "engine/world/navigation.h"
#include "engine/world/physics_system.h"
#include "game/enemies/enemy_base.h"
#include "game/enemies/field_of_view.h"

#include <glm/geometric.hpp>

#include <vector>

namespace fletch {

// Has to run after Enemy::Init, which switches the rank icon on whenever the rank data names one.
void BonusEnemy::HideConeAndRank() {
    if (FieldOfView* cone = GetFieldOfView()) cone->GetSceneObject().SetActive(false);
    if (EnemyBase* body = GetEnemyBase())
        if (engine::SceneObject* icon = body->Rank()) icon->SetActive(false);
}

void BonusEnemy::Init() {
    Enemy::Init();
    HideConeAndRank();
}

// The base kill returns nothing and clears _isLive, so the check must be made here first. Without
// it a second kill would start the delay over and keep the body lying longer.
void BonusEnemy::Kill(bool isKilledByPlayer) {
    if (!_isLive) return;
    Enemy::Kill(isKilledByPlayer);
    _delayForStartReturnToPool.Kill();
    _delayForStartReturnToPool = engine::Tweens::DelayedCall(kDelayForStartReturnToPool, [this] {
                                     StartReturnToPool();
                                 }).SetLink(&GetSceneObject());
}

void BonusEnemy::StartReturnToPool() {
    // Frozen where it fell: the bones follow the root down without the physics.
    if (RagdollController* ragdoll = GetRagdollController())
        ragdoll->SetActiveRagdoll(false, false, false);
    engine::Transform& t = GetTransform();
    // x and z are read once, so the body sinks straight down. The target height is absolute: a
    // root at y 0 travels 5 m in the 2 s.
    const glm::vec3 p = t.Position();
    _sink.Kill();
    _sink = engine::Tweens::Move(t, glm::vec3(p.x, kSinkHeight, p.z), kSinkTime)
                .SetEase(engine::Ease::InSine)
                .OnComplete([this] { ReturnToPool(); })
                .SetLink(&GetSceneObject());
}

// ResetEnemy is virtual, so this call also makes the balloon whole. It switches the agent on as
// well, which is why the agent is switched off last.
void BonusEnemy::ReturnToPool() {
    if (auto* element = GetSceneObject().GetComponent<PoolableElement>()) element->Return();
    ResetEnemy();
    if (EnemyBase* body = GetEnemyBase()) body->ResetKillEffects();
    HideConeAndRank();
    // Sunk below the ground: the level switches the agent on again where it next places it.
    if (engine::NavMeshAgent* agent = Agent()) agent->SetEnabled(false);
}

// The tween callbacks capture this, so both are cancelled before the object goes away.
void BonusEnemy::OnDestroy() {
    _delayForStartReturnToPool.Kill();
    _sink.Kill();
    engine::Tweens::Kill(&GetTransform());
    Enemy::OnDestroy();
}

void BonusExplosionEnemy::Kill(bool isKilledByPlayer) {
    if (!_isLive) return;
    // The base kill comes before the sweep because it clears _isLive, and the loop relies on that
    // to pass over this enemy's own colliders.
    BonusEnemy::Kill(isKilledByPlayer);
    if (_explosionParticle) _explosionParticle->Play();
    if (_normalBalloon) _normalBalloon->SetActive(false);
    if (_destrctedBalloon) _destrctedBalloon->SetActive(true);
    const glm::vec3 centre = GetTransform().Position();
    const int layer = engine::Physics::NameToLayer("EnemyRagdoll");
    // A negative index has no layer bit, so the sweep then looks at every layer.
    const engine::LayerMask mask = layer < 0 ? engine::kAllLayers : engine::LayerBit(layer);
    const std::vector<engine::Collider*> hits = engine::Physics::OverlapSphere(
        centre, _explosionRadius, mask, engine::QueryTriggerInteraction::Ignore);
    for (engine::Collider* c : hits) {
        Enemy* enemy = c ? c->GetSceneObject().GetComponentInParent<Enemy>() : nullptr;
        // Dead ones are skipped: this enemy itself and every one the blast already took, so
        // a chain of balloons ends.
        if (!enemy || !enemy->IsLive()) continue;
        const glm::vec3 head = enemy->HeadPoint().Position();
        const glm::vec3 toHead = head - centre;
        // With the victim 2 m away along x and its head 1.7 m up, toHead is (2, 1.7, 0), the
        // length about 2.62 and the direction about (0.76, 0.65, 0).
        const float length = glm::length(toHead);
        enemy->StartKillEffect(KillEffect::Default, head,
                               length > 1e-5f ? toHead / length : glm::vec3(0.0f), false);
        // The kill look comes first because it switches the ragdoll on, and AddForce does nothing
        // without one. This overload ends in the virtual Kill(true), so another balloon runs its
        // whole blast here before the loop goes on.
        enemy->Kill(centre);
        enemy->AddForce(enemy->GetTransform().Position() - centre);
    }
    if (AudioManager* audio = AudioManager::Instance()) {
        SoundSettings settings;
        settings.Volume = 0.5f;
        audio->PlaySound(Core::SoundEnemyCarDestruction::Explosion, settings);
    }
}

void BonusExplosionEnemy::ResetEnemy() {
    BonusEnemy::ResetEnemy();
    if (_normalBalloon) _normalBalloon->SetActive(true);
    if (_destrctedBalloon) _destrctedBalloon->SetActive(false);
}

}  // namespace fletch
