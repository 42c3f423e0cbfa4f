/*
 * Turns touches into flags and lets Update fire when the flags agree. Hold moves the aim point and
 * starts the draw, Release marks a shot as wanted, and the end of the draw allows it. Recover then
 * runs two timelines side by side, the hands' return to idle and the reload; after a normal shot,
 * whichever ends last sets _isCanShoot again. The aim point is stored in the parent's local frame,
 * so it travels with a moving rig. The super shot shuts touches out and launches from its own
 * timer.
 */
#include "game/player/character_weapon.h"

#include "core/input/input_controller.h"
#include "core/pools/pool.h"
#include "core/prefs/prefs_container.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/scene/scene_camera.h"
#include "engine/world/physics_system.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/flow/tutorial_controller.h"
#include "game/player/aim_controller.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>

namespace fletch {
namespace {

// The plane through `point` with `normal`: where the ray meets it in front of its origin.
bool RayPlane(const engine::Ray& ray, glm::vec3 point, glm::vec3 normal, glm::vec3& out) {
    // Example: from (0, 10, 0) along (0, -0.8, 0.6) to the plane y = 0, denom is -0.8 and t is -10
    // / -0.8 = 12.5, which gives (0, 0, 7.5). A ray nearly parallel to the plane is refused before
    // the division.
    const float denom = glm::dot(normal, ray.direction);
    if (std::abs(denom) < 1e-6f) return false;
    const float t = glm::dot(point - ray.origin, normal) / denom;
    if (t <= 0.0f) return false;
    out = ray.At(t);
    return true;
}

glm::quat LookRotation(glm::vec3 forward, glm::vec3 up) {
    // A zero vector has no direction, so the result is the identity rotation.
    if (glm::length(forward) < 1e-6f) return glm::quat(1, 0, 0, 0);
    return engine::LookRotation(forward, up);
}

}  // namespace

engine::Transform& CharacterWeapon::Parent() const {
    return _parent ? *_parent : GetSceneObject().GetTransform();
}

void CharacterWeapon::Init() {
    // Without an input controller the flag stays false, so a later Init can still subscribe; once
    // it is set, the handlers are not added twice.
    if (!_subscribed) {
        if (InputController* input = InputController::Instance()) {
            input->OnTouchReleased.Add(this, &CharacterWeapon::OnTouchReleased);
            input->OnTouchHold.Add(this, &CharacterWeapon::OnTouchHold);
            _subscribed = true;
        }
    }
    if (!_poolAmmo && _ammoTemplate.build)
        _poolAmmo = Pool::Create(_ammoTemplate, 0, GetSceneObject().Name() + "_Pool");
    engine::Transform& self = GetSceneObject().GetTransform();
    // Straight ahead is one unit in front of the weapon, converted to the parent's frame. The
    // parent must be set before this, or the point is recorded in the wrong frame.
    _startLocalFollowPoint = Parent().InverseTransformPoint(self.Position() + self.Forward());
    _localFollowPoint = _startLocalFollowPoint;
}

void CharacterWeapon::OnDestroy() {
    if (_subscribed) {
        if (InputController* input = InputController::Instance()) {
            input->OnTouchReleased.RemoveAll(this);
            input->OnTouchHold.RemoveAll(this);
        }
    }
    // The timers' callbacks capture this weapon and must not run after it is gone.
    _waitReloadTween.Kill();
    _handsTween.Kill();
    _superShootTween.Kill();
}

bool CharacterWeapon::IsGameplay() const {
    if (_isGameplay) return _isGameplay();
    GameManager* gm = GameManager::Instance();
    // With no query and no game manager the answer is false, so touches are ignored.
    return gm && gm->GetGameState() == GameState::Gameplay;
}

bool CharacterWeapon::IsCarLevel() const {
    GameManager* gm = GameManager::Instance();
    LevelManager* levels = gm ? gm->GetLevelManager() : nullptr;
    if (!levels) return false;
    const LevelType type = levels->CurrentLevel().Type;
    return type == LevelType::Chase || type == LevelType::BonusWithCar;
}

void CharacterWeapon::OnTouchHold(const TouchData& touchData) {
    Hold(touchData.DragDelta(), touchData.TouchPosition());
}

void CharacterWeapon::OnTouchReleased(const TouchData&) {
    Release();
}

void CharacterWeapon::Hold(glm::vec2 dragDelta, glm::vec2 pointer) {
    // Only the weapon in the hands listens.
    if (!IsActiveAndEnabled()) return;
    // A touch counts only if OnPointerDown came first. The aim point also stays frozen while a
    // shot is pending or recovering and while a super shot charges.
    if (!IsGameplay() || !_isPointerDown || !_isCanShoot || _isShooting || _isSuperShoot ||
        IsLastKillAnimation())
        return;
    glm::vec2 screenPoint = pointer;
    if (_aim) {
        _aim->Aiming(dragDelta, pointer);
        // With an aim controller the sight's screen point replaces the finger's, so the ray goes
        // through the sight.
        screenPoint = _aim->CurrentAimScreenPoint();
    }
    _localFollowPoint = Parent().InverseTransformPoint(GetShootPoint(screenPoint));
    // Hold is called repeatedly, so a finger already down starts the draw at the first call that
    // finds the hands idle and the weapon ready.
    if (!_isAiming && !_isAimed && _isCanShoot && _isSetedIdlePose) PrepareShoot();
}

void CharacterWeapon::Release() {
    if (!IsActiveAndEnabled()) return;
    // Cleared before the state checks, so a release outside gameplay leaves no press behind.
    _isPointerDown = false;
    if (!IsGameplay() || _isSuperShoot) return;
    if (_isCanShoot && !_isShooting && _isAiming && !IsLastKillAnimation()) {
        // Only marks the shot; Update fires it once the draw is done. A finger lifted 0.05 s into
        // the 0.2 s draw fires about 0.15 s later. A tap that started no draw fires nothing.
        _isShooting = true;
        _isReloaded = false;
        _isAiming = false;
        if (_aim) _aim->StopAiming();
    }
}

glm::vec3 CharacterWeapon::GetShootPoint(glm::vec2 screenPosition) const {
    engine::SceneCamera* camera = engine::SceneCamera::Main();
    if (!camera) return glm::vec3(0.0f);
    const engine::Ray ray = camera->ScreenPointToRay(screenPosition);
    engine::PhysicsHit hit;
    if (engine::Physics::Raycast(ray.origin, ray.direction, hit, engine::Physics::kInfinity,
                                 engine::kAllLayers, engine::QueryTriggerInteraction::Ignore))
        return hit.point;
    glm::vec3 point;
    // On other levels a ray from above the ground that points level or upwards never meets the
    // plane y = 0, and the result is the world origin.
    if (IsCarLevel()) {
        const engine::Transform& cam = camera->GetSceneObject().GetTransform();
        if (RayPlane(ray, cam.Position() + cam.Forward() * 100.0f, -cam.Forward(), point))
            return point;
    } else if (RayPlane(ray, glm::vec3(0.0f), glm::vec3(0, 1, 0), point)) {
        return point;
    }
    return glm::vec3(0.0f);
}

glm::vec3 CharacterWeapon::FollowPoint() const {
    return Parent().TransformPoint(_localFollowPoint);
}

void CharacterWeapon::ResetRotation() {
    _localFollowPoint = _startLocalFollowPoint;
}

void CharacterWeapon::ResetWeapon() {
    // The timers stop first; a late callback would change the flags set below.
    _waitReloadTween.Kill();
    _handsTween.Kill();
    _superShootTween.Kill();
    _isPointerDown = false;
    _isAiming = _isAimed = _isShooting = _isSuperShoot = false;
    _isReloaded = _isSetedIdlePose = _isCanShoot = true;
    _localFollowPoint = _startLocalFollowPoint;
    if (_aim) _aim->ResetAim();
    if (_poolAmmo) _poolAmmo->ReturnAll();
    Reload();
    GameManager* gm = GameManager::Instance();
    TutorialController* tutorial = gm ? gm->GetTutorialController() : nullptr;
    // Must come after Reload, which sets _isCanShoot because the idle pose flag is already true.
    _isCanShoot = !(tutorial && PrefsContainer::Level == tutorial->SuperShootTutorialIndex());
    _localFollowPoint = _startLocalFollowPoint;
}

void CharacterWeapon::SuperShoot(std::function<void()> onShoot) {
    StrartSuperShootCharge(WeaponKillEffect());
    // From here until the timer ends, Hold and Release ignore touches.
    _isSuperShoot = true;
    _isAiming = true;
    if (engine::SceneCamera* camera = engine::SceneCamera::Main()) {
        const engine::Transform& cam = camera->GetSceneObject().GetTransform();
        // Aims along the middle of the view: a camera at (0, 2, -5) looking along +z gives the
        // world point (0, 2, 5). Without a camera the previous aim point stays.
        _localFollowPoint =
            Parent().InverseTransformPoint(cam.Position() + cam.Forward() * kSuperShootAimDistance);
    }
    // Nothing is chained to the end of this draw; the timer below decides the launch, 1 s after
    // the 0.5 s draw at normal speed.
    PlayHands(WeaponHandsState::PrepareShoot, kSuperShootDrawTime, {});
    _superShootTween.Kill();
    _superShootTween = engine::Tweens::DelayedCall(kSuperShootChargeTime, [this, onShoot] {
                           // The launch comes last but still sees the super shot's aim point,
                           // because Recover puts that back only when the shot pose ends.
                           _isCanShoot = _isSuperShoot = _isAiming = _isAimed = _isShooting = false;
                           Recover();
                           if (_aim) _aim->ResetAim();
                           if (onShoot) onShoot();
                       }).SetLink(&GetSceneObject());
}

void CharacterWeapon::PlayHands(WeaponHandsState state, float duration,
                                std::function<void()> onComplete) {
    if (_hands) {
        // The driver takes over the timing and must call onComplete, since the weapon's state
        // moves on only through it.
        _hands(state, duration, std::move(onComplete));
        return;
    }
    // A new state cancels the completion still waiting from the one before. The time scale is
    // sampled at the start: at 0.2 a 0.2 s draw still takes 0.2 real seconds, not 1.
    _handsTween.Kill();
    _handsTween = engine::Tweens::DelayedCall(duration, std::move(onComplete),
                                              engine::Time::TimeScale() < 1.0f)
                      .SetLink(&GetSceneObject());
}

void CharacterWeapon::PrepareShoot() {
    // With the idle flag down, a Reload cannot allow shooting again until Recover has brought the
    // hands back.
    _isSetedIdlePose = false;
    _isAiming = true;
    PlayHands(WeaponHandsState::PrepareShoot, kDrawDuration, [this] { _isAimed = true; });
}

void CharacterWeapon::Shoot() {
    // Clearing the flags keeps Update from firing again on the next frame.
    _isCanShoot = _isAiming = _isAimed = _isShooting = false;
    Recover();
}

void CharacterWeapon::Recover() {
    PlayHands(WeaponHandsState::Shoot, kShootDuration, [this] {
        _isShooting = false;
        // The aim point goes back only after the shot pose, so the spine keeps facing the target
        // during the shot.
        _localFollowPoint = _startLocalFollowPoint;
        PlayHands(WeaponHandsState::Idle, kBackToIdleDuration, [this] {
            _isSetedIdlePose = true;
            // With the default 0.5 s delay the hands are idle at 0.4 s and Reload opens shooting
            // at 0.5 s. With a 0.2 s delay the reload comes first and this line opens it at 0.4 s.
            if (_isReloaded) _isCanShoot = true;
        });
    });
    _waitReloadTween.Kill();
    _waitReloadTween =
        engine::Tweens::DelayedCall(
            _delayBetweenShoot, [this] { Reload(); }, engine::Time::TimeScale() < 1.0f)
            .SetLink(&GetSceneObject());
}

void CharacterWeapon::Reload() {
    _isReloaded = true;
    if (_isSetedIdlePose) _isCanShoot = true;
}

void CharacterWeapon::Update() {
    // Release supplies the first flag and the end of the draw the second, so the shot waits for
    // both.
    if (_isShooting && _isAimed && _isCanShoot) {
        Shoot();
        OnShoot.Invoke();
    }
    if (_isUseAiming && _spine) TurnSpine();
}

void CharacterWeapon::TurnSpine() {
    engine::Transform& parent = Parent();
    glm::vec3 offset = _spineRotationOffset;
    if (_isAiming || _isShooting || _isSuperShoot) offset += _spineAimingRotationOffset;
    const glm::vec3 origin = parent.Position();
    // Both rotations below take the parent's right axis as up, so they differ only in direction
    // and offset.
    const glm::vec3 up = parent.Right();
    const glm::quat rest =
        LookRotation(parent.TransformPoint(_startLocalFollowPoint) - origin, up) *
        glm::quat(glm::radians(_spineRotationOffset));
    const glm::quat aim = LookRotation(parent.TransformPoint(_localFollowPoint) - origin, up) *
                          glm::quat(glm::radians(offset));
    const glm::quat target =
        glm::normalize(glm::slerp(rest, aim, std::clamp(_strangeAiming, 0.0f, 1.0f)));
    // Moves a share of the remaining turn each frame: at 1/60 s k is about 0.13. The clamp makes
    // frames of 0.125 s or longer land on the target and not overshoot. Unscaled time keeps the
    // turn at full speed in slow motion.
    const float k = std::clamp(8.0f * engine::Time::UnscaledDeltaTime(), 0.0f, 1.0f);
    _spine->SetRotation(glm::normalize(glm::slerp(_spine->Rotation(), target, k)));
}

}  // namespace fletch
