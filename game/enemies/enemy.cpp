/*
 * Runs an enemy from patrol through alert to death, and back to life for pooled ones. Init gathers
 * the body, animator, cone, agent and rank once; after that FixedUpdate drives the behaviour,
 * first looking for targets, then checking whether a move has arrived. An alerted enemy that
 * reaches the button waits, pushes it and loses the level through FailLevel. A hit plays the kill
 * look, kills and then pushes the ragdoll, in that order. The flags _isLive, _isAlert, _isMovement
 * and _isNearAlertButton decide which of these steps may run, so they must be set before the calls
 * that depend on them.
 */
#include "game/enemies/enemy.h"

#include "game/enemies/alert_button.h"
#include "game/enemies/enemy_base.h"
#include "game/enemies/enemy_modifiers.h"
#include "game/enemies/enemy_with_button.h"
#include "game/enemies/field_of_view.h"
#include "game/enemies/target_detection_helper.h"
#include "game/flow/game_manager.h"
#include "game/flow/level.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_preset.h"
#include "game/flow/level_types.h"
#include "game/flow/targets_manager.h"
#include "game/player/ammo.h"
#include "game/player/main_character.h"
#include "game/player/super_shoot_effect.h"

#include "core/animation/animator_controller.h"
#include "core/animation/ragdoll_controller.h"
#include "core/audio/audio_manager.h"
#include "core/helpers/enum_extensions.h"
#include "core/pools/pool.h"
#include "core/settings/taptic_manager.h"
#include "engine/animation/animator.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/scene/particle_system.h"
#include "engine/scene/scene_camera.h"
#include "engine/world/navigation.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace fletch {

