/*
 * Links the enemies of one station by radio. Hit sends a wave through the station's OnRadioWave,
 * each subscribed radio enemy gets it in ReceiveRadioWave, and after a delay a live, calm one on
 * the same frequency runs to the sender's position. A real alert cancels that pending answer, and
 * OnDestroy drops both the delay and the subscription.
 */
#include "game/enemies/enemy_with_radio.h"

#include "core/audio/sound_enums.h"
#include "game/enemies/enemy_alert_run.h"
#include "game/enemies/enemy_modifiers.h"
#include "game/enemies/field_of_view.h"
#include "game/flow/level.h"
#include "game/flow/level_preset.h"

#include "engine/scene/particle_system.h"

namespace fletch {

void EnemyWithRadio::SetParticles(engine::ParticleSystem* question, engine::ParticleSystem* radio) {
    _questionParticle = question;
    _radioParticle = radio;
}

engine::ParticleSystem* EnemyWithRadio::QuestionParticle() const {
    return _questionParticle.Get();
}

engine::ParticleSystem* EnemyWithRadio::RadioParticle() const {
    return _radioParticle.Get();
}

void EnemyWithRadio::Init() {
    // Keeps a repeated Init from running the base init and the subscription again.
    if (IsInited()) return;
    Enemy::Init();
    if (LevelPreset* station = GetLevelPreset()) {
        _radioSubscription =
            station->OnRadioWave.Subscribe([this](int frequency, glm::vec3 moveTo, Enemy* sender) {
                ReceiveRadioWave(frequency, moveTo, sender);
            });
    }
}

void EnemyWithRadio::OnDestroy() {
    // The delay and the subscription hold callbacks on this object, so they go before the base
    // teardown.
    _reactionDelay.Kill();
    _radioSubscription.Reset();
    Enemy::OnDestroy();
}

void EnemyWithRadio::Hit(KillEffect killEffect, engine::SceneObject* hitRagdoll,
                         const glm::vec3& hitPosition, const glm::vec3& ammoDiraction, Ammo* ammo) {
    // A guard of a station the character has not reached is out of play: no call either.
    if (const Level* level = GetComponentInParent<Level>()) {
        const LevelPreset* own = GetLevelPreset();
        if (own && level->CurrentPresset() != own) return;
    }
    Enemy::Hit(killEffect, hitRagdoll, hitPosition, ammoDiraction, ammo);
    PlayEnemySound(Core::SoundGameplay::Radio, kRadioVolume);
    if (LevelPreset* station = GetLevelPreset())
        station->OnRadioWave.Invoke(_radiofrequency, GetTransform().Position(), this);
}

void EnemyWithRadio::StartAlert(const glm::vec3& alertObjectPosition, bool isSeeBody, bool isInst) {
    if (!_isLive) return;
    _reactionDelay.Kill();
    StartAlertRun(*this, _alertSequence, isInst);
    Enemy::StartAlert(alertObjectPosition, isSeeBody, isInst);
}

void EnemyWithRadio::ReceiveRadioWave(int radiofrequency, const glm::vec3& moveTo, Enemy* sender) {
    // The sender is subscribed too, so its own wave comes back to it.
    if (radiofrequency != _radiofrequency || sender == this) return;
    // Comes before the life check: the radio on a body still shows the call.
    if (engine::ParticleSystem* radio = RadioParticle()) radio->Play();
    if (!_isLive || _isAlert) return;
    if (engine::ParticleSystem* question = QuestionParticle()) question->Play();
    if (FieldOfView* cone = GetFieldOfView())
        cone->SetColor(kFieldOfViewRadioColor, kFieldOfViewRadioColorTime);
    // The patrol has to stop too, or its next step would walk the enemy away during the wait.
    StopMovement();
    for (const auto& modifier : EnemyModifiers()) modifier->Stop();
    SetAnimationTrigger(EnemyAnimationType::AlertSeesEnemy);
    // A newer call replaces the wait: calls at 0 and 0.5 s lead to one run, at 1.3 s, to the
    // second place.
    _reactionDelay.Kill();
    // Real time: the call is answered at the same pace in the alarm's slow motion.
    _reactionDelay = engine::Tweens::DelayedCall(
        kRadioReactionDelay,
        [this, moveTo] {
            // The enemy may have been killed or alerted while it waited.
            if (!_isLive || _isAlert) return;
            _isAnsweringCall = true;
            MoveTo(moveTo, true);
        },
        true);
}

}  // namespace fletch
