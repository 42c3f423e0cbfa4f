/*
 * Judges the targets a cone of view sees and passes the first cause for alarm to the watcher's
 * callback. Every overload ends in Qualifies, which picks the rule by the target's tag and asks
 * the level which camera or enemy a body belongs to. The span overload walks the targets itself,
 * while the cone overload hands the same test to the cone as a filter. Nothing is kept between
 * calls.
 */
#include "game/enemies/target_detection_helper.h"

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "game/enemies/enemy.h"
#include "game/enemies/field_of_view.h"
#include "game/flow/game_manager.h"
#include "game/flow/level.h"
#include "game/flow/level_manager.h"
#include "game/flow/station_parts.h"

namespace fletch {
namespace {

// Whether a seen target is a cause for alarm; fills the reaction's arguments when it is.
bool Qualifies(const engine::Transform& target, const Level* level, bool& isSeeBody) {
    const engine::SceneObject& object = target.GetSceneObject();
    if (object.CompareTag(kSurveillanceCameraTag)) {
        if (!level) return false;
        const auto* camera =
            dynamic_cast<const CameraWorkState*>(level->RigidbodyToSurveillanceCamera(&target));
        if (!camera || camera->IsWorking()) return false;
        isSeeBody = true;
        return true;
    }
    if (object.CompareTag(kEnemyRagdollTag)) {
        if (!level) return false;
        const Enemy* enemy = level->RagdollToEnemy(&target);
        if (!enemy || (enemy->IsLive() && !enemy->IsAlert())) return false;
        // A live enemy gets here only when alerted and gives false; a dead one gives true, alerted
        // or not.
        isSeeBody = !enemy->IsLive();
        return true;
    }
    if (object.CompareTag(kAlertObjectTag)) {
        isSeeBody = true;
        return true;
    }
    return false;
}

}  // namespace

const Level* TargetDetectionHelper::CurrentEscapeLevel() {
    const GameManager* manager = GameManager::Instance();
    if (!manager || !manager->GetLevelManager()) return nullptr;
    return manager->GetLevelManager()->CurrentLevel().GetLevel<Level>();
}

void TargetDetectionHelper::DetectionHelp(std::span<engine::Transform* const> targets,
                                          const OnDetected& onDetected) {
    // An empty list returns before the game manager is asked for its level.
    if (targets.empty()) return;
    DetectionHelp(targets, CurrentEscapeLevel(), onDetected);
}

void TargetDetectionHelper::DetectionHelp(const FieldOfView& cone, const OnDetected& onDetected) {
    if (!onDetected) return;
    const Level* level = CurrentEscapeLevel();
    bool isSeeBody = false;
    // The flag is shared by the candidates the cone tries. That works because each accepting path
    // in Qualifies sets it, so a value left by an earlier candidate is overwritten.
    const engine::Transform* target = cone.FirstVisibleTarget(
        [level, &isSeeBody](const engine::Transform& t) { return Qualifies(t, level, isSeeBody); });
    if (target) onDetected(target->Position(), isSeeBody, false);
}

void TargetDetectionHelper::DetectionHelp(std::span<engine::Transform* const> targets,
                                          const Level* level, const OnDetected& onDetected) {
    if (!onDetected) return;
    for (const engine::Transform* target : targets) {
        if (!target) continue;
        bool isSeeBody = false;
        if (!Qualifies(*target, level, isSeeBody)) continue;
        onDetected(target->Position(), isSeeBody, false);
        return;
    }
}

}  // namespace fletch
