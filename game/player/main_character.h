#pragma once
// The first-person character. This version carries what the flow of play needs: the kill
// counters of the level and the station, the experience of the level, the walk along a
// station's path and the state changes at the last kill and on arrival. The hands, the
// weapons, the zoom and the ladder, fan and zipline rides come with the player's own code.

#include "core/helpers/action.h"
#include "engine/core/object.h"

#include <glm/vec3.hpp>

#include <functional>
#include <vector>

namespace engine {
class SceneCamera;
}

namespace fletch {

class CharacterWeapon;
class Enemy;
class Level;
class SuperShoot;

class MainCharacter : public engine::Behaviour {
public:
    float _moveSpeed = 6.0f;      // metres per game second along a station's path
    float _eyeHeight = 1.6f;      // metres above the character's feet
    float _lastKillDelay = 0.5f;  // game seconds from a station's last kill to the move

    void Init();
    // Back to the start of the current level: at its start point, counters at zero, and
    // listening to the deaths of the level's enemies.
    void ResetCharacter();
    // Walks the path to the next station; arrival enters Gameplay or Win.
    void MoveToNextPreset(const std::vector<glm::vec3>& path, bool hasAdditionalPath);
    void ReviveEscape(int killedEnemiesOnLevel, int xp, float superShootPercent);
    void ReviveChase(int killedEnemiesOnLevel, int xp, float superShootPercent);
    void CollectXp(int count);
    // A kill, told by the enemy while the game is in Gameplay: counts it and, at the last
    // enemy of the station, plays the last-kill camera and then moves on.
    void KilledEnemy(Enemy* enemy);
    // Turns the camera onto a point with slow motion to toTimeScale; onComplete at the end.
    // `strange` is not used.
    void ZoomOnPosition(const glm::vec3& position, float toTimeScale, float strange,
                        std::function<void()> onComplete = {});
    // From the last kill of a station until its camera move ends; the weapon refuses to aim.
    bool IsLastKillAnimation() const { return _isLastKillAnimation; }
    // The weapon's aim back to straight ahead.
    void ResetAim();

    int KilledEnemiesOnLevel() const { return _killedEnemiesOnLevel; }
    int KilledEnemiesOnPresset() const { return _killedEnemiesOnPresset; }
    int XpForLevel() const { return _xpForLevel; }
    bool IsMovement() const { return _isMovement; }
    engine::SceneCamera* Camera() const { return _camera; }
    SuperShoot* GetSuperShoot() const { return _superShoot; }
    void SetParts(engine::SceneCamera* camera, SuperShoot* superShoot,
                  CharacterWeapon* weapon = nullptr) {
        _camera = camera;
        _superShoot = superShoot;
        _weapon = weapon;
    }
    CharacterWeapon* Weapon() const { return _weapon; }

protected:
    void OnDestroy() override;

private:
    void LookAtStation();
    engine::Routine WalkPath(std::vector<glm::vec3> path);
    engine::Routine AfterLastKill();

    int _killedEnemiesOnLevel = 0;
    int _killedEnemiesOnPresset = 0;
    int _xpForLevel = 0;
    bool _isMovement = false;
    bool _isLastKillAnimation = false;
    engine::SceneCamera* _camera = nullptr;
    SuperShoot* _superShoot = nullptr;
    CharacterWeapon* _weapon = nullptr;
    engine::RoutineHandle _move;
};

}  // namespace fletch
