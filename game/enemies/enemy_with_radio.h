#pragma once
// The enemy with a radio: every hit on it (also on its body) calls over the station's radio,
// on its frequency, to where it was hit. Comrades on the same frequency stop, look puzzled
// (a question mark, a yellow cone) and after 0.8 real seconds walk over at a run; they are
// not alerted by the call itself, but the body they find is in their cone.

#include "core/helpers/action.h"
#include "game/enemies/enemy.h"

namespace engine {
class ParticleSystem;
}

namespace fletch {

class EnemyWithRadio : public Enemy {
public:
    // Real seconds between hearing a call and setting off toward it, >= 0.
    static constexpr float kRadioReactionDelay = 0.8f;
    // Volume of the radio's crackle, 0..1.
    static constexpr float kRadioVolume = 0.5f;

    EnemyWithRadio() { SetEnemyType(EnemyType::WithRadio); }

    // The radio channel; only enemies on the same one hear each other, >= 0.
    int Radiofrequency() const { return _radiofrequency; }
    void SetRadiofrequency(int frequency) { _radiofrequency = frequency; }
    void SetParticles(engine::ParticleSystem* question, engine::ParticleSystem* radio);
    engine::ParticleSystem* QuestionParticle() const;
    engine::ParticleSystem* RadioParticle() const;

    // The base init, then listens to its station's OnRadioWave.
    void Init() override;
    // The base hit, then the crackle and the call (whatever the base hit did).
    void Hit(KillEffect killEffect, engine::SceneObject* hitRagdoll, const glm::vec3& hitPosition,
             const glm::vec3& ammoDiraction, Ammo* ammo = nullptr) override;
    void StartAlert(const glm::vec3& alertObjectPosition, bool isSeeBody,
                    bool isInst = false) override;
    // A call heard: ignored on another frequency or from itself; the radio particle; then,
    // when alive and calm, the puzzled stop and the run to `moveTo` after 0.8 real seconds.
    void ReceiveRadioWave(int radiofrequency, const glm::vec3& moveTo, Enemy* sender);
    // Where the last call it answered sent it, once it set off.
    bool IsAnsweringCall() const { return _isAnsweringCall; }

protected:
    void OnDestroy() override;

private:
    int _radiofrequency = 0;
    engine::Ref<engine::ParticleSystem> _questionParticle;
    engine::Ref<engine::ParticleSystem> _radioParticle;
    Subscription _radioSubscription;
    engine::Tween _reactionDelay;
    bool _isAnsweringCall = false;
};

}  // namespace fletch
