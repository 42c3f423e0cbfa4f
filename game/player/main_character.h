#pragma once
// The first-person character: a body that carries the world camera, the hands camera, the
// hands, the weapon in them and the aim. It counts kills per level and per station, ends a
// station with a zoom (or, during a super shot, a plain slow motion) on the last kill, jumps
// and runs along the path to the next station turning to face where it goes, and on arrival
// hands back to the game: Gameplay at the next station, Win when the level is clear.
//
// A level names its weapon (Level::GetWeaponType); ResetCharacter takes it up through the
// weapon selectors, so a knife level plays with the knife.

#include "core/helpers/action.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"
#include "game/player/weapon_type.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <functional>
#include <vector>

namespace engine {
class SceneCamera;
enum class HeldItem;
}  // namespace engine

namespace fletch {

class AimController;
class CharacterWeapon;
class Enemy;
class Hands;
class Level;
enum class HandsAnimationType : int32_t;
class SuperShoot;

// One weapon the character can hold: the weapon, the hands that hold it and what the hands
// rig shows in them.
struct CharacterWeaponSelector {
    fletch::WeaponType WeaponType = fletch::WeaponType::Bow;
    fletch::CharacterWeapon* CharacterWeapon = nullptr;
    fletch::Hands* Hands = nullptr;
    engine::HeldItem HeldItem{};
};

class MainCharacter : public engine::Behaviour {
public:
    static constexpr float kMoveSpeed = 12.0f;          // units per game second along a path
    static constexpr float kJumpHeight = 15.0f;         // units above the line of the jump
    static constexpr float kJumpDuration = 1.0f;        // game s
    static constexpr float kJumpLandingAt = 0.9f;       // game s into the jump: hands land
    static constexpr float kLastKillTimeScale = 0.15f;  // time scale of the last-kill camera
    static constexpr float kZoomAboveEnemy = 1.5f;      // units above the enemy it looks at
    static constexpr float kZoomFieldOfView = 25.0f;    // degrees at the height of the zoom
    static constexpr float kTurnSmoothFrames = 15.0f;   // smoothing time in frames of turning
    static constexpr float kClimbTilt = 0.075f;         // look up per unit climbed per frame

    float _eyeHeight = 1.6f;  // units, the world camera above the character's feet

    // Wiring, before Init.
    void SetParts(engine::SceneCamera* camera, SuperShoot* superShoot,
                  CharacterWeapon* weapon = nullptr) {
        _camera = camera;
        _superShoot = superShoot;
        _characterWeapon = weapon;
    }
    void SetHandCamera(engine::SceneCamera* camera) { _handCamera = camera; }
    void SetHands(Hands* hands) { _hands = hands; }
    void SetAimController(AimController* aim) { _aimController = aim; }
    void AddWeaponSelector(const CharacterWeaponSelector& selector) {
        characterWeaponSelectors.push_back(selector);
    }

    // Once: every selectable weapon initialised (the hands drive their hands), the hands in
    // Idle, the skins.
    void Init();
    void UpdateSkins();
    // Back to the start of the current level with its weapon in the hands.
    void ResetCharacter();
    // The move to the station just made current: `path` in world points; with
    // `hasAdditionalPath` the character first jumps onto path[0].
    void MoveToNextPreset(const std::vector<glm::vec3>& path, bool hasAdditionalPath);
    void ReviveEscape(int killedEnemiesOnLevel, int xp, float superShootPercent);
    void ReviveChase(int killedEnemiesOnLevel, int xp, float superShootPercent);
    void CollectXp(int count);
    void IncreaseXpMultiplier(float value);
    // A kill, told by the enemy while the game is in Gameplay.
    void KilledEnemy(Enemy* enemy);
    // Looks at `position` and zooms in with slow motion to toTimeScale, on real time:
    // 0-0.5 s turn and zoom, 0.5-0.85 slow down, 1.15-1.65 back out, 1.65-2.0 speed up,
    // then onComplete. `strange` is not used.
    void ZoomOnPosition(const glm::vec3& position, float toTimeScale, float strange,
                        std::function<void()> onComplete = {});
    // Slow motion without a zoom, on real time: 0.35 s down, 0.8 s held, 0.35 s up.
    void SlowMotion(float toTimeScale, std::function<void()> onComplete = {});
    // Shakes both cameras' positions, fading out.
    void ShakeCamera(float duration, float strange, int vibrato, float randomness);
    // Takes up the first selector's weapon of that kind; nothing when there is none.
    void SelectWeapon(WeaponType weaponType);
    // The weapon's aim back to straight ahead.
    void ResetAim();

    // From the last kill of a station until its camera move ends; the weapon refuses to aim.
    bool IsLastKillAnimation() const { return _isLastKillAnimation; }
    int KilledEnemiesOnLevel() const { return _killedEnemiesOnLevel; }
    int KilledEnemiesOnPresset() const { return _killedEnemiesOnPresset; }
    int XpForLevel() const { return _xpForLevel; }
    float XpMultiplier() const { return _xpMultiplier; }
    bool IsMovement() const { return _isMovement; }
    float StartFieldOfView() const { return _startFieldOfView; }
    engine::SceneCamera* Camera() const { return _camera; }
    engine::SceneCamera* HandCamera() const { return _handCamera; }
    SuperShoot* GetSuperShoot() const { return _superShoot; }
    CharacterWeapon* Weapon() const { return _characterWeapon; }
    Hands* GetHands() const { return _hands; }
    AimController* GetAimController() const { return _aimController; }
    // Raised 0.3 game seconds before the end of the move to the finish (every enemy of the
    // level dead), when a finish car should open its door.
    Action<> OnFinishCarOpen;
    static constexpr float kFinishCarLead = 0.3f;  // game s before arrival

    // The kind of the weapon in the hands (Bow before any selection).
    WeaponType SelectedWeaponType() const { return _selectedWeaponType; }
    const std::vector<CharacterWeaponSelector>& CharacterWeaponSelectors() const {
        return characterWeaponSelectors;
    }

protected:
    void OnDestroy() override;

private:
    void CompleteMovementToPresset();
    void RotationByPathMovement();
    void LookAtStation(float duration);
    void HandsState(HandsAnimationType state, float duration,
                    std::function<void()> onComplete = {});

    engine::SceneCamera* _camera = nullptr;
    engine::SceneCamera* _handCamera = nullptr;
    CharacterWeapon* _characterWeapon = nullptr;
    Hands* _hands = nullptr;
    AimController* _aimController = nullptr;
    std::vector<CharacterWeaponSelector> characterWeaponSelectors;
    SuperShoot* _superShoot = nullptr;
    glm::vec3 _lastPosition{0.0f};
    glm::vec3 _rotationVelocity{0.0f};
    float _startFieldOfView = 60.0f;
    int _killedEnemiesOnLevel = 0;
    int _killedEnemiesOnPresset = 0;
    int _xpForLevel = 0;
    float _xpMultiplier = 1.0f;
    bool _isMovement = false;
    bool _isLastKillAnimation = false;
    bool _isInitialised = false;
    WeaponType _selectedWeaponType = WeaponType::Bow;
    engine::Tween _waitMovementToNextPresset;
    engine::Tween _finishCarTween;
    engine::Sequence _slowMotion;
    engine::Sequence _movementSequence;
    engine::Tween _handCameraShake;
    engine::Tween _cameraShake;
};

}  // namespace fletch
