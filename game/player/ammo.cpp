/*
 * Flies a projectile, finds what it touches and passes the hit on. Shoot arms it, Update moves it
 * each frame on unscaled time, and FixedUpdate sweeps spheres from _lastPosition to the present
 * position, so a fast shot does not jump over a thin target between physics steps. A contact goes
 * to the virtual Hit, which attaches the projectile, picks the response and raises OnHitted.
 * _isHitted then halts both loops until ResetAmmo clears it. The free functions at the end build
 * the dust, seat a stuck projectile and animate its quiver.
 */
#include "game/player/ammo.h"

#include "core/audio/audio_manager.h"
#include "core/pools/pool.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/scene/particle_system.h"
#include "engine/world/collider.h"
#include "engine/world/physics_system.h"
#include "engine/world/rigidbody.h"
#include "game/flow/game_manager.h"
#include "game/flow/level.h"
#include "game/flow/level_manager.h"
#include "game/player/destructible_object.h"
#include "game/player/interact.h"
#include "game/player/super_shoot_effect.h"
#include "game/vehicles/car_bot.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace fletch {
namespace {

using engine::Physics;
using engine::PhysicsHit;
using QTI = engine::QueryTriggerInteraction;

// The tolerance is a millionth of the larger magnitude. The tiny floor is there for two zeros,
// whose scaled tolerance would be 0 and fail the strict comparison.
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
                // The map is asked with the rigid body's transform first and then with the
                // collider's own, since a collider may sit on a child of the object that carries
                // the body.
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
    engine::LayerMask mask = layer < 0 ? 0 : engine::LayerBit(layer);
    // Enemy cars ride on a layer of their own (their riders' bodies do not push them).
    if (const int cars = Physics::NameToLayer("Car"); cars >= 0) mask |= engine::LayerBit(cars);
    return mask;
}

void Ammo::SetTrailParticle(engine::ParticleSystem* trail) {
    _trailParticle = trail;
}

void Ammo::SetHitGroundParticle(engine::ParticleSystem* dust) {
    _hitGroundParticle = dust;
}

void Ammo::Shoot() {
    _isShooted = true;
    _flown = 0.0f;
    _isTrailStarted = false;
    // The first sweep must start at the weapon. The point stored by ResetAmmo may predate the
    // placing, and sweeping from there could hit things the shot never passed.
    _lastPosition = GetSceneObject().GetTransform().Position();
}

void Ammo::ResetAmmo() {
    _isHitted = false;
    _isShooted = false;
    _hitted = nullptr;
    _lastHitKind = AmmoHitKind::None;
    _playedHitSound = false;
    if (_trailParticle) _trailParticle->Stop(true);
    // Listeners of the previous shot are dropped here, so a weapon has to subscribe after the
    // reset, not before it.
    OnHitted.Clear();
    _lastPosition = GetSceneObject().GetTransform().Position();
}

void Ammo::Update() {
    if (!_isShooted || _isHitted) return;
    engine::Transform& t = GetSceneObject().GetTransform();
    const float step = _speed * engine::Time::UnscaledDeltaTime();
    t.SetPosition(t.Position() + t.Forward() * step);
    // The trail starts once the shot is clear of the camera: specks born beside the eye
    // would float over the screen as big white blocks.
    _flown += step;
    if (!_isTrailStarted && _flown >= kTrailStartDistance && _trailParticle) {
        _isTrailStarted = true;
        _trailParticle->Play();
    }
}

