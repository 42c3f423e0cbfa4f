/*
 * Drives the glow that charges on a bow, rides an arrow and bursts on impact. StartCharge claims
 * the shared active-shot pointer and attaches to a transform, Shoot swaps that transform for
 * another, and Hit detaches, plays the burst and schedules ReturnToPool. Between those calls
 * LateUpdate keeps the object on its target through FollowTarget. The pointer is static, so an
 * effect releases it only while it still names that effect, and a newer charge is left alone.
 */
#include "game/player/super_shoot_effect.h"

#include "core/audio/audio_manager.h"
#include "core/pools/pool.h"
#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_builders.h"
#include "engine/scene/particle_system.h"

#include <algorithm>
#include <memory>
#include <string>

namespace fletch {
namespace {

// Sparks that glow in the dark of a night level: unlit, lit from within, fading out.
std::shared_ptr<engine::Material> GlowMaterial(std::string name, glm::vec3 emission) {
    auto m = std::make_shared<engine::Material>();
    m->name = std::move(name);
    m->emission = emission;
    m->unlit = true;
    m->transparent = true;
    return m;
}

// Round sparks (one metre across at size 1), not the default cubes.
engine::ParticleSystem* MakeParticles(engine::SceneObject& owner, const char* name) {
    // The particles become a child of the effect, so moving the effect's own transform carries
    // both systems along.
    engine::SceneObject* o = owner.GetEngine().CreateObject(name, &owner.GetTransform());
    auto* p = o->AddComponent<engine::ParticleSystem>();
    p->mesh = std::make_shared<const engine::Mesh>(engine::BuildSphere(0.5f, 6, 4));
    return p;
}

}  // namespace

// Names the effect that charged last; null means no super shot is in progress.
const SuperShootEffect* SuperShootEffect::_activeSuperShot = nullptr;

// Each system is checked on its own, so one supplied through SetParticles is kept and only a
// missing one is built. Later calls find both set and do nothing.
void SuperShootEffect::EnsureParticles() {
    if (!_chargeParticle) {
        _chargeParticle = MakeParticles(GetSceneObject(), "ChargeGlow");
        engine::ParticleSettings& s = _chargeParticle->settings;
        s.loop = true;
        s.duration = 1.0f;
        s.rate = 45.0f;  // per s: a dense ball on the bow, a short tail behind the arrow
        // At 45 sparks per s living at most 0.45 s, about 20 are alive at once, so the cap of 40
        // leaves room.
        s.maxParticles = 40;
        s.lifetimeMin = 0.25f;
        s.lifetimeMax = 0.45f;
        s.speedMin = 0.1f;
        s.speedMax = 0.5f;
        s.coneAngle = 180.0f;
        s.gravity = glm::vec3(0.0f);
        s.sizeStart = 0.045f;  // m: it sits a hand's length from the eye while charging
        s.sizeEnd = 0.0f;
        s.colourStart = {0.75f, 0.95f, 1.0f, 1.0f};
        s.colourEnd = {0.3f, 0.6f, 1.0f, 0.0f};
        _chargeParticle->material =
            engine::MaterialRef(GlowMaterial("SuperShootGlow", {0.5f, 0.8f, 1.0f}));
    }
    if (!_hitParticle) {
        _hitParticle = MakeParticles(GetSceneObject(), "HitBurst");
        engine::ParticleSettings& s = _hitParticle->settings;
        s.duration = 0.6f;
        // All 60 sparks leave at time 0, which is exactly what maxParticles admits. The longest
        // lives 1 s, well inside the 3 s of kReturnDelay, so the burst fades before the object
        // goes back.
        s.bursts = {{0.0f, 60}};
        s.maxParticles = 60;
        s.lifetimeMin = 0.5f;
        s.lifetimeMax = 1.0f;
        s.speedMin = 3.0f;
        s.speedMax = 8.0f;
        s.coneAngle = 180.0f;
        s.gravity = {0.0f, -4.0f, 0.0f};
        s.drag = 2.0f;
        s.sizeStart = 0.3f;
        s.sizeEnd = 0.03f;
        s.colourStart = {1.0f, 0.85f, 0.35f, 1.0f};
        s.colourEnd = {0.9f, 0.2f, 0.05f, 0.0f};
        _hitParticle->material =
            engine::MaterialRef(GlowMaterial("SuperShootBurst", {1.0f, 0.55f, 0.15f}));
    }
}

void SuperShootEffect::StartCharge(engine::Transform* parent, const glm::vec3& localOffset) {
    EnsureParticles();
    if (AudioManager* audio = AudioManager::Instance())
        audio->PlaySound(Core::SoundGameplay::ChargeSuperShoot);
    _activeSuperShot = this;
    // A return still pending from an earlier hit would otherwise pull this effect out of play in
    // the middle of the new charge.
    _returnTween.Kill();
    // The object reference and the raw transform must change together: Target() hands out the
    // transform only while the reference still resolves. A null parent leaves the effect where it
    // is.
    _target = parent ? &parent->GetSceneObject() : nullptr;
    _targetTransform = parent;
    _localOffset = localOffset;
    if (_chargeParticle) _chargeParticle->Play();
    // Places the effect now, without waiting for the next LateUpdate.
    FollowTarget();
}

// Only the target changes: the charge particles keep playing and the active flag stays set. The
// zero offset puts the glow on the new parent's origin from the next FollowTarget on.
void SuperShootEffect::Shoot(engine::Transform* parent) {
    _target = parent ? &parent->GetSceneObject() : nullptr;
    _targetTransform = parent;
    _localOffset = glm::vec3(0.0f);
}

void SuperShootEffect::FollowTarget() {
    if (engine::Transform* target = Target())
        GetTransform().SetPosition(target->TransformPoint(_localOffset));
}

void SuperShootEffect::Hit() {
    EnsureParticles();
    // Must run before the target is dropped, so that the burst appears at the arrow's present
    // position and not at that of the last LateUpdate.
    FollowTarget();
    _target = nullptr;
    _targetTransform = nullptr;
    glm::vec3 p = GetTransform().Position();
    // A hit at height 0.02 is raised to 0.1, while one at 1.5 stays as it is.
    p.y = std::max(p.y, kMinHitHeight);
    GetTransform().SetPosition(p);
    if (_chargeParticle) _chargeParticle->Stop(true);
    if (_hitParticle) _hitParticle->Play();
    if (AudioManager* audio = AudioManager::Instance())
        audio->PlaySound(Core::SoundEnemyCarDestruction::Explosion);
    // The flag ends with the impact, not with the return 3 s later, so kills made while the burst
    // fades are treated as ordinary ones.
    EndActiveShot();
    _returnTween.Kill();
    _returnTween = engine::Tweens::DelayedCall(kReturnDelay, [this] {
                       ReturnToPool();
                   }).SetLink(&GetSceneObject());
}

// Can be called at any stage, with or without a hit before it, so it undoes everything a shot may
// have left: the pending return, the flag, the target and both particle systems.
void SuperShootEffect::ReturnToPool() {
    _returnTween.Kill();
    EndActiveShot();
    _target = nullptr;
    _targetTransform = nullptr;
    // Taken again, it starts without the last shot's sparks.
    if (_chargeParticle) _chargeParticle->Stop(true);
    if (_hitParticle) _hitParticle->Stop(true);
    if (auto* element = GetSceneObject().GetComponent<PoolableElement>();
        element && element->GetPool()) {
        element->Return();
        return;
    }
    // Reached only when the object has no pool element or that element has no pool.
    GetSceneObject().GetEngine().Destroy(&GetSceneObject());
}

void SuperShootEffect::OnDestroy() {
    _returnTween.Kill();
    EndActiveShot();
}

}  // namespace fletch
