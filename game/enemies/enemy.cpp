#include "game/enemies/enemy.h"

#include "game/enemies/field_of_view.h"
#include "game/enemies/target_detection_helper.h"
#include "game/flow/game_manager.h"
#include "game/flow/level.h"
#include "game/flow/level_preset.h"

#include <glm/geometric.hpp>

namespace fletch {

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
    if (FieldOfView* cone = GetFieldOfView()) cone->GetSceneObject().SetActive(false);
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
    _isAlert = true;
    if (FieldOfView* cone = GetFieldOfView())
        cone->SetColor(kFieldOfViewAlertColor, kFieldOfViewAlertColorTime);
}

}  // namespace fletch
