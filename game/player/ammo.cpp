#include "game/player/ammo.h"

#include "core/pools/pool.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/world/collider.h"
#include "engine/world/physics_system.h"
#include "engine/world/rigidbody.h"
#include "game/flow/game_manager.h"
#include "game/flow/level.h"
#include "game/flow/level_manager.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace fletch {
namespace {

using engine::Physics;
using engine::PhysicsHit;
using QTI = engine::QueryTriggerInteraction;

bool ApproximatelyEqual(float a, float b) {
    const float scale = std::max(std::abs(a), std::abs(b));
    return std::abs(a - b) < std::max(1e-6f * scale, 1e-30f);
}

// The enemy whose body holds `body`: the current level's ragdoll map first, then an enemy
// on the body's own object or above it (bodies built straight under their enemy).
Enemy* EnemyOfBody(engine::Collider& body) {
    const engine::Transform* key = body.AttachedRigidbody()
                                       ? &body.AttachedRigidbody()->GetSceneObject().GetTransform()
                                       : &body.GetSceneObject().GetTransform();
    if (GameManager* gm = GameManager::Instance()) {
        if (LevelManager* levels = gm->GetLevelManager()) {
            if (Level* level = levels->CurrentLevel().GetLevel<Level>()) {
                if (Enemy* enemy = level->RagdollToEnemy(key)) return enemy;
                if (Enemy* enemy = level->RagdollToEnemy(&body.GetSceneObject().GetTransform()))
                    return enemy;
            }
        }
    }
    return body.GetSceneObject().GetComponentInParent<Enemy>();
}

}  // namespace

engine::LayerMask Ammo::DefaultKillMask() {
    const int layer = Physics::NameToLayer("EnemyRagdoll");
    return layer < 0 ? 0 : engine::LayerBit(layer);
}

engine::LayerMask Ammo::DefaultObstacleMask() {
    const int layer = Physics::NameToLayer("Default");
    return layer < 0 ? 0 : engine::LayerBit(layer);
}

void Ammo::Shoot() {
    _isShooted = true;
    _lastPosition = GetSceneObject().GetTransform().Position();
}

void Ammo::ResetAmmo() {
    _isHitted = false;
    _isShooted = false;
    _hitted = nullptr;
    OnHitted.Clear();
    _lastPosition = GetSceneObject().GetTransform().Position();
}

void Ammo::Update() {
    if (!_isShooted || _isHitted) return;
    engine::Transform& t = GetSceneObject().GetTransform();
    t.SetPosition(t.Position() + t.Forward() * (_speed * engine::Time::UnscaledDeltaTime()));
}

void Ammo::FixedUpdate() {
    if (!_isShooted || _isHitted) return;
    engine::Transform& t = GetSceneObject().GetTransform();
    const glm::vec3 p = t.Position();
    const glm::vec3 d = p - _lastPosition;
    const float s = glm::length(d);
    if (s <= 0.0f) return;
    const glm::vec3 dir = d / s;

    PhysicsHit hit;
    // Triggers are skipped by the query itself: a trigger counts as no hit.
    if (Physics::SphereCast(_lastPosition, _hitRadiusKilling, dir, hit, s, _killMask,
                            QTI::Ignore)) {
        if (ApproximatelyEqual(_hitRadiusCollider, _hitRadiusKilling)) {
            Hit(*hit.collider, hit.point, hit.normal);
            return;
        }
        // A wall straight ahead within the body radius wins over a target only the wide
        // sweep touches.
        PhysicsHit wall;
        if (!Physics::SphereCast(_lastPosition, _hitRadiusCollider, t.Forward(), wall, s,
                                 _obstacleMask, QTI::Collide)) {
            Hit(*hit.collider, hit.point, hit.normal);
            return;
        }
    }
    PhysicsHit obstacle;
    if (Physics::SphereCast(_lastPosition, _hitRadiusCollider, dir, obstacle, s, _obstacleMask,
                            QTI::Ignore)) {
        Hit(*obstacle.collider, obstacle.point, obstacle.normal);
        return;
    }
    _lastPosition = p;
}

void Ammo::Hit(engine::Collider& other, const glm::vec3& hitPosition, const glm::vec3&) {
    _isHitted = true;
    _hitted = &other;
    engine::Transform& t = GetSceneObject().GetTransform();
    engine::Rigidbody* body = other.AttachedRigidbody();
    Enemy* enemy = EnemyOfBody(other);
    if (body || enemy) {
        // Stick into the moving thing (or the enemy's body) keeping the world pose.
        t.SetParent(
            body ? &body->GetSceneObject().GetTransform() : &other.GetSceneObject().GetTransform(),
            true);
    }
    if (!body && !enemy) {
        // A static collider: leave the shooter's frame (the rig may move on) and rest under
        // the pool, where it stays in the world.
        Pool* pool = nullptr;
        if (auto* element = GetSceneObject().GetComponent<PoolableElement>())
            pool = element->GetPool();
        t.SetParent(pool ? &pool->GetSceneObject().GetTransform() : nullptr, true);
    }
    if (enemy) {
        const glm::vec3 travel = t.Position() - _lastPosition;
        const float length = glm::length(travel);
        const glm::vec3 direction = length > 1e-5f ? travel / length : glm::vec3(0.0f);
        enemy->Hit(_killEffect, &other.GetSceneObject(), hitPosition, direction);
    }
    OnHitted.Invoke(_killEffect);
}

}  // namespace fletch
