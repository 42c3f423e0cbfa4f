#pragma once
// A station of an escape level: where the character stands, with the enemies, cameras and
// caged keys that come alive when the character gets there.
//
// Life of a station: waiting (AI off), current (AI on from the level's start routine or
// from Level::NextPresset), completed (markers removed, alarm slow motion off,
// OnPresetCompleted raised).

#include "core/helpers/action.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"
#include "game/flow/level_types.h"

#include <glm/vec3.hpp>

#include <vector>

namespace fletch {

class AlertButton;
class Enemy;
class KeyCageBase;
class SurveillanceCameraBase;

class LevelPreset : public engine::Behaviour {
public:
    // Time scale while an enemy stands at the alarm button, and the ease to it (real time).
    static constexpr float kAlertSlowmotionTimeScale = 0.5f;
    static constexpr float kAlertSlowmotionDuration = 0.1f;  // real seconds
    // Loot-key markers sit this far above their cage (metres, world up).
    static constexpr float kLootKeyMarkerHeight = 0.5f;

    MovementTrafficType GetMovementTrafficType() const { return _movementTrafficType; }
    // Where the character looks while at the station.
    engine::Transform* LookPressetPoint() const { return _lookPoint; }
    engine::Transform* Ground() const { return _ground; }
    engine::Transform* UpperPlatform() const { return _upperPlatform; }
    AlertButton* GetAlertButton() const { return _alertButton; }
    // World points of the way from the previous station to this one.
    const std::vector<glm::vec3>& PathToPresset() const { return _pathToPresset; }
    const std::vector<Enemy*>& Enemies() const { return _enemies; }
    const std::vector<SurveillanceCameraBase*>& SurveillanceCameras() const {
        return _surveillanceCameras;
    }
    // The cages in play whose objects are active, as a new list.
    std::vector<KeyCageBase*> ActiveKeyCages() const;
    // Whether the way here starts with a jump.
    bool HasAdditionalPath() const { return _hasAdditionalPath; }
    bool IsGaratKeyCageSetted() const { return _isGaratKeyCageSetted; }
    bool IsEnabledAlertSlowmotion() const { return _isEnabledAlertSlowmotion; }
    const std::vector<Enemy*>& EnemiesAlertSlowmotion() const { return _enemiesAlertSlowmotion; }

    // Places the look point (ground + offset, shifted sideways toward the upper platform's
    // side) and offers the key cages among the direct children, last child first, their
    // Init; the first cage to accept the guarantee gets it.
    void Init(const glm::vec3& offsetCameraLook, float offsetCameraLookBySide,
              bool isGarantKeyCage);
    // SetEnableAI on every enemy, then every camera, in order.
    void EnableAiOnPreset();
    void DisableAiOnPreset();
    // Kills every living enemy of the station with the selected bow's effect, as seen from
    // the hit point (super shot, debug command).
    void KillAllEnemies(const glm::vec3& ammoHitPosition);
    // On entering play here: a loot-key marker over each active cage, until the first key
    // has been picked up.
    void EnterToPresset();
    // On leaving: markers removed, alarm slow motion off, OnPresetCompleted raised.
    void CompletedPresset();
    // Enemies standing at the alarm button; slow motion holds while any is listed.
    void AddAlertEnemy(Enemy* enemy);
    void RemoveAlertEnemy(Enemy* enemy);
    // Eases the time scale to 0.5 (on) or 1 (off) over 0.1 real seconds, out-sine.
    void SetActiveAlertSlowmotion(bool active);

    // (radio frequency, where to, sender): radio alarm among the station's enemies.
    Action<int, glm::vec3, Enemy*> OnRadioWave;
    Action<> OnPresetCompleted;

    // Authoring: set by the level's builder.
    struct Parts {
        MovementTrafficType movementTrafficType = MovementTrafficType::Walk;
        std::vector<glm::vec3> pathToPresset;
        bool hasAdditionalPath = true;
        engine::Transform* ground = nullptr;
        engine::Transform* upperPlatform = nullptr;
        engine::Transform* lookPoint = nullptr;
        AlertButton* alertButton = nullptr;
        std::vector<Enemy*> enemies;
        std::vector<SurveillanceCameraBase*> surveillanceCameras;
    };
    void SetParts(Parts parts);

private:
    MovementTrafficType _movementTrafficType = MovementTrafficType::Walk;
    AlertButton* _alertButton = nullptr;
    engine::Transform* _ground = nullptr;
    engine::Transform* _upperPlatform = nullptr;
    engine::Transform* _lookPoint = nullptr;
    std::vector<glm::vec3> _pathToPresset;
    std::vector<Enemy*> _enemies;
    std::vector<SurveillanceCameraBase*> _surveillanceCameras;
    bool _hasAdditionalPath = true;
    bool _isGaratKeyCageSetted = false;
    std::vector<Enemy*> _enemiesAlertSlowmotion;
    bool _isEnabledAlertSlowmotion = false;
    std::vector<KeyCageBase*> _keyCages;
    engine::Tween _alertSlowmotionTween;
};

}  // namespace fletch
