#pragma once
// The base of the player's weapons: turns held and released touches into a draw, a shot and a
// reload. While the finger is down the aim point follows it (AimController), a ray from the
// world camera finds the world point under it, kept in the aiming rig's frame; the hands draw
// (0.2 s); when the finger lifts the weapon fires as soon as the draw has finished, then the
// hands recover (0.1 s shot + 0.3 s back to idle) and the weapon reloads (_delayBetweenShoot).
// Touches count only while the game is in Gameplay.

#include "core/helpers/action.h"
#include "engine/core/engine.h"
#include "engine/tween/tween.h"
#include "game/enemies/enemy.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <functional>

namespace engine {
class SceneCamera;
class Transform;
}  // namespace engine

namespace fletch {

class AimController;
class Pool;
class TouchData;

// The hands' blend-tree states a weapon asks for.
enum class WeaponHandsState { Idle = 0, PrepareShoot = 1, Shoot = 2, Cool = 3 };

class CharacterWeapon : public engine::Behaviour {
public:
    static constexpr float kDrawDuration = 0.2f;        // s, hands to PrepareShoot
    static constexpr float kShootDuration = 0.1f;       // s, hands to Shoot
    static constexpr float kBackToIdleDuration = 0.3f;  // s, hands back to Idle

    float _delayBetweenShoot = 0.5f;             // s, reload after a shot, >= 0
    bool _isUseAiming = false;                   // turn _spine towards the aim point
    glm::vec3 _spineRotationOffset{0.0f};        // degrees (Euler), always applied to the spine
    glm::vec3 _spineAimingRotationOffset{0.0f};  // degrees (Euler), extra while aiming
    float _strangeAiming = 1.0f;                 // 0 looks straight ahead, 1 at the aim point; 0..1

    // Wiring, before Init. The projectile template's root must carry an Ammo (or a kind).
    void SetAmmoTemplate(engine::Template ammoTemplate) { _ammoTemplate = std::move(ammoTemplate); }
    // The aiming rig: the aim point is kept in its frame and arrows fly in it.
    void SetParent(engine::Transform* parent) { _parent = parent; }
    void SetSpine(engine::Transform* spine) { _spine = spine; }
    void SetAimController(AimController* aim) { _aim = aim; }
    // Plays a hands state over `duration` s and calls `onComplete` at its end. Unset: the
    // weapon only keeps the timing (real time when the time scale is below 1).
    using HandsDriver = std::function<void(WeaponHandsState state, float duration,
                                           std::function<void()> onComplete)>;
    void SetHandsDriver(HandsDriver driver) { _hands = std::move(driver); }
    // Whether the last-kill camera is playing (touches are ignored then). Unset: never.
    void SetLastKillAnimationQuery(std::function<bool()> query) { _isLastKill = std::move(query); }
    // Whether touches count. Unset: the game manager is in Gameplay.
    void SetGameplayQuery(std::function<bool()> query) { _isGameplay = std::move(query); }

    // Once, by the main character: finds the main camera, listens to the input service,
    // makes the projectile pool "<object name>_Pool", records the straight-ahead point.
    virtual void Init();
    virtual void UpdateVisual() {}
    // Back to ready; returns every projectile; on the super-shot tutorial level normal shots
    // stay off (only the super shot fires there).
    virtual void ResetWeapon();
    // The super shot, weapon side: charges (StrartSuperShootCharge), draws for 1.5 s of
    // game time, then fires as a shot would and calls `onShoot` (the launch).
    void SuperShoot(std::function<void()> onShoot);
    bool IsSuperShoot() const { return _isSuperShoot; }
    static constexpr float kSuperShootChargeTime = 1.5f;    // game s from press to launch
    static constexpr float kSuperShootDrawTime = 0.5f;      // s, hands to PrepareShoot
    static constexpr float kSuperShootAimDistance = 10.0f;  // units ahead of the camera
    // Aim point back to straight ahead (the character starts moving).
    void ResetRotation();

    // A touch began on the aiming surface (also the tap that starts a level).
    void OnPointerDown() { _isPointerDown = true; }
    void OnTouchHold(const TouchData& touchData);
    void OnTouchReleased(const TouchData& touchData);
    // The held frame with explicit values (pixels): the finger's drag since last frame and
    // its position now.
    void Hold(glm::vec2 dragDelta, glm::vec2 pointer);
    void Release();

    // The world point under a screen point (pixels from the top-left): the nearest collider
    // on the camera's ray, else the ground plane (car levels: a plane 100 m ahead facing the
    // camera), else the world origin.
    glm::vec3 GetShootPoint(glm::vec2 screenPosition) const;

    Pool* GetPool() const { return _poolAmmo; }
    glm::vec3 LocalFollowPoint() const { return _localFollowPoint; }
    glm::vec3 StartLocalFollowPoint() const { return _startLocalFollowPoint; }
    // The aim point in the world (the rig's transform of the local follow point).
    glm::vec3 FollowPoint() const;
    bool IsAiming() const { return _isAiming; }
    bool IsAimed() const { return _isAimed; }
    bool IsShooting() const { return _isShooting; }
    bool IsReloaded() const { return _isReloaded; }
    bool IsCanShoot() const { return _isCanShoot; }
    bool IsSetedIdlePose() const { return _isSetedIdlePose; }
    // Raised by every shot, after the projectile has left.
    Action<> OnShoot;

protected:
    void Update() override;
    void OnDestroy() override;

    virtual void PrepareShoot();
    // The kill effect a super shot of this weapon carries (the bow's skin).
    virtual KillEffect WeaponKillEffect() const { return KillEffect::Default; }
    virtual void StrartSuperShootCharge(KillEffect) {}
    virtual void ShootAnimation() {}
    // The common part of a shot; every kind calls it first.
    virtual void Shoot();
    virtual void Reload();
    bool IsCarLevel() const;
    engine::Transform& Parent() const;

    engine::Template _ammoTemplate;
    engine::Transform* _parent = nullptr;
    engine::Transform* _spine = nullptr;
    AimController* _aim = nullptr;
    Pool* _poolAmmo = nullptr;
    glm::vec3 _localFollowPoint{0.0f, 0.0f, 1.0f};
    glm::vec3 _startLocalFollowPoint{0.0f, 0.0f, 1.0f};
    bool _isPointerDown = false;
    bool _isReloaded = true;
    bool _isAiming = false;
    bool _isAimed = false;
    bool _isShooting = false;
    bool _isSetedIdlePose = true;
    bool _isCanShoot = true;
    bool _isSuperShoot = false;

private:
    void PlayHands(WeaponHandsState state, float duration, std::function<void()> onComplete);
    bool IsGameplay() const;
    bool IsLastKillAnimation() const { return _isLastKill && _isLastKill(); }
    void TurnSpine();
    // Hands back to idle after a shot and the reload scheduled.
    void Recover();

    HandsDriver _hands;
    std::function<bool()> _isLastKill;
    std::function<bool()> _isGameplay;
    engine::Tween _waitReloadTween;
    engine::Tween _handsTween;
    engine::Tween _superShootTween;
    bool _subscribed = false;
};

}  // namespace fletch
