#pragma once
// The on-foot escape level: a row of stations. The character stands at one station at a
// time; killing the last enemy of a station sends it along the next station's path, and
// arriving anywhere with every enemy of the level dead wins.

#include "game/flow/level_base.h"
#include "game/flow/level_info.h"
#include "game/player/weapon_type.h"

#include <unordered_map>
#include <vector>

namespace fletch {

class Enemy;
class FinishCar;
class LevelPreset;
class SurveillanceCameraBase;

class Level : public LevelBase {
public:
    LevelType ClassLevelType() const override { return LevelType::Escape; }

    const std::vector<LevelPreset*>& LevelPresets() const { return _levelPresets; }
    // The station at the current index; null past the last.
    LevelPreset* CurrentPresset() const;
    int CurrentPressetIndex() const { return _currentPresetIndex; }
    // Every enemy of every station: the kills that win the level.
    const std::vector<Enemy*>& EnemiesOnLevel() const { return _enemiesOnLevel; }
    // The car at the end of the level, if it has one.
    FinishCar* GetFinishCar() const { return _finishCar; }
    const LevelInfo& GetLevelInfo() const { return _levelInfo; }
    LevelInfo& GetLevelInfo() { return _levelInfo; }
    // The weapon the level is played with (the character takes it up at the level's start).
    WeaponType GetWeaponType() const { return _weaponType; }
    void SetWeaponType(WeaponType type) { _weaponType = type; }
    // Whether the start routine has run (navigation mesh built, first station awake).
    bool IsNavMeshBuilt() const { return _isNavMeshBuilt; }

    // Completes the current station, moves on and wakes the new one; returns it (null
    // past the last).
    LevelPreset* NextPresset();
    // The enemy / camera whose body holds this transform, or null (projectile hits).
    Enemy* RagdollToEnemy(const engine::Transform* body) const;
    SurveillanceCameraBase* RigidbodyToSurveillanceCamera(const engine::Transform* body) const;
    // On a freshly generated copy: puts the first station to sleep and resumes at the index.
    void Revive(int pressetIndex);

    // The base Init; detaches the main character; draws the station of the guaranteed key
    // cage (never the last); initialises the stations; then, at the end of the frame, builds
    // the navigation mesh and wakes the current station.
    void Init() override;
    // The base LevelLose, then the current station's alarm light.
    void LevelLose() override;
    // Forwards to the current station.
    void KillAllEnemies(const glm::vec3& ammoHitPosition) override;

    // Authoring: set by the level's builder.
    void SetStations(std::vector<LevelPreset*> stations) { _levelPresets = std::move(stations); }
    void SetEnemiesOnLevel(std::vector<Enemy*> enemies) { _enemiesOnLevel = std::move(enemies); }
    void MapRagdoll(const engine::Transform* body, Enemy* enemy) { _ragdollToEnemy[body] = enemy; }
    void MapSurveillanceCamera(const engine::Transform* body, SurveillanceCameraBase* camera) {
        _rigdbodyToSurveillanceCamera[body] = camera;
    }
    void SetFinishCar(FinishCar* car) { _finishCar = car; }

private:
    engine::Routine StartLevelRoutine();

    LevelInfo _levelInfo;
    std::vector<LevelPreset*> _levelPresets;
    std::unordered_map<const engine::Transform*, Enemy*> _ragdollToEnemy;
    std::unordered_map<const engine::Transform*, SurveillanceCameraBase*>
        _rigdbodyToSurveillanceCamera;
    std::vector<Enemy*> _enemiesOnLevel;
    FinishCar* _finishCar = nullptr;
    WeaponType _weaponType = WeaponType::Bow;
    int _currentPresetIndex = 0;
    bool _isNavMeshBuilt = false;
};

}  // namespace fletch
