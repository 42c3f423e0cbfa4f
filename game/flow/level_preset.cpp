/*
 * Places a station's look point, collects its key cages, switches enemy and camera AI, and raises
 * the event that ends the station. SetParts supplies the scene pointers, which the station uses
 * but does not own, and Init must follow it because it reads the ground, platform and look point.
 * Init also fills the cage list that EnterToPresset later filters for markers. Marker and
 * kill-effect callbacks come from the level manager through LinksOf, and their steps are skipped
 * or defaulted when absent. The alert list and one flag decide when the global time scale is
 * eased.
 */
#include "game/flow/level_preset.h"

#include "core/prefs/prefs_container.h"
#include "game/enemies/alert_button.h"
#include "game/enemies/enemy.h"
#include "game/flow/level_base.h"
#include "game/flow/level_manager.h"
#include "game/flow/station_parts.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace fletch {
namespace {

// Walks from the station up to its level and on to the manager, giving null if either is absent.
// The result points into the manager, so callers fetch it afresh instead of storing it.
const LevelSceneLinks* LinksOf(const LevelPreset& preset) {
    const LevelBase* level = preset.GetComponentInParent<LevelBase>();
    const LevelManager* manager = level ? level->Manager() : nullptr;
    return manager ? &manager->SceneLinks() : nullptr;
}

}  // namespace

void LevelPreset::SetParts(Parts parts) {
    _movementTrafficType = parts.movementTrafficType;
    _pathToPresset = std::move(parts.pathToPresset);
    _hasAdditionalPath = parts.hasAdditionalPath;
    _ground = parts.ground;
    _upperPlatform = parts.upperPlatform;
    _lookPoint = parts.lookPoint;
    _alertButton = parts.alertButton;
    _enemies = std::move(parts.enemies);
    _surveillanceCameras = std::move(parts.surveillanceCameras);
}

std::vector<KeyCageBase*> LevelPreset::ActiveKeyCages() const {
    std::vector<KeyCageBase*> active;
    for (KeyCageBase* cage : _keyCages)
        if (cage->GetSceneObject().ActiveSelf()) active.push_back(cage);
    return active;
}

void LevelPreset::Init(const glm::vec3& offsetCameraLook, float offsetCameraLookBySide,
                       bool isGarantKeyCage) {
    if (_ground && _lookPoint) {
        // Without an upper platform, or with one at local x of 0 or more, the shift goes along the
        // station's right. With a sideways offset of 2 and a platform at x = -3, side is -1 and
        // the point moves 2 to the left.
        const float side =
            _upperPlatform && _upperPlatform->LocalPosition().x < 0.0f ? -1.0f : 1.0f;
        _lookPoint->SetPosition(_ground->Position() + offsetCameraLook +
                                GetTransform().Right() * (offsetCameraLookBySide * side));
    }
    // Copy: a cage's Init may re-parent or switch objects.
    const std::vector<engine::Transform*> children = GetTransform().Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* cage = (*it)->GetSceneObject().GetComponent<KeyCageBase>();
        if (!cage) continue;
        // A cage that refuses leaves the offer open for the next one; once a cage accepts, the
        // flag turns the offer off for the rest, and for later calls too.
        const bool offerGuarantee = isGarantKeyCage && !_isGaratKeyCageSetted;
        if (cage->Init(offerGuarantee)) {
            if (offerGuarantee) _isGaratKeyCageSetted = true;
            // Only cages whose Init returned true are listed. The list is appended to, not
            // cleared, so a repeated Init can list a cage twice.
            _keyCages.push_back(cage);
        }
    }
}

void LevelPreset::EnableAiOnPreset() {
    for (Enemy* enemy : _enemies) enemy->SetEnableAI(true);
    for (SurveillanceCameraBase* camera : _surveillanceCameras) camera->SetEnableAI(true);
}

void LevelPreset::DisableAiOnPreset() {
    for (Enemy* enemy : _enemies) enemy->SetEnableAI(false);
    for (SurveillanceCameraBase* camera : _surveillanceCameras) camera->SetEnableAI(false);
}

void LevelPreset::KillAllEnemies(const glm::vec3& ammoHitPosition) {
    const LevelSceneLinks* links = LinksOf(*this);
    const std::vector<Enemy*> enemies = _enemies;  // a kill may change the station's lists
    for (Enemy* enemy : enemies) {
        // Tested as the loop reaches each enemy, so one that died from an earlier kill in this
        // pass is skipped.
        if (!enemy->IsLive()) continue;
        const KillEffect effect =
            links && links->selectedKillEffect ? links->selectedKillEffect() : KillEffect::Default;
        const glm::vec3 head = enemy->HeadPoint().Position();
        const glm::vec3 toHead = head - ammoHitPosition;
        const float length = glm::length(toHead);
        // A hit right at the head has no direction; dividing by its near-zero length would give
        // NaN or huge values, so the effect gets a zero vector.
        const glm::vec3 direction = length <= 1e-5f ? glm::vec3(0.0f) : toHead / length;
        enemy->StartKillEffect(effect, head, direction, false);
        const glm::vec3 position = enemy->GetTransform().Position();
        enemy->Kill(position);
        // Uses the position read before Kill. The vector is not normalised, so an enemy 4 m from
        // the hit gets twice the vector length of one 2 m away.
        enemy->AddForce(position - ammoHitPosition);
    }
}

void LevelPreset::EnterToPresset() {
    if (PrefsContainer::IsTutorialLootKey) return;
    const LevelSceneLinks* links = LinksOf(*this);
    if (!links || !links->enableLootKeyTarget) return;
    for (KeyCageBase* cage : ActiveKeyCages()) {
        links->enableLootKeyTarget(cage->GetTransform(), glm::vec3(0, kLootKeyMarkerHeight, 0));
    }
}

void LevelPreset::CompletedPresset() {
    if (const LevelSceneLinks* links = LinksOf(*this); links && links->disableAllTargets) {
        links->disableAllTargets();
    }
    // Done before the event, so listeners already find the slow motion flag off.
    SetActiveAlertSlowmotion(false);
    OnPresetCompleted.Invoke();
}

void LevelPreset::AddAlertEnemy(Enemy* enemy) {
    // Duplicates are kept: an enemy added twice must be removed twice before the list can empty.
    _enemiesAlertSlowmotion.push_back(enemy);
    SetActiveAlertSlowmotion(true);
}

void LevelPreset::RemoveAlertEnemy(Enemy* enemy) {
    const auto it =
        std::find(_enemiesAlertSlowmotion.begin(), _enemiesAlertSlowmotion.end(), enemy);
    if (it != _enemiesAlertSlowmotion.end()) _enemiesAlertSlowmotion.erase(it);
    if (_enemiesAlertSlowmotion.empty()) SetActiveAlertSlowmotion(false);
}

void LevelPreset::SetActiveAlertSlowmotion(bool active) {
    // Further alerts while the state already holds must not restart the ease. The flag flips at
    // once, while the time scale follows over the tween.
    if (active == _isEnabledAlertSlowmotion) return;
    _isEnabledAlertSlowmotion = active;
    // The earlier ease may still be running; left alive, it would compete with the new one for the
    // same time scale.
    _alertSlowmotionTween.Kill();
    // On real time (the tweening facility runs time-scale tweens so), and not linked to the
    // station: the time scale must reach its value even if the level goes meanwhile.
    _alertSlowmotionTween = engine::Tweens::TimeScale(active ? kAlertSlowmotionTimeScale : 1.0f,
                                                      kAlertSlowmotionDuration)
                                .SetEase(engine::Ease::OutSine);
}

}  // namespace fletch