namespace {

// Height is left out, so a target above or below the enemy's root can still be reached.
float HorizontalDistance(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

// The rotation whose yaw faces from `from` toward `to`, pitch and roll 0; nullopt when the
// two are on one vertical line.
std::optional<glm::quat> YawToward(const glm::vec3& from, const glm::vec3& to) {
    const glm::vec2 d(to.x - from.x, to.z - from.z);
    if (glm::length(d) <= 1e-5f) return std::nullopt;
    // x goes first in atan2 because yaw 0 faces +z: a target straight along +x gives atan2(1, 0),
    // a turn of 90 degrees.
    return glm::angleAxis(std::atan2(d.x, d.y), glm::vec3(0.0f, 1.0f, 0.0f));
}

// The station the character is at, when the enemy is in a level; else the enemy's own.
LevelPreset* CurrentStationOf(const Enemy& enemy) {
    if (const Level* level = enemy.GetComponentInParent<Level>()) {
        if (LevelPreset* current = level->CurrentPresset()) return current;
    }
    return enemy.GetLevelPreset();
}

}  // namespace

Enemy::Enemy() {
    // A move rarely carries more than a couple of completion callbacks; room for them up
    // front keeps a patrol's first legs from growing the lists during play.
    _onCompleteMovement.reserve(4);
    _completingMovement.reserve(4);
    // An enemy dies once, with a kill look or two (poison plays the plain one as well).
    _killEffectCalls.reserve(2);
}
Enemy::~Enemy() = default;

template <class T>
void Enemy::PlayEnemySound(T sound) {
    // The key is recorded before the manager is looked up, so the list fills even when there is no
    // audio.
    _playedSounds.push_back(SoundKey(sound));
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySound(sound);
}

// The variants play gameplay sounds of their own (armour, radio, the belly button).
template void Enemy::PlayEnemySound<Core::SoundGameplay>(Core::SoundGameplay);

void Enemy::PlayEnemySound(Core::SoundGameplay sound, float volume) {
    _playedSounds.push_back(SoundKey(sound));
    SoundSettings settings;
    settings.Volume = volume;
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySound(sound, settings);
}

// False as well when the enemy stands under no level at all.
bool Enemy::IsCarLevel() const {
    const LevelBase* level = GetComponentInParent<LevelBase>();
    return level && IsCarLevelType(level->GetLevelType());
}

EnemyBase* Enemy::GetEnemyBase() const {
    return _enemyBase.Get();
}

void Enemy::SetEnemyBase(EnemyBase* body) {
    _enemyBase = body;
}

RagdollController* Enemy::GetRagdollController() const {
    const EnemyBase* body = GetEnemyBase();
    return body ? body->GetRagdollController() : nullptr;
}

void Enemy::SetTimeWaitForPressButton(float seconds) {
    // Written as a negated >= so that NaN is refused too; a plain < 0 test would let it through.
    if (!(seconds >= 0.0f)) {
        engine::Log::Error("Enemy '{}': _timeWaitForPressButton must be >= 0, got {}; kept {}",
                           GetSceneObject().Name(), seconds, _timeWaitForPressButton);
        return;
    }
    _timeWaitForPressButton = seconds;
}

void Enemy::SetSpeeds(float walkSpeed, float runSpeed) {
    // Both values are checked before either is stored, so a bad pair changes nothing. The agent
    // receives the walk speed in Init and the run speed in StartAlert, not here.
    if (!(walkSpeed >= 0.0f) || !(runSpeed >= 0.0f)) {
        engine::Log::Error("Enemy '{}': _walkSpeed and _runSpeed must be >= 0, got {} and {}",
                           GetSceneObject().Name(), walkSpeed, runSpeed);
        return;
    }
    _walkSpeed = walkSpeed;
    _runSpeed = runSpeed;
}

engine::NavMeshAgent* Enemy::Agent() const {
    return _agent.Get();
}

void Enemy::SetAgent(engine::NavMeshAgent* agent) {
    _agent = agent;
}

engine::Animator* Enemy::GetAnimator() const {
    return _animator.Get();
}

void Enemy::SetAnimator(engine::Animator* animator) {
    _animator = animator;
}

void Enemy::SetAnimationTrigger(EnemyAnimationType trigger) {
    // The trigger is looked up by the text made from the enumerator, so the animator's parameter
    // names have to match it.
    if (engine::Animator* animator = GetAnimator())
        animator->SetTrigger(EnumExtensions::Name(trigger));
}

// Init is virtual and can run again each time the object is enabled. The base part passes only
// once, but an override's own lines run every time.
void Enemy::OnEnable() {
    Init();
}

void Enemy::OnDestroy() {
    _alertSequence.Kill();
    _delayForPushinhAlertButton.Kill();
    _alertTurn.Kill();
    for (const auto& modifier : _enemyModifiers) modifier->Stop();
}

// Sets up once per object, not once per life: a return to the pool goes through ResetEnemy and
// leaves _isInited set. The order matters, since the body supplies the animator and cone, the
// animator feeds the controller, and the patrol modifiers are given that controller.
void Enemy::Init() {
    if (_isInited) return;
    _isInited = true;
    GameManager* manager = GameManager::Instance();
    // The enemy's own rank index holds unless it stands in a bonus level, where the level manager
    // picks one rank for its enemies. Without a rank controller the rank data stays as it was.
    int rank = _rankIndex;
    if (const LevelBase* level = GetComponentInParent<LevelBase>();
        level && IsBonusLevelType(level->GetLevelType()) && manager && manager->GetLevelManager())
        rank = manager->GetLevelManager()->RankEnemiesOnBonusLevel();
    if (manager && manager->GetRankController())
        _enemyRankData = manager->GetRankController()->GetEnemyRankData(rank);

    if (!_enemyBase) _enemyBase = GetComponentInChildren<EnemyBase>(true);
    EnemyBase* body = GetEnemyBase();
    // Parts assigned through the setters before Init are kept; only the missing ones are taken
    // from the body.
    if (body) {
        if (!_animator) _animator = body->GetAnimator();
        if (!_fieldOfView) _fieldOfView = body->GetFieldOfView();
    }
    _animatorController = std::make_unique<AnimatorController>(GetAnimator());
    _animatorController->AddController<EnemyAnimationType>(AnimatorParamType::Trigger)
        .AddController<EnemyIntAnimation>(AnimatorParamType::Int);

    if (!_agent) _agent = GetComponent<engine::NavMeshAgent>();
    if (engine::NavMeshAgent* agent = Agent()) {
        // The agent turns the enemy only while it walks (alert turns and the button are ours).
        agent->SetUpdateRotation(false);
        agent->SetSpeed(_walkSpeed);
    }

    // The patrol: the rotator first, then the walk (a walk's first move stops the rotator).
    _isUseModifires = _rotator.has_value() || _movement.has_value();
    // The optional settings become running modifiers here. With neither set the list stays empty,
    // and SetEnableAI only stores its flag.
    if (_rotator) _enemyModifiers.push_back(std::make_unique<EnemyRotator>(*_rotator));
    if (_movement) _enemyModifiers.push_back(std::make_unique<EnemyMovement>(*_movement));
    for (const auto& modifier : _enemyModifiers) modifier->Init(this, _animatorController.get());

    if (manager && manager->GetTestEnemies() != TestEnemies::Nan && body) {
        if (TestEnemyChanger* changer = body->GetTestEnemyChanger())
            changer->SetTest(manager->GetTestEnemies(), this);
    }
    if (body) {
        body->SetEmotion(EnemyEmotion::Default);
        // The icon's place is kept as a world offset from the head, which LateUpdate adds back. An
        // icon at 2.2 m over a head at 1.7 m gives an offset of 0.5 m upward.
        if (engine::SceneObject* icon = body->Rank()) {
            SetRankIconLook(*icon, _enemyRankData.RankIcon);
            icon->SetActive(!_enemyRankData.RankIcon.empty() && _isLive);
            _rankOffsetPosition = icon->GetTransform().Position() - HeadPoint().Position();
        }
    }
}

// The flag is stored first because detection and movement read it even for enemies without a
// patrol.
void Enemy::SetEnableAI(bool isEnable) {
    _isEnabledAi = isEnable;
    if (!_isUseModifires) return;
    for (const auto& modifier : _enemyModifiers) {
        // Alert and death stop the patrol for good.
        if (isEnable && _isLive && !_isAlert)
            modifier->StartModifier(false);
        else
            modifier->Stop();
    }
}

AlertButton* Enemy::GetAlertButton() const {
    const LevelPreset* station = GetLevelPreset();
    return station ? station->GetAlertButton() : nullptr;
}

// A followed object comes before a fixed point. If that object is gone, no point is left either,
// so the enemy's own position is returned and the distance to go becomes 0.
glm::vec3 Enemy::FollowPosition() const {
    if (const engine::SceneObject* follow = _followObject.Get())
        return follow->GetTransform().Position();
    if (_followPoint) return *_followPoint;
    return GetTransform().Position();
}

// Returns the enemy so that OnCompleteMovement can be chained after it. That order is needed,
// because starting a move empties the callback list and would drop a callback added earlier. On a
// dead enemy the call changes nothing.
Enemy& Enemy::MoveTo(const glm::vec3& point, bool isRun) {
    if (!_isLive) return *this;
    _followObject = nullptr;
    _followPoint = point;
    StartedMovement(isRun);
    return *this;
}

Enemy& Enemy::MoveTo(engine::Transform& follow, bool isRun) {
    if (!_isLive) return *this;
    // Only one kind of target is held at a time, so the other is cleared. The object is read again
    // on each fixed step, which lets the enemy chase something that moves.
    _followPoint.reset();
    _followObject = &follow.GetSceneObject();
    StartedMovement(isRun);
    return *this;
}

Enemy& Enemy::OnCompleteMovement(MovementCallback callback) {
    if (callback) _onCompleteMovement.push_back(std::move(callback));
    return *this;
}

void Enemy::StartedMovement(bool isRun) {
    // Must come first: it stops the patrol, the alert turn and the callbacks of the previous move
    // before the new one begins.
    ResetMovementModifiers();
    _isMovement = true;
    if (engine::NavMeshAgent* agent = Agent()) {
        agent->SetUpdateRotation(true);
        agent->SetIsStopped(false);
    }
    SetAnimationTrigger(isRun ? EnemyAnimationType::Run : EnemyAnimationType::Walk);
    UpdateDestination();
}

// Ends a move without reporting it: the callbacks are neither called nor removed here. Callers
// that also want them gone follow up with ResetMovementModifiers.
void Enemy::StopMovement() {
    _followObject = nullptr;
    _followPoint.reset();
    _isMovement = false;
    if (engine::NavMeshAgent* agent = Agent()) {
        agent->SetUpdateRotation(false);
        if (agent->IsOnNavMesh()) agent->ResetPath();
    }
}

void Enemy::CompleteMovement() {
    // Cleared before the callbacks run, so that a callback which starts a new move leaves the flag
    // set.
    _isMovement = false;
    if (engine::NavMeshAgent* agent = Agent()) {
        if (agent->IsOnNavMesh()) agent->ResetPath();
    }
    // Swapped with a list kept from move to move, so that a patrol's legs allocate nothing;
    // a movement completed from inside a callback takes a list of its own.
    std::vector<MovementCallback> nested;
    const bool outer = !_isCompletingMovement;
    std::vector<MovementCallback>& callbacks = outer ? _completingMovement : nested;
    callbacks.clear();
    // The running list is now apart from _onCompleteMovement, so a callback can start a move and
    // add its own callback without changing the list being walked. That new callback waits for the
    // next arrival.
    callbacks.swap(_onCompleteMovement);
    _isCompletingMovement = true;
    for (MovementCallback& callback : callbacks) callback(*this);
    if (outer) {
        _isCompletingMovement = false;
        // Lets go of whatever the callbacks captured, while the vector keeps its capacity for the
        // next leg.
        callbacks.clear();
    }
    SetAnimationTrigger(EnemyAnimationType::Idle);
}

// A move that is replaced or cut short never reports completion, since its callbacks are dropped
// uncalled. Tweens running on the transform end here too, so they cannot fight the agent.
void Enemy::ResetMovementModifiers() {
    _onCompleteMovement.clear();
    _alertTurn.Kill();
    engine::Tweens::Kill(&GetTransform());
    if (_isUseModifires)
        for (const auto& modifier : _enemyModifiers) modifier->Stop();
}

void Enemy::UpdateDestination() {
    engine::NavMeshAgent* agent = Agent();
    // Without an agent able to walk nothing is sent, but FixedUpdate still measures the distance
    // to the target.
    if (!agent || !agent->IsActiveAndEnabled() || !agent->IsOnNavMesh()) return;
    agent->SetDestination(FollowPosition());
}

engine::Transform& Enemy::HeadPoint() const {
    return _headPoint ? *_headPoint : GetTransform();
}

LevelPreset* Enemy::GetLevelPreset() const {
    return GetComponentInParent<LevelPreset>();
}

void Enemy::Hit(KillEffect killEffect, engine::SceneObject* hitRagdoll,
                const glm::vec3& hitPosition, const glm::vec3& ammoDiraction, Ammo* ammo) {
    (void)hitRagdoll;
    // Enemies of stations the character has not reached (or has left) are out of play.
    if (const Level* level = GetComponentInParent<Level>()) {
        // An enemy without a station of its own can still be hit. A refused hit returns before the
        // ammo is recorded, so ResetEnemy will not return that ammo.
        const LevelPreset* own = GetLevelPreset();
        if (own && level->CurrentPresset() != own) return;
    }
    if (ammo) _hittedAmmos.emplace_back(ammo);
    if (_isLive) {
        // The look goes before the kill, so listeners of OnKilled find it already in place, and
        // before the force at the end, which needs the ragdoll it may switch on. A body already
        // dead only gets the ground sound and the push.
        StartKillEffect(killEffect, hitPosition, ammoDiraction, true);
        Kill(hitPosition);
    } else {
        PlayEnemySound(Core::SoundGameplay::HitGround);
    }
    AddForce(ammoDiraction);
}

void Enemy::Kill(bool isKilledByPlayer) {
    if (!_isLive) return;
    // Cleared before anything else is called, so a kill made from inside a listener returns at
    // once and nothing is counted twice.
    _isLive = false;
    if (engine::NavMeshAgent* agent = Agent()) {
        // The path is dropped while the agent is still enabled.
        if (agent->IsOnNavMesh()) agent->ResetPath();
        agent->SetEnabled(false);
    }
    // Together these two calls forget the target and drop the waiting callbacks, so no arrival is
    // reported after death.
    StopMovement();
    ResetMovementModifiers();
    EnemyBase* body = GetEnemyBase();
    if (body) {
        if (engine::ParticleSystem* alert = body->AlertParticle()) alert->Stop(true);
    }
    if (FieldOfView* cone = GetFieldOfView()) cone->GetSceneObject().SetActive(false);
    // A dead enemy never runs on or presses.
    _alertSequence.Kill();
    _delayForPushinhAlertButton.Kill();
    // The character hears of the kill only during gameplay, whereas the OnKilled listeners below
    // hear of it in every state.
    if (GameManager* gm = GameManager::Instance();
        gm && gm->GetGameState() == GameState::Gameplay && gm->GetMainCharacter())
        gm->GetMainCharacter()->KilledEnemy(this);
    if (body && body->Rank()) body->Rank()->SetActive(false);
    OnKilled.Invoke(isKilledByPlayer, this);
}

void Enemy::Kill(const glm::vec3& hitPosition) {
    // Kill(bool) has the same check, but without this one a dead enemy would drop its experience
    // again.
    if (!_isLive) return;
    _killPosition = hitPosition;
    if (GameManager* gm = GameManager::Instance()) {
        const glm::vec3 centre = GetTransform().Position() + glm::vec3(0.0f, kDropHeight, 0.0f);
        // The amount comes from the rank data, and a count of 0 or less drops nothing.
        const int count = _enemyRankData.DropXpCount;
        if (Dropper* dropper = gm->GetXpDropper(); dropper && count > 0) {
            MainCharacter* character = gm->GetMainCharacter();
            if (IsCarLevel() && character)
                dropper->DynamicDrop(centre, character->GetTransform(), count);
            else
                dropper->DropXpFromEnemy(centre, count);
        }
    }
    // A virtual call, so the overrides of Kill(bool) run from here, the balloon's blast among
    // them.
    Kill(true);
    if (TapticManager* taptic = TapticManager::Instance())
        taptic->CallTaptic(TapticType::LightImpact);
    if (EnemyBase* body = GetEnemyBase()) {
        if (engine::ParticleSystem* hit = body->HitParticle()) {
            hit->GetTransform().SetPosition(hitPosition);
            hit->Play();
        }
    }
}

void Enemy::StartKillEffect(KillEffect killEffect, const glm::vec3& hitPosition,
                            const glm::vec3& ammoDiraction, bool isPlaySound) {
    // Recorded here and not in PlayKillEffect, which calls itself for the poison and NANO looks;
    // one call thus leaves one record.
    _killEffectCalls.push_back({killEffect, hitPosition, ammoDiraction, isPlaySound});
    PlayKillEffect(killEffect, hitPosition, ammoDiraction, isPlaySound);
}

void Enemy::PlayKillEffect(KillEffect killEffect, const glm::vec3& hitPosition,
                           const glm::vec3& ammoDiraction, bool isPlaySound) {
    // A super shot's explosion speaks for every enemy it kills.
    if (isPlaySound && !_isPlayedKillEffect && !SuperShootEffect::IsActiveSuperShot()) {
        // An effect for which KillEffectSound gives no sound stays silent.
        if (const auto sound = KillEffectSound(killEffect)) PlayEnemySound(*sound);
    }
    const bool car = IsCarLevel();
    EnemyBase* body = GetEnemyBase();
    RagdollController* ragdoll = GetRagdollController();
    const auto ragdollOn = [ragdoll] {
        if (ragdoll) ragdoll->SetActiveRagdoll(true);
    };
    const auto face = [body](EnemyEmotion emotion) {
        if (body) body->SetEmotion(emotion);
    };
    switch (killEffect) {
        case KillEffect::Default:
            ragdollOn();
            face(EnemyEmotion::Dead);
            // Skipped when poison or NANO called this case, as both set _isPlayedKillEffect first
            // and then add a look of their own.
            if (!_isPlayedKillEffect && body) body->SetColoress(1.0f);
            break;
        case KillEffect::Freese:
            // On foot the ragdoll is not switched on, so the push that follows a hit does not
            // topple the frozen body. On a car level it falls like the others.
            if (car) {
                ragdollOn();
                face(EnemyEmotion::Dead);
            } else {
                // Frozen standing, inside the ice.
                face(EnemyEmotion::Alert);
            }
            if (body) body->ActivateIce(!car);
            break;
        case KillEffect::Electro:
            ragdollOn();
            if (body) body->ActivateElectroBody();
            face(EnemyEmotion::Dead);
            if (body) body->SetColoress(1.0f);
            break;
        case KillEffect::Cupid:
            if (car) {
                ragdollOn();
            } else if (AnimatorController* animator = _animatorController.get()) {
                // Triggers left over from walking or idling are cleared first, so that they cannot
                // pull the animator out of the dance. The index is set before the trigger so that
                // it is in place when the dance is chosen.
                animator->ResetAllTriggers<EnemyAnimationType>();
                animator->SetInt(EnemyIntAnimation::IndexLoveDance,
                                 GetEngine().GetRandom().Range(0, kLoveDanceCount));
                animator->SetTrigger(EnemyAnimationType::Cupid);
            }
            if (body) body->ActivateLove(hitPosition);
            face(EnemyEmotion::Alert);
            break;
        case KillEffect::Poison:
            // Set before the nested call, which reads it. It stays set until ResetEnemy, so later
            // effects on this body make no sound either.
            _isPlayedKillEffect = true;
            PlayKillEffect(KillEffect::Default, hitPosition, ammoDiraction, false);
            if (body) body->StartPoisonEffect(hitPosition, !car);
            face(EnemyEmotion::Dead);
            break;
        case KillEffect::NANO:
            _isPlayedKillEffect = true;
            PlayKillEffect(KillEffect::Default, hitPosition, ammoDiraction, false);
            if (body) body->StartNanoEffect(hitPosition);
            face(EnemyEmotion::Dead);
            break;
    }
}

void Enemy::AddForce(const glm::vec3& diraction) {
    const float length = glm::length(diraction);
    // Only the direction counts, not the distance: (0, 0, 4) becomes (0, 0, 1), and the ragdoll
    // receives (0, 1, c). A zero vector leaves just the upward part.
    const glm::vec3 direction = length <= 1e-5f ? glm::vec3(0.0f) : diraction / length;
    _forces.push_back(direction);
    RagdollController* ragdoll = GetRagdollController();
    if (!ragdoll || !ragdoll->IsEnabledRagdoll()) return;
    const float c = IsCarLevel() ? kForceInCar : kForceOnFoot;
    ragdoll->SetForceAndRandomAngularVelocity(c * direction + glm::vec3(0.0f, 1.0f, 0.0f));
}

// Undoes the kill for a pooled enemy: alive, agent on, ragdoll off, plain face. The ice, poison
// and similar looks are not cleared here; BonusEnemy does that through the body's
// ResetKillEffects.
void Enemy::ResetEnemy() {
    _isLive = true;
    _isPlayedKillEffect = false;
    if (engine::NavMeshAgent* agent = Agent()) agent->SetEnabled(true);
    EnemyBase* body = GetEnemyBase();
    if (RagdollController* ragdoll = GetRagdollController()) ragdoll->SetActiveRagdoll(false);
    if (body) {
        if (body->Rank()) body->Rank()->SetActive(false);
        body->SetEmotion(EnemyEmotion::Default);
    }
    // Ammo that hit this enemy goes back to its own pool now. The references are checked because a
    // piece may be gone by this time.
    for (const engine::Ref<Ammo>& ref : _hittedAmmos) {
        if (Ammo* ammo = ref.Get()) {
            if (PoolableElement* pooled = ammo->GetComponent<PoolableElement>()) pooled->Return();
        }
    }
    _hittedAmmos.clear();
}

FieldOfView* Enemy::GetFieldOfView() const {
    return _fieldOfView.Get();
}

void Enemy::SetFieldOfView(FieldOfView* fieldOfView) {
    _fieldOfView = fieldOfView;
}

void Enemy::Update() {
    if (FieldOfView* cone = GetFieldOfView()) {
        if (_isEnabledAi) cone->DrawFieldOfView();
        // Only the guards the player deals with now show their cone: those of the current
        // station (a guard of a later one cannot be hit yet, and looks it).
        cone->SetConeShown(_isEnabledAi || IsOnCurrentStation());
    }
    const EnemyBase* body = GetEnemyBase();
    engine::SceneObject* icon = body ? body->Rank() : nullptr;
    // Everything below serves the rank icon, so work that does not depend on it belongs above this
    // return.
    if (!icon || !icon->ActiveSelf()) return;
    const engine::SceneCamera* camera = nullptr;
    if (const GameManager* gm = GameManager::Instance(); gm && gm->GetMainCharacter())
        camera = gm->GetMainCharacter()->Camera();
    // The character's camera is preferred, and the main scene camera stands in when there is none.
    if (!camera) camera = engine::SceneCamera::Main();
    if (!camera) return;
    engine::Transform& t = icon->GetTransform();
    const glm::vec3 toCamera = camera->GetTransform().Position() - t.Position();
    // With the camera almost on the icon there is no direction to face, so the old rotation stays.
    if (glm::length(toCamera) > 1e-4f) t.SetRotation(engine::LookRotation(toCamera));
}

// A missing level or station counts as current, so an enemy placed outside any level still shows
// its cone.
bool Enemy::IsOnCurrentStation() const {
    const GameManager* gm = GameManager::Instance();
    const LevelManager* lm = gm ? gm->GetLevelManager() : nullptr;
    const Level* level = lm ? lm->CurrentLevel().GetLevel<Level>() : nullptr;
    const LevelPreset* mine = GetLevelPreset();
    return !level || !mine || level->CurrentPresset() == mine;
}

void Enemy::LateUpdate() {
    const EnemyBase* body = GetEnemyBase();
    engine::SceneObject* icon = body ? body->Rank() : nullptr;
    if (!icon || !icon->ActiveSelf()) return;
    // The offset is in world space, so the icon stays over the head and does not swing round when
    // the enemy turns.
    icon->GetTransform().SetPosition(HeadPoint().Position() + _rankOffsetPosition);
}

void Enemy::FixedUpdate() {
    // Runs before the movement part, so an alert raised in this step has already cleared
    // _isMovement and the old move cannot complete.
    DetectVisibleTargets();
    if (!_isEnabledAi || !_isLive) return;
    engine::Transform& self = GetTransform();
    if (_isNearAlertButton) {
        if (AlertButton* button = GetAlertButton()) {
            if (auto look = YawToward(self.Position(), button->LookTarget().Position())) {
                // Each step covers a share of the angle that is left, so the turn slows as it
                // closes. At a rate of 5 and a step of 0.02 s the share would be 0.1; the cap at 1
                // keeps a long step from overshooting.
                const float t = std::min(1.0f, engine::Time::FixedDeltaTime() * kButtonTurnRate);
                self.SetRotation(glm::slerp(self.Rotation(), *look, t));
            }
        }
    }
    if (!_isMovement) return;
    UpdateDestination();
    const float distance = HorizontalDistance(self.Position(), FollowPosition());
    // A calm enemy completes its move on arrival. An alerted one instead counts as having reached
    // the button, and the flag set there keeps this from happening twice.
    if (!_isAlert) {
        if (distance < kToCompleteMovement) CompleteMovement();
    } else if (!_isNearAlertButton && distance < kAlertButtonReach) {
        ReachAlertButton();
    }
}

void Enemy::ReachAlertButton() {
    _isNearAlertButton = true;
    if (engine::NavMeshAgent* agent = Agent()) agent->SetUpdateRotation(false);
    CompleteMovement();
    if (LevelPreset* station = CurrentStationOf(*this)) {
        station->AddAlertEnemy(this);
        engine::Ref<LevelPreset> ref(station);
        // The listener holds a checked reference to the station, not a plain pointer, because the
        // station may be gone when the enemy dies.
        OnKilled.Add([ref](bool, Enemy* enemy) {
            if (LevelPreset* s = ref.Get()) s->RemoveAlertEnemy(enemy);
        });
    }
    _delayForPushinhAlertButton.Kill();
    // Game time: the wait stretches while the alarm slow motion holds.
    _delayForPushinhAlertButton = engine::Tweens::DelayedCall(_timeWaitForPressButton, [this] {
        if (_isLive) PushAlertButton();
    });
}

void Enemy::PushAlertButton() {
    if (!_isLive) return;
    if (!GetAnimator()) {
        // Only the push animation's event ends the level.
        engine::Log::Error(
            "Enemy '{}': no animator, so its push on the alarm button cannot end "
            "the level",
            GetSceneObject().Name());
        return;
    }
    // The level is not lost yet. FailLevel checks _isLive again, so a kill during the push
    // animation still saves it.
    SetAnimationTrigger(EnemyAnimationType::PushingButton);
}

void Enemy::FailLevel() {
    // A push cut short by a kill loses nothing.
    if (!_isLive) return;
    GameManager* manager = GameManager::Instance();
    // Only the first push counts: it moves the game out of gameplay, and later ones return here.
    if (!manager || manager->GetGameState() != GameState::Gameplay) return;
    // The belly-button enemy presses its own button: the camera zooms onto it.
    if (dynamic_cast<const EnemyWithButton*>(this)) {
        if (MainCharacter* character = manager->GetMainCharacter())
            character->ZoomOnPosition(
                GetTransform().Position() + glm::vec3(0, EnemyWithButton::kBellyZoomHeight, 0),
                1.0f, EnemyWithButton::kBellyZoomStrange);
        manager->SetGameStateIfChanged(GameState::Lose);
        return;
    }
    AlertButton* button = nullptr;
    // Without a station or a button the camera zooms onto the enemy itself, and the level is lost
    // all the same.
    if (LevelPreset* station = CurrentStationOf(*this)) button = station->GetAlertButton();
    const glm::vec3 target =
        (button ? button->GetTransform().Position() : GetTransform().Position()) +
        glm::vec3(0.0f, kFailZoomHeight, 0.0f);
    if (MainCharacter* character = manager->GetMainCharacter())
        character->ZoomOnPosition(target, 1.0f, kFailZoomStrange);
    if (button) button->StartAlert();
    manager->SetGameStateIfChanged(GameState::Lose);
}

void Enemy::DetectVisibleTargets() {
    FieldOfView* cone = GetFieldOfView();
    // A hidden cone sees nothing, which is how the bonus enemies stay blind to the player.
    if (!_isLive || !_isEnabledAi || !cone || !cone->GetSceneObject().ActiveInHierarchy()) return;
    // The list of the previous step: a cause is acted on one step after it came into view.
    const GameManager* manager = GameManager::Instance();
    if (manager && manager->GetGameState() == GameState::Gameplay && !_isAlert) {
        TargetDetectionHelper::DetectionHelp(
            *cone, [this](const glm::vec3& position, bool isSeeBody, bool isInst) {
                StartAlert(position, isSeeBody, isInst);
            });
    }
    // Still runs after the alert, so the list stays current although nothing acts on it any more.
    cone->FindVisibleTargets();
}

void Enemy::StartAlert(const glm::vec3& alertObjectPosition, bool isSeeBody, bool isInst) {
    if (!_isLive) return;
    _alertCalls.push_back({alertObjectPosition, isSeeBody, isInst});
    StopMovement();
    _isAlert = true;
    // Must come before the turn below: it kills _alertTurn and the tweens on the transform, and
    // would cancel a turn started earlier.
    ResetMovementModifiers();
    EnemyBase* body = GetEnemyBase();
    if (body) body->SetEmotion(EnemyEmotion::SeeBody);
    if (engine::NavMeshAgent* agent = Agent()) agent->SetSpeed(_runSpeed);
    if (body) {
        if (engine::ParticleSystem* alert = body->AlertParticle()) alert->Play();
    }
    if (FieldOfView* cone = GetFieldOfView())
        cone->SetColor(kFieldOfViewAlertColor, kFieldOfViewAlertColorTime);
    // An instant alert has the look and the speed but skips the turn, the animation and the
    // scream.
    if (isInst) return;
    // With the cause straight above or below there is no yaw to take, so the enemy keeps its
    // facing.
    if (auto face = YawToward(GetTransform().Position(), alertObjectPosition))
        _alertTurn = engine::Tweens::Rotate(GetTransform(), *face, kAlertTurnTime);
    SetAnimationTrigger(isSeeBody ? EnemyAnimationType::AlertSeesBody
                                  : EnemyAnimationType::AlertSeesEnemy);
    // The number is cast straight to the enum, so the range drawn has to match the values of
    // SoundStartAlert.
    const int scream = GetEngine().GetRandom().Range(0, 3);
    PlayEnemySound(static_cast<Core::SoundStartAlert>(scream));
}

}  // namespace fletch
