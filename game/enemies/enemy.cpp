#include "game/enemies/enemy.h"

#include "game/enemies/alert_button.h"
#include "game/enemies/field_of_view.h"
#include "game/enemies/target_detection_helper.h"
#include "game/flow/game_manager.h"
#include "game/flow/level.h"
#include "game/flow/level_preset.h"
#include "game/flow/targets_manager.h"
#include "game/player/main_character.h"

#include "core/helpers/enum_extensions.h"
#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/world/navigation.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace fletch {

namespace {

float HorizontalDistance(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

// The rotation whose yaw faces from `from` toward `to`, pitch and roll 0; nullopt when the
// two are on one vertical line.
std::optional<glm::quat> YawToward(const glm::vec3& from, const glm::vec3& to) {
    const glm::vec2 d(to.x - from.x, to.z - from.z);
    if (glm::length(d) <= 1e-5f) return std::nullopt;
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

void Enemy::SetTimeWaitForPressButton(float seconds) {
    if (!(seconds >= 0.0f)) {
        engine::Log::Error("Enemy '{}': _timeWaitForPressButton must be >= 0, got {}; kept {}",
                           GetSceneObject().Name(), seconds, _timeWaitForPressButton);
        return;
    }
    _timeWaitForPressButton = seconds;
}

void Enemy::SetSpeeds(float walkSpeed, float runSpeed) {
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
    if (engine::Animator* animator = GetAnimator())
        animator->SetTrigger(EnumExtensions::Name(trigger));
}

void Enemy::OnEnable() {
    Init();
}

void Enemy::OnDestroy() {
    _alertSequence.Kill();
    _delayForPushinhAlertButton.Kill();
    _alertTurn.Kill();
}

void Enemy::Init() {
    if (_isInited) return;
    _isInited = true;
    if (!_agent) _agent = GetComponent<engine::NavMeshAgent>();
    if (engine::NavMeshAgent* agent = Agent()) {
        // The agent turns the enemy only while it walks (alert turns and the button are ours).
        agent->SetUpdateRotation(false);
        agent->SetSpeed(_walkSpeed);
    }
}

AlertButton* Enemy::GetAlertButton() const {
    const LevelPreset* station = GetLevelPreset();
    return station ? station->GetAlertButton() : nullptr;
}

glm::vec3 Enemy::FollowPosition() const {
    if (const engine::SceneObject* follow = _followObject.Get())
        return follow->GetTransform().Position();
    if (_followPoint) return *_followPoint;
    return GetTransform().Position();
}

Enemy& Enemy::MoveTo(const glm::vec3& point, bool isRun) {
    if (!_isLive) return *this;
    _followObject = nullptr;
    _followPoint = point;
    StartedMovement(isRun);
    return *this;
}

Enemy& Enemy::MoveTo(engine::Transform& follow, bool isRun) {
    if (!_isLive) return *this;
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
    ResetMovementModifiers();
    _isMovement = true;
    if (engine::NavMeshAgent* agent = Agent()) {
        agent->SetUpdateRotation(true);
        agent->SetIsStopped(false);
    }
    SetAnimationTrigger(isRun ? EnemyAnimationType::Run : EnemyAnimationType::Walk);
    UpdateDestination();
}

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
    _isMovement = false;
    if (engine::NavMeshAgent* agent = Agent()) {
        if (agent->IsOnNavMesh()) agent->ResetPath();
    }
    std::vector<MovementCallback> callbacks = std::move(_onCompleteMovement);
    _onCompleteMovement.clear();
    for (MovementCallback& callback : callbacks) callback(*this);
    SetAnimationTrigger(EnemyAnimationType::Idle);
}

void Enemy::ResetMovementModifiers() {
    _onCompleteMovement.clear();
    _alertTurn.Kill();
}

void Enemy::UpdateDestination() {
    engine::NavMeshAgent* agent = Agent();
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
                const glm::vec3& hitPosition, const glm::vec3& ammoDiraction) {
    // Enemies of stations the character has not reached (or has left) are out of play.
    if (const Level* level = GetComponentInParent<Level>()) {
        const LevelPreset* own = GetLevelPreset();
        if (own && level->CurrentPresset() != own) return;
    }
    if (_isLive) {
        StartKillEffect(killEffect, hitPosition, ammoDiraction, true);
        Kill(hitPosition);
    }
    AddForce(ammoDiraction);
}

void Enemy::Kill(bool isKilledByPlayer) {
    if (!_isLive) return;
    _isLive = false;
    if (engine::NavMeshAgent* agent = Agent()) {
        if (agent->IsOnNavMesh()) agent->ResetPath();
        agent->SetEnabled(false);
    }
    StopMovement();
    ResetMovementModifiers();
    if (FieldOfView* cone = GetFieldOfView()) cone->GetSceneObject().SetActive(false);
    // A dead enemy never runs on or presses.
    _alertSequence.Kill();
    _delayForPushinhAlertButton.Kill();
    if (GameManager* gm = GameManager::Instance();
        gm && gm->GetGameState() == GameState::Gameplay && gm->GetMainCharacter())
        gm->GetMainCharacter()->KilledEnemy(this);
    OnKilled.Invoke(isKilledByPlayer, this);
}

void Enemy::Kill(const glm::vec3& hitPosition) {
    if (!_isLive) return;
    _killPosition = hitPosition;
    Kill(true);
}

void Enemy::StartKillEffect(KillEffect killEffect, const glm::vec3& hitPosition,
                            const glm::vec3& ammoDiraction, bool isPlaySound) {
    _killEffectCalls.push_back({killEffect, hitPosition, ammoDiraction, isPlaySound});
}

void Enemy::AddForce(const glm::vec3& diraction) {
    const float length = glm::length(diraction);
    _forces.push_back(length <= 1e-5f ? glm::vec3(0.0f) : diraction / length);
}

FieldOfView* Enemy::GetFieldOfView() const {
    return _fieldOfView.Get();
}

void Enemy::SetFieldOfView(FieldOfView* fieldOfView) {
    _fieldOfView = fieldOfView;
}

void Enemy::Update() {
    if (!_isEnabledAi) return;
    if (FieldOfView* cone = GetFieldOfView()) cone->DrawFieldOfView();
}

void Enemy::FixedUpdate() {
    DetectVisibleTargets();
    if (!_isEnabledAi || !_isLive) return;
    engine::Transform& self = GetTransform();
    if (_isNearAlertButton) {
        if (AlertButton* button = GetAlertButton()) {
            if (auto look = YawToward(self.Position(), button->LookTarget().Position())) {
                const float t = std::min(1.0f, engine::Time::FixedDeltaTime() * kButtonTurnRate);
                self.SetRotation(glm::slerp(self.Rotation(), *look, t));
            }
        }
    }
    if (!_isMovement) return;
    UpdateDestination();
    const float distance = HorizontalDistance(self.Position(), FollowPosition());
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
    SetAnimationTrigger(EnemyAnimationType::PushingButton);
    // The pushing animation has no event to end the level on yet, so the press ends it.
    FailLevel();
}

void Enemy::FailLevel() {
    GameManager* manager = GameManager::Instance();
    if (!manager || manager->GetGameState() != GameState::Gameplay) return;
    if (LevelPreset* station = CurrentStationOf(*this)) {
        if (AlertButton* button = station->GetAlertButton()) button->StartAlert();
    }
    manager->SetGameStateIfChanged(GameState::Lose);
}

void Enemy::DetectVisibleTargets() {
    FieldOfView* cone = GetFieldOfView();
    if (!_isLive || !_isEnabledAi || !cone || !cone->GetSceneObject().ActiveInHierarchy()) return;
    // The list of the previous step: a cause is acted on one step after it came into view.
    const GameManager* manager = GameManager::Instance();
    if (manager && manager->GetGameState() == GameState::Gameplay && !_isAlert) {
        const std::vector<engine::Transform*>& seen = cone->VisibleTargets();
        if (!seen.empty()) {
            TargetDetectionHelper::DetectionHelp(
                seen, [this](const glm::vec3& position, bool isSeeBody, bool isInst) {
                    StartAlert(position, isSeeBody, isInst);
                });
        }
    }
    cone->FindVisibleTargets();
}

void Enemy::StartAlert(const glm::vec3& alertObjectPosition, bool isSeeBody, bool isInst) {
    if (!_isLive) return;
    _alertCalls.push_back({alertObjectPosition, isSeeBody, isInst});
    StopMovement();
    _isAlert = true;
    ResetMovementModifiers();
    if (engine::NavMeshAgent* agent = Agent()) agent->SetSpeed(_runSpeed);
    if (FieldOfView* cone = GetFieldOfView())
        cone->SetColor(kFieldOfViewAlertColor, kFieldOfViewAlertColorTime);
    if (isInst) return;
    if (auto face = YawToward(GetTransform().Position(), alertObjectPosition))
        _alertTurn = engine::Tweens::Rotate(GetTransform(), *face, kAlertTurnTime);
    SetAnimationTrigger(isSeeBody ? EnemyAnimationType::AlertSeesBody
                                  : EnemyAnimationType::AlertSeesEnemy);
}

}  // namespace fletch
