#include "game/player/super_shoot_effect.h"

#include "core/audio/audio_manager.h"
#include "core/pools/pool.h"
#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/scene/particle_system.h"

#include <algorithm>

namespace fletch {

bool SuperShootEffect::_isActiveSuperShot = false;

void SuperShootEffect::StartCharge(engine::Transform* parent, const glm::vec3& localOffset) {
    if (AudioManager* audio = AudioManager::Instance())
        audio->PlaySound(Core::SoundGameplay::ChargeSuperShoot);
    _isActiveSuperShot = true;
    _returnTween.Kill();
    _target = parent ? &parent->GetSceneObject() : nullptr;
    _targetTransform = parent;
    _localOffset = localOffset;
    if (_chargeParticle) _chargeParticle->Play();
    FollowTarget();
}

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
    FollowTarget();
    _target = nullptr;
    _targetTransform = nullptr;
    glm::vec3 p = GetTransform().Position();
    p.y = std::max(p.y, kMinHitHeight);
    GetTransform().SetPosition(p);
    if (_chargeParticle) _chargeParticle->Stop(true);
    if (_hitParticle) _hitParticle->Play();
    if (AudioManager* audio = AudioManager::Instance())
        audio->PlaySound(Core::SoundEnemyCarDestruction::Explosion);
    _isActiveSuperShot = false;
    _returnTween.Kill();
    _returnTween = engine::Tweens::DelayedCall(kReturnDelay, [this] {
                       ReturnToPool();
                   }).SetLink(&GetSceneObject());
}

void SuperShootEffect::ReturnToPool() {
    _returnTween.Kill();
    _target = nullptr;
    _targetTransform = nullptr;
    if (auto* element = GetSceneObject().GetComponent<PoolableElement>();
        element && element->GetPool()) {
        element->Return();
        return;
    }
    GetSceneObject().GetEngine().Destroy(&GetSceneObject());
}

void SuperShootEffect::OnDestroy() {
    _returnTween.Kill();
}

}  // namespace fletch