void Ammo::FixedUpdate() {
    if (!_isShooted || _isHitted) return;
    engine::Transform& t = GetSceneObject().GetTransform();
    const glm::vec3 p = t.Position();
    const glm::vec3 d = p - _lastPosition;
    const float s = glm::length(d);
    // No frame may have moved the projectile since the last physics step; there is then nothing to
    // sweep, and the division below would be by zero.
    if (s <= 0.0f) return;
    const glm::vec3 dir = d / s;

    PhysicsHit hit;
    // Triggers are skipped by the query itself: a trigger counts as no hit.
    if (Physics::SphereCast(_lastPosition, _hitRadiusKilling, dir, hit, s, _killMask,
                            QTI::Ignore)) {
        // With equal radii the kill sphere reaches no farther sideways than the body, so the wall
        // check below is not needed.
        if (ApproximatelyEqual(_hitRadiusCollider, _hitRadiusKilling)) {
            Hit(*hit.collider, hit.point, hit.normal);
            return;
        }
        // A wall straight ahead within the body radius wins over a target only the wide
        // sweep touches.
        PhysicsHit wall;
        // With radii 0.5 and 0.15, an enemy 0.4 m off the line is touched by the kill sphere
        // alone, and a wall met by the body in the same step cancels that hit. Triggers count as
        // walls here but not in the obstacle sweep below, so one can cancel the kill without
        // stopping the flight.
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
    // Moves on only after a miss. On a hit the old point stays, because Hit works out the flight
    // direction from it.
    _lastPosition = p;
}

void Ammo::PlayHitSound(bool car) {
    _playedHitSound = true;
    if (AudioManager* audio = AudioManager::Instance())
        audio->PlaySound(car ? Core::SoundGameplay::HitCar : Core::SoundGameplay::HitGround);
}

// An early return leaves the kind at None and the sound unplayed, as Hit set them. Otherwise the
// kind is Dust even when no particle is attached.
void Ammo::TryPlayHitParticle(engine::SceneObject& hitted) {
    const std::string& tag = hitted.Tag();
    if (tag == "Enemy" || tag == "EnemyRagdoll" || tag == "SurveillanceCamera") return;
    _lastHitKind = AmmoHitKind::Dust;
    if (_hitGroundParticle) _hitGroundParticle->Play();
    if (tag != "CarDamage" && !SuperShootEffect::IsActiveSuperShot()) PlayHitSound(false);
}

void Ammo::Hit(engine::Collider& other, const glm::vec3& hitPosition, const glm::vec3&) {
    // Set before the struck object is told, so code called from here already sees the projectile
    // as hit.
    _isHitted = true;
    _hitted = &other;
    _lastHitKind = AmmoHitKind::None;
    _playedHitSound = false;
    engine::Transform& t = GetSceneObject().GetTransform();
    engine::Rigidbody* body = other.AttachedRigidbody();
    // Enemy bodies built without a rigid body still count as the enemy's moving body.
    Enemy* enemy = EnemyOfBody(other);
    if (body || enemy) {
        engine::SceneObject& bodyObject = body ? body->GetSceneObject() : other.GetSceneObject();
        // Stick into the moving thing keeping the world pose.
        t.SetParent(&bodyObject.GetTransform(), true);
        const std::string& bodyTag = bodyObject.Tag();
        // The order of these branches matters: a "CarDamage" collider counts as a car even when it
        // belongs to an enemy, and a rigid body with an interact tag comes before an enemy found
        // above it. The car tag is read from the collider, the interact tags from the body.
        if (other.GetSceneObject().Tag() == "CarDamage") {
            _lastHitKind = AmmoHitKind::Car;
            if (!SuperShootEffect::IsActiveSuperShot()) PlayHitSound(true);
            if (CarBot* car = bodyObject.GetComponent<CarBot>()) {
                GameManager* gm = GameManager::Instance();
                if (gm && gm->IsKillCarWithAmmoEffect())
                    car->Kill(true, nullptr);
                else
                    car->Damage();
            }
        } else if (body && (bodyTag == "Interact" || bodyTag == "SurveillanceCamera")) {
            _lastHitKind = AmmoHitKind::Interact;
            std::vector<IInteract*> interacts;
            bodyObject.GetComponents(interacts);
            // Just the first IInteract on the body is told; the sound plays even if there is none.
            if (!interacts.empty()) interacts.front()->Interact(hitPosition);
            PlayHitSound(false);
        } else if (enemy) {
            _lastHitKind = AmmoHitKind::Enemy;
            // Measured from the last clear sweep point. A derived kind may already have moved the
            // projectile to the contact point, which still gives the line of flight. A travel too
            // short to normalise yields a zero direction.
            const glm::vec3 travel = t.Position() - _lastPosition;
            const float length = glm::length(travel);
            const glm::vec3 direction = length > 1e-5f ? travel / length : glm::vec3(0.0f);
            enemy->Hit(_killEffect, &other.GetSceneObject(), hitPosition, direction, this);
        } else {
            TryPlayHitParticle(bodyObject);
        }
    } else {
        TryPlayHitParticle(other.GetSceneObject());
        // A static collider: leave the shooter's frame (the rig may move on) and rest under
        // the pool, where it stays in the world.
        Pool* pool = nullptr;
        if (auto* element = GetSceneObject().GetComponent<PoolableElement>())
            pool = element->GetPool();
        t.SetParent(pool ? &pool->GetSceneObject().GetTransform() : nullptr, true);
    }
    if (_trailParticle) _trailParticle->Stop();
    // Raised last, so listeners can already read the hit kind, the collider and the new parent.
    OnHitted.Invoke(_killEffect);
}

void Ammo::DestructHit(engine::Collider& other) {
    if (auto* destructible = other.GetSceneObject().GetComponentInParent<DestructibleObject>())
        destructible->Destruct();
    if (auto* element = GetSceneObject().GetComponent<PoolableElement>()) element->Return();
}

engine::ParticleSystem* AddHitDust(Ammo& ammo) {
    engine::SceneObject& root = ammo.GetSceneObject();
    engine::SceneObject* object = root.GetEngine().CreateObject("HitDust", &root.GetTransform());
    // Facing back along the flight, out of the surface.
    object->GetTransform().SetLocalRotation(glm::angleAxis(3.14159265f, glm::vec3(0, 1, 0)));
    auto* dust = object->AddComponent<engine::ParticleSystem>();
    engine::ParticleSettings& s = dust->settings;
    s.duration = 0.1f;
    s.bursts = {{0.0f, 8}};
    s.maxParticles = 8;
    s.lifetimeMin = 0.3f;
    s.lifetimeMax = 0.5f;
    s.speedMin = 0.5f;
    s.speedMax = 1.5f;
    s.coneAngle = 60.0f;
    s.gravity = {0, -2.0f, 0};
    s.sizeStart = 0.08f;
    s.sizeEnd = 0.02f;
    s.colourStart = {0.62f, 0.58f, 0.52f, 1.0f};
    s.colourEnd = {0.62f, 0.58f, 0.52f, 0.0f};
    ammo.SetHitGroundParticle(dust);
    return dust;
}

// The yaw is saved first because LookAt overwrites it. An arrow flying at yaw 30 into a wall whose
// normal is (0, 0, -1) would be turned to yaw 0; it ends level with yaw 30 instead. A zero normal
// moves the projectile but keeps its flight rotation.
void PlaceAtHit(engine::Transform& t, const glm::vec3& hitPosition, const glm::vec3& normal) {
    const float yaw = t.EulerAngles().y;
    t.SetPosition(hitPosition);
    if (glm::length(normal) <= 1e-6f) return;
    const glm::vec3 into = -glm::normalize(normal);
    // On a floor or ceiling the look direction is parallel to the Y axis, which cannot serve as
    // up, so Z takes its place.
    const glm::vec3 up = std::abs(into.y) > 0.999f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    t.LookAt(hitPosition + into, up);
    glm::vec3 euler = t.EulerAngles();
    euler.y = yaw;
    t.SetEulerAngles(euler);
}

engine::Tween QuiverVisual(engine::SceneObject& visual, float duration, float strength,
                           float swings, bool realTime) {
    visual.GetTransform().SetLocalRotation(glm::quat(1, 0, 0, 0));
    engine::Ref<engine::SceneObject> ref = &visual;
    return engine::Tweens::Float([] { return 0.0f; },
                                 [ref, strength, swings](float k) {
                                     if (!ref) return;
                                     // With strength 40 and 8 swings, k = 1/32 is the first peak:
                                     // 40 * 31/32 = 38.75 degrees. The factor 1 - k reaches 0 at
                                     // the end, so the mesh finishes at identity for any number of
                                     // swings.
                                     const float angle = strength * (1.0f - k) *
                                                         std::sin(k * swings * 2.0f * 3.14159265f);
                                     ref->GetTransform().SetLocalRotation(
                                         glm::angleAxis(glm::radians(angle), glm::vec3(0, 1, 0)));
                                 },
                                 1.0f, duration)
        .SetEase(engine::Ease::Linear)
        .SetUpdate(realTime)
        .SetLink(&visual);
}

}  // namespace fletch
