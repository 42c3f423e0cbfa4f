/*
 * Runs the player through a level: it sets up weapons and hands, counts kills, plays the slow
 * motion of a station's last kill and moves the body along the path to the next station.
 * KilledEnemy detects that a station is cleared and, after the effect, asks the game manager for
 * MoveToNextPreset. MoveToNextPreset then builds one tween sequence that ends in
 * CompleteMovementToPresset, which returns to Gameplay or declares the Win. The kill counters
 * drive all these choices, and ResetCharacter clears them together with the running tweens before
 * a level is played again.
 */
#include "game/player/main_character.h"

#include "core/helpers/quaternion_extensions.h"
#include "core/input/input_controller.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/rig/hands_rig.h"
#include "engine/scene/scene_camera.h"
#include "game/enemies/enemy.h"
#include "game/flow/bonus_level.h"
#include "game/flow/bonus_level_with_car.h"
#include "game/flow/game_manager.h"
#include "game/flow/level.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_preset.h"
#include "game/player/aim_controller.h"
#include "game/player/character_weapon.h"
#include "game/player/hands.h"
#include "game/player/super_shoot.h"
#include "game/player/super_shoot_effect.h"
#include "game/progression/gift_controller.h"
#include "game/progression/progression.h"
#include "ui/pages/gameplay_page.h"
#include "ui/pause_manager.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace fletch {
namespace {

// The zoom's timeline: turn in from 0 to 0.5, slow down from 0.5 to 0.85, zoom out from 1.15 to
// 1.65, speed up from 1.65 to 2.0. Changing one start or length means checking its neighbours, as
// the steps are placed at absolute times.
constexpr float kZoomTurnTime = 0.5f;        // real s
constexpr float kSlowDownAt = 0.5f;          // real s into the zoom
constexpr float kTimeScaleStepTime = 0.35f;  // real s of each time-scale change
constexpr float kZoomOutAt = 1.15f;          // real s into the zoom
constexpr float kZoomOutTime = 0.5f;         // real s
constexpr float kSpeedUpAt = 1.65f;          // real s into the zoom
constexpr float kZoomLength = 2.0f;          // real s
constexpr float kSlowMotionHold = 0.8f;      // real s at the low time scale
constexpr float kArrivalIdleTime = 0.3f;     // s of hands back to idle at a station
constexpr float kWinIdleTime = 0.4f;         // s of hands back to idle at the finish
constexpr float kArrivalTurnTime = 0.4f;     // s of turning to the station's look point
constexpr float kJumpHandsCoolTime = 0.4f;   // s of hands to Cool at a jump
constexpr float kLandingIdleTime = 0.3f;     // s of hands to Idle at the landing

GameManager* Manager() {
    return GameManager::Instance();
}

// Null without a game manager, so callers check the result.
LevelManager* Levels() {
    GameManager* gm = Manager();
    return gm ? gm->GetLevelManager() : nullptr;
}

Level* CurrentEscapeLevel() {
    LevelManager* levels = Levels();
    return levels ? levels->CurrentLevel().GetLevel<Level>() : nullptr;
}

// Falls back to Nan without a level manager, which makes ResetCharacter leave the body where it
// is.
LevelType CurrentLevelType() {
    LevelManager* levels = Levels();
    return levels ? levels->CurrentLevel().Type : LevelType::Nan;
}

// The weapons ask for hands states by the same numbers.
static_assert(static_cast<int>(WeaponHandsState::Idle) ==
              static_cast<int>(HandsAnimationType::Idle));
static_assert(static_cast<int>(WeaponHandsState::PrepareShoot) ==
              static_cast<int>(HandsAnimationType::PrepareShoot));
static_assert(static_cast<int>(WeaponHandsState::Shoot) ==
              static_cast<int>(HandsAnimationType::Shoot));
static_assert(static_cast<int>(WeaponHandsState::Cool) ==
              static_cast<int>(HandsAnimationType::Cool));

// A missing level or preset counts as no zipline, so callers may pass null.
bool PresetIsZipline(const Level* level) {
    const LevelPreset* preset = level ? level->CurrentPresset() : nullptr;
    return preset && preset->GetMovementTrafficType() == MovementTrafficType::Zipline;
}

}  // namespace

// Without hands the completion runs at once, so whatever waits for the state change still goes on.
void MainCharacter::HandsState(HandsAnimationType state, float duration,
                               std::function<void()> onComplete) {
    if (_hands) {
        _hands->SetState(state, duration, std::move(onComplete));
    } else if (onComplete) {
        onComplete();
    }
}

// May run more than once: weapon Init and the touch subscription happen only the first time, while
// the hands are initialised and put to Idle on each call. Weapons and hands are gathered without
// duplicates, since one object can be both the current one and a selector's entry, or be shared by
// several selectors.
void MainCharacter::Init() {
    // Every selectable weapon is ready to be taken up; the one in the hands first.
    std::vector<CharacterWeapon*> weapons;
    if (_characterWeapon) weapons.push_back(_characterWeapon);
    for (const CharacterWeaponSelector& s : characterWeaponSelectors)
        if (s.CharacterWeapon &&
            std::find(weapons.begin(), weapons.end(), s.CharacterWeapon) == weapons.end())
            weapons.push_back(s.CharacterWeapon);
    for (CharacterWeapon* weapon : weapons) {
        if (!_isInitialised) weapon->Init();
        // The weapon asks through this query at the moment it needs the answer, so the flag never
        // has to be pushed to it.
        weapon->SetLastKillAnimationQuery([this] { return _isLastKillAnimation; });
    }
    if (_camera) _startFieldOfView = _camera->fieldOfView;
    std::vector<Hands*> allHands;
    if (_hands) allHands.push_back(_hands);
    for (const CharacterWeaponSelector& s : characterWeaponSelectors)
        if (s.Hands && std::find(allHands.begin(), allHands.end(), s.Hands) == allHands.end())
            allHands.push_back(s.Hands);
    for (Hands* hands : allHands) {
        hands->Init();
        hands->SetState(HandsAnimationType::Idle, 0.0f);
    }
    // The weapons play their draw, shot and recovery on the hands that hold them.
    for (const CharacterWeaponSelector& s : characterWeaponSelectors) {
        if (!s.CharacterWeapon || !s.Hands) continue;
        // Held as a Ref because the weapon keeps this driver and may outlive the hands. When they
        // are gone the driver still calls done, so the weapon's sequence is not left waiting.
        engine::Ref<Hands> hands(s.Hands);
        s.CharacterWeapon->SetHandsDriver(
            [hands](WeaponHandsState state, float duration, std::function<void()> done) {
                if (Hands* h = hands.Get()) {
                    h->SetState(static_cast<HandsAnimationType>(static_cast<int>(state)), duration,
                                std::move(done));
                } else if (done) {
                    done();
                }
            });
    }
    if (!_isInitialised) {
        // A touch on the world (not on the interface) is the weapon's pointer-down.
        if (InputController* input = InputController::Instance()) {
            // The current weapon is looked up at each touch, so this one subscription keeps
            // working after SelectWeapon changes it.
            input->OnTouched.Add(this, [this](const TouchData&) {
                if (_characterWeapon && !engine::Input::PointerOverUi())
                    _characterWeapon->OnPointerDown();
            });
        }
    }
    _isInitialised = true;
    UpdateSkins();
}

void MainCharacter::UpdateSkins() {
    if (_characterWeapon) _characterWeapon->UpdateVisual();
    // The selected hand gift's look, whatever the weapon: knife and shuriken levels keep
    // their blade and wear the same hands.
    const GiftController* gifts = GiftController::Current();
    const HandType hand = gifts ? gifts->SelectedHandGiftData().HandType : HandType::Default;
    // Only the hands in use are dressed, so this has to run after SelectWeapon, as ResetCharacter
    // does.
    if (_hands) _hands->UpdateSkin(hand);
}

void MainCharacter::ResetAim() {
    if (_characterWeapon) _characterWeapon->ResetRotation();
}

// The touch handler and several tween callbacks capture this object, so they are removed before it
// goes away.
void MainCharacter::OnDestroy() {
    if (InputController* input = InputController::Instance()) input->OnTouched.RemoveAll(this);
    _movementSequence.Kill();
    _slowMotion.Kill();
    _waitMovementToNextPresset.Kill();
    _finishCarTween.Kill();
    _cameraShake.Kill();
    _handCameraShake.Kill();
}

// Swaps the weapon and hands in use. A type with no selector changes nothing, so the previous
// weapon stays in the hands.
void MainCharacter::SelectWeapon(WeaponType weaponType) {
    auto it = std::find_if(
        characterWeaponSelectors.begin(), characterWeaponSelectors.end(),
        [weaponType](const CharacterWeaponSelector& s) { return s.WeaponType == weaponType; });
    if (it == characterWeaponSelectors.end()) return;
    // Two weapons may share the same hands; those stay active through the change.
    if (_hands && _hands != it->Hands) _hands->GetSceneObject().SetActive(false);
    // Only the weapon in the hands listens to touches.
    for (const CharacterWeaponSelector& s : characterWeaponSelectors)
        if (s.CharacterWeapon && s.CharacterWeapon != it->CharacterWeapon)
            s.CharacterWeapon->GetSceneObject().SetActive(false);
    _hands = it->Hands;
    _characterWeapon = it->CharacterWeapon;
    _selectedWeaponType = weaponType;
    if (_characterWeapon) _characterWeapon->GetSceneObject().SetActive(true);
    if (_hands) {
        _hands->GetSceneObject().SetActive(true);
        _hands->ShowHeldItem(it->HeldItem);
    }
}

namespace {

// The look point of a bonus level, or null.
const engine::Transform* BonusLookPoint(LevelBase* level) {
    // A cast of a null level gives null, so the caller need not check the level first.
    if (auto* bonus = dynamic_cast<BonusLevel*>(level)) return bonus->LookPoint();
    if (auto* cars = dynamic_cast<BonusLevelWithCar*>(level)) return cars->LookPoint();
    return nullptr;
}

}  // namespace

// Turns the body to the current station's look point, at once for a duration of zero or less,
// otherwise by a tween. Without a preset or a look point the heading stays as it is.
void MainCharacter::LookAtStation(float duration) {
    Level* level = CurrentEscapeLevel();
    LevelPreset* preset = level ? level->CurrentPresset() : nullptr;
    if (!preset || !preset->LookPressetPoint()) return;
    engine::Transform& t = GetTransform();
    // The body turns about the vertical only: its origin is at the feet and the eyes ride it,
    // so a tilt would swing the view; the station's look point sets the heading.
    glm::vec3 point = preset->LookPressetPoint()->Position();
    // With the feet at y = 0 and the look point at y = 3, the target is taken at y = 0, so only
    // the heading changes.
    point.y = t.Position().y;
    const glm::quat look = QuaternionExtensions::LoockTarget(t.Position(), point);
    if (duration <= 0.0f) {
        t.SetRotation(look);
    } else {
        // No member holds this tween; ResetCharacter stops it by killing the tweens on the
        // transform.
        engine::Tweens::Rotate(t, look, duration);
    }
}

// Brings the character back to the start of the current level. Running tweens stop first, so none
// of them can move the body or change the time scale after the values below are set. The weapon is
// chosen before hands, skins and weapons are reset, because those steps act on the ones in use.
void MainCharacter::ResetCharacter() {
    engine::Transform& t = GetTransform();
    _movementSequence.Kill();
    engine::Tweens::Kill(&t);
    _waitMovementToNextPresset.Kill();
    _finishCarTween.Kill();
    _slowMotion.Kill();
    _killedEnemiesOnLevel = 0;
    _killedEnemiesOnPresset = 0;
    _xpForLevel = 0;
    _xpMultiplier = 1.0f;
    // A slow motion killed halfway leaves the time scale low, so it is restored here.
    PauseManager::ResetSlowMotion();
    _isMovement = false;
    _isLastKillAnimation = false;
    if (GameManager* gm = Manager(); gm && gm->GetGameplayPage())
        gm->GetGameplayPage()->SetXpMultiplier(_xpMultiplier, false);
    if (_superShoot) _superShoot->GetSceneObject().SetActive(false);

    LevelBase* base = nullptr;
    if (LevelManager* levels = Levels()) base = levels->CurrentLevel().GetLevelBase();
    switch (CurrentLevelType()) {
        case LevelType::Escape:
            t.SetLocalScale(glm::vec3(1.0f));
            if (base && base->StartLevelPoint()) t.SetPosition(base->StartLevelPoint()->Position());
            // Keeps the jump to the start point from counting as a step in the next
            // RotationByPathMovement.
            _lastPosition = t.Position();
            LookAtStation(0.0f);
            break;
        case LevelType::Bonus:
        case LevelType::BonusWithCar:
            // The galleries keep the character where the level put it, facing the scene.
            if (const engine::Transform* look = BonusLookPoint(base)) {
                const glm::vec3 to = look->Position() - t.Position();
                // A look point at the character's own position gives no direction, so the rotation
                // is then left alone.
                if (glm::length(to) > 1e-4f) t.SetRotation(engine::LookRotation(to));
            }
            break;
        case LevelType::Chase:
        case LevelType::Nan:
            break;
    }
    if (_camera) {
        _camera->GetTransform().SetLocalRotation(glm::quat(1, 0, 0, 0));
        _camera->fieldOfView = _startFieldOfView;
    }
    // The level's weapon in the hands; the others stay ready but unseen.
    if (Level* level = CurrentEscapeLevel()) SelectWeapon(level->GetWeaponType());
    HandsState(HandsAnimationType::Idle, 0.0f);
    // Lets go instantly, so a reset in the middle of a zipline ride does not show the grip fading
    // at the start point.
    if (_hands) _hands->SetZipline(false, true);
    UpdateSkins();
    for (const CharacterWeaponSelector& s : characterWeaponSelectors)
        if (s.CharacterWeapon && s.CharacterWeapon != _characterWeapon)
            s.CharacterWeapon->ResetWeapon();
    if (_characterWeapon) _characterWeapon->ResetWeapon();
    if (_aimController) _aimController->ResetAim();
}

// Counts a kill and, in an escape level, updates the progress bar and checks whether the station
// is cleared. The counters go up in every level type, since the type is checked only afterwards.
// With 3 enemies at the station the first two kills return early and the third starts the
// last-kill effect.
void MainCharacter::KilledEnemy(Enemy* enemy) {
    ++_killedEnemiesOnLevel;
    ++_killedEnemiesOnPresset;
    if (CurrentLevelType() != LevelType::Escape) return;
    Level* level = CurrentEscapeLevel();
    if (!level) return;
    const int onLevel = static_cast<int>(level->EnemiesOnLevel().size());
    // A level without enemies is skipped here, which avoids dividing by zero. With 3 of 12 killed
    // the bar goes to 0.25.
    if (GameManager* gm = Manager(); gm && gm->GetGameplayPage() && onLevel > 0)
        gm->GetGameplayPage()->GetProgressBar().SetFill(
            static_cast<float>(_killedEnemiesOnLevel) / static_cast<float>(onLevel), true);
    LevelPreset* preset = level->CurrentPresset();
    if (!preset || _killedEnemiesOnPresset < static_cast<int>(preset->Enemies().size())) return;
    _isLastKillAnimation = true;
    // Runs when the effect ends, 1.5 or 2 real seconds later. The game may have left Gameplay by
    // then, so the state is checked again before the move is asked for.
    auto done = [this] {
        _isLastKillAnimation = false;
        if (GameManager* gm = Manager(); gm && gm->GetGameState() == GameState::Gameplay)
            gm->SetGameStateIfChanged(GameState::MoveToNextPreset);
    };
    // During a super shot only time slows down; the camera is not turned to the enemy.
    if (SuperShootEffect::IsActiveSuperShot()) {
        SlowMotion(kLastKillTimeScale, done);
    } else {
        // Without an enemy the zoom aims above the character's own position.
        const glm::vec3 at =
            (enemy ? enemy->GetTransform().Position() : GetTransform().Position()) +
            glm::vec3(0, kZoomAboveEnemy, 0);
        ZoomOnPosition(at, kLastKillTimeScale, 0.0f, done);
    }
}

// Slows time, holds it and brings it back, then calls onComplete: 0.35 + 0.8 + 0.35 = 1.5 real
// seconds in all. A new call replaces a running slow motion or zoom, as both use the same member.
void MainCharacter::SlowMotion(float toTimeScale, std::function<void()> onComplete) {
    _slowMotion.Kill();
    engine::Sequence seq = engine::Tweens::Sequence();
    // Runs on real time; on game time the sequence would be stretched by the very slow-down it
    // makes.
    seq.SetUpdate(true);
    seq.Append(PauseManager::StartSlowMotion(toTimeScale, kTimeScaleStepTime, seq));
    seq.AppendInterval(kSlowMotionHold);
    seq.Append(PauseManager::StartSlowMotion(1.0f, kTimeScaleStepTime, seq));
    seq.AppendCallback([onComplete = std::move(onComplete)] {
        if (onComplete) onComplete();
    });
    seq.SetLink(&GetSceneObject());
    _slowMotion = seq;
}

// Turns the camera to a point and narrows its view while time slows, then undoes both. Without a
// camera the time scale and the completion still follow the same timeline. The third parameter is
// not used.
void MainCharacter::ZoomOnPosition(const glm::vec3& position, float toTimeScale, float,
                                   std::function<void()> onComplete) {
    _slowMotion.Kill();
    engine::Sequence seq = engine::Tweens::Sequence();
    seq.SetUpdate(true);
    if (_camera) {
        engine::Transform& cam = _camera->GetTransform();
        engine::Ref<engine::SceneCamera> camera(_camera);
        // The view is read and written through a Ref, so a camera destroyed during the zoom is
        // skipped; 60 only stands in as a value for the tween to read.
        auto fov = [camera] { return camera ? camera.Get()->fieldOfView : 60.0f; };
        auto setFov = [camera](float v) {
            if (camera) camera.Get()->fieldOfView = v;
        };
        seq.Insert(0.0f, engine::Tweens::Rotate(
                             cam, QuaternionExtensions::LoockTarget(cam.Position(), position),
                             kZoomTurnTime));
        seq.Join(engine::Tweens::Float(fov, setFov, kZoomFieldOfView, kZoomTurnTime));
        // Returns to the view recorded in Init and to a local rotation of identity, the same rest
        // pose that ResetCharacter sets.
        seq.Insert(kZoomOutAt, engine::Tweens::Float(fov, setFov, _startFieldOfView, kZoomOutTime));
        seq.Join(engine::Tweens::LocalRotate(cam, glm::quat(1, 0, 0, 0), kZoomOutTime));
    }
    seq.Insert(kSlowDownAt, PauseManager::StartSlowMotion(toTimeScale, kTimeScaleStepTime, seq));
    seq.Insert(kSpeedUpAt, PauseManager::StartSlowMotion(1.0f, kTimeScaleStepTime, seq));
    // 1.65 + 0.35 = 2.0, so the time scale is back at 1 when the completion runs.
    seq.InsertCallback(kZoomLength, [onComplete = std::move(onComplete)] {
        if (onComplete) onComplete();
    });
    seq.SetLink(&GetSceneObject());
    _slowMotion = seq;
}

// Moves the body along the path to the next station, with a jump to its first point when
// hasAdditionalPath is set. An empty path counts as having arrived and completes at once, without
// a tween.
void MainCharacter::MoveToNextPreset(const std::vector<glm::vec3>& path, bool hasAdditionalPath) {
    _isMovement = true;
    _killedEnemiesOnPresset = 0;
    ResetAim();
    engine::Transform& t = GetTransform();
    _lastPosition = t.Position();
    if (path.empty()) {
        CompleteMovementToPresset();
        return;
    }
    float length = 0.0f;
    // Points (0,0,0), (0,0,6) and (8,0,6) give 6 + 8 = 14 units. The way from the body to the
    // first point is added only when it is walked; with a jump, the jump covers it and has its own
    // duration.
    for (size_t i = 1; i < path.size(); ++i) length += glm::distance(path[i - 1], path[i]);
    if (!hasAdditionalPath) length += glm::distance(t.Position(), path[0]);
    Level* level = CurrentEscapeLevel();
    const bool zipline = PresetIsZipline(level);
    if (zipline && _hands) _hands->SetZipline(true, false);

    _movementSequence.Kill();
    engine::Sequence seq = engine::Tweens::Sequence();
    if (hasAdditionalPath) {
        // The jump bob starts before the state change, because while it runs no state change
        // starts an idle bob.
        if (_hands) _hands->StartJump();
        HandsState(HandsAnimationType::Cool, kJumpHandsCoolTime);
        seq.Append(engine::Tweens::Jump(t, path[0], kJumpHeight, 1, kJumpDuration)
                       .SetEase(engine::Ease::InOutSine)
                       .OnUpdate([this] { RotationByPathMovement(); }));
        // Placed at an absolute time in the sequence, so it does not wait for the jump tween to
        // finish. It also returns the dropped XP.
        seq.InsertCallback(kJumpLandingAt, [this] {
            if (GameManager* gm = Manager(); gm && gm->GetXpDropper())
                gm->GetXpDropper()->ReturnAll();
            if (_hands) {
                // The run has to start on the hands that landed, even if _hands points to others
                // when the completion comes.
                Hands* hands = _hands;
                _hands->EndJump([hands] { hands->RunAnimation(); });
            }
            HandsState(HandsAnimationType::Idle, kLandingIdleTime);
        });
    } else if (!zipline && _hands) {
        _hands->RunAnimation();
    }
    // With linear easing this length over speed keeps the same pace on short and long paths.
    const float duration = length / kMoveSpeed;
    _finishCarTween.Kill();
    // With every enemy of the level killed, this is the walk to the finish, so the car's opening
    // is timed to its end. A walk shorter than the lead gives a delay of 0 instead of a negative
    // one.
    if (level && _killedEnemiesOnLevel >= static_cast<int>(level->EnemiesOnLevel().size())) {
        // On game time from now, independent of the sequence (so counted from the jump's
        // start when there is one).
        _finishCarTween =
            engine::Tweens::DelayedCall(std::max(0.0f, duration - kFinishCarLead), [this] {
                OnFinishCarOpen.Invoke();
            }).SetLink(&GetSceneObject());
    }
    engine::PathOptions options;
    options.resolution = 10;
    seq.Append(engine::Tweens::Path(t, path, duration, options)
                   .SetEase(engine::Ease::Linear)
                   .OnUpdate([this] { RotationByPathMovement(); }));
    // Appended last, so the arrival is handled only after the whole path has been covered.
    seq.AppendCallback([this] { CompleteMovementToPresset(); });
    seq.SetLink(&GetSceneObject());
    _movementSequence = seq;
}

// Turns the body along the step made since the last call; the jump and path tweens call it on each
// update. Going up tilts the view by the rise, capped at 1 unit, times kClimbTilt; going down
// keeps it level. A step of (0.3, -0.2, 0.4) therefore looks along (0.3, 0, 0.4).
void MainCharacter::RotationByPathMovement() {
    engine::Transform& t = GetTransform();
    const glm::vec3 position = t.Position();
    const glm::vec3 d = position - _lastPosition;
    const float up = d.y < 0.0f ? 0.0f : std::min(d.y, 1.0f) * kClimbTilt;
    const glm::vec3 look(d.x, up, d.z);
    glm::quat target(1, 0, 0, 0);
    if (glm::length(d) > 0.01f) {
        // A straight climb has no heading: keep the one it has.
        target = glm::length(glm::vec2(d.x, d.z)) > 1e-4f
                     ? QuaternionExtensions::LoockTarget(glm::vec3(0.0f), look)
                     : t.Rotation();
    }
    // The smoothing time is a number of frames times the frame's length, so the turn takes about
    // as many frames at any frame rate. _rotationVelocity carries the turning speed from call to
    // call.
    t.SetRotation(QuaternionExtensions::SmoothDampQuaternion(
        t.Rotation(), target, _rotationVelocity, kTurnSmoothFrames * engine::Time::DeltaTime()));
    _lastPosition = position;
}

// Ends a move: lets go of the zipline, brings the hands to Idle and chooses the next state from
// the level's kill count. With 5 of 12 killed the body turns to the station and play resumes; with
// 12 of 12 the level is won. Without an escape level no state is set.
void MainCharacter::CompleteMovementToPresset() {
    _isMovement = false;
    Level* level = CurrentEscapeLevel();
    if (PresetIsZipline(level) && _hands) _hands->SetZipline(false, false);
    if (!level) return;
    GameManager* gm = Manager();
    const int onLevel = static_cast<int>(level->EnemiesOnLevel().size());
    if (_killedEnemiesOnLevel < onLevel) {
        HandsState(HandsAnimationType::Idle, kArrivalIdleTime);
        LookAtStation(kArrivalTurnTime);
        if (gm) gm->SetGameStateIfChanged(GameState::Gameplay);
    } else {
        HandsState(HandsAnimationType::Idle, kWinIdleTime);
        // At the finish the body turns to zero angles instead of to a station's look point.
        engine::Tweens::Rotate(GetTransform(), glm::vec3(0.0f), kArrivalTurnTime)
            .SetEase(engine::Ease::InOutSine);
        if (gm) gm->SetGameStateIfChanged(GameState::Win);
    }
}

// Puts the player back at the current station with the given kills and XP, which replace the
// present values instead of adding to them. The station's own count restarts at zero. The body
// goes to the last point of the preset's path, or stays where it is when that path is empty.
void MainCharacter::ReviveEscape(int killedEnemiesOnLevel, int xp, float) {
    _xpForLevel = xp;
    GameManager* gm = Manager();
    if (gm && gm->GetGameplayPage()) gm->GetGameplayPage()->SetXpForLevel(xp, true);
    _killedEnemiesOnLevel = killedEnemiesOnLevel;
    _killedEnemiesOnPresset = 0;
    Level* level = CurrentEscapeLevel();
    LevelPreset* preset = level ? level->CurrentPresset() : nullptr;
    if (preset && !preset->PathToPresset().empty())
        GetTransform().SetPosition(preset->PathToPresset().back());
    _lastPosition = GetTransform().Position();
    LookAtStation(0.0f);
    const int onLevel = level ? static_cast<int>(level->EnemiesOnLevel().size()) : 0;
    if (gm && gm->GetGameplayPage() && onLevel > 0)
        gm->GetGameplayPage()->GetProgressBar().SetFill(
            static_cast<float>(_killedEnemiesOnLevel) / static_cast<float>(onLevel), true);
}

// Restores XP and kills only; unlike ReviveEscape it neither moves nor turns the body.
void MainCharacter::ReviveChase(int killedEnemiesOnLevel, int xp, float) {
    _xpForLevel = xp;
    if (GameManager* gm = Manager(); gm && gm->GetGameplayPage())
        gm->GetGameplayPage()->SetXpForLevel(xp, true);
    _killedEnemiesOnLevel = killedEnemiesOnLevel;
}

// Adds the count as given; _xpMultiplier is not applied here.
void MainCharacter::CollectXp(int count) {
    _xpForLevel += count;
    if (GameManager* gm = Manager(); gm && gm->GetGameplayPage())
        gm->GetGameplayPage()->SetXpForLevel(_xpForLevel, true);
}

// The value is added, not multiplied: from 1.0, two calls with 0.5 give 2.0, not 2.25.
void MainCharacter::IncreaseXpMultiplier(float value) {
    _xpMultiplier += value;
    if (GameManager* gm = Manager(); gm && gm->GetGameplayPage())
        gm->GetGameplayPage()->SetXpMultiplier(_xpMultiplier, true);
}

void MainCharacter::ShakeCamera(float duration, float strange, int vibrato, float randomness) {
    // Completing the old shakes first puts both cameras back at rest. Stopping them midway would
    // leave an offset that the next shake takes as its base, and the cameras would drift.
    _cameraShake.Kill(true);
    _handCameraShake.Kill(true);
    if (_camera)
        _cameraShake = engine::Tweens::ShakePosition(_camera->GetTransform(), duration, strange,
                                                     vibrato, randomness, true);
    if (_handCamera)
        _handCameraShake = engine::Tweens::ShakePosition(_handCamera->GetTransform(), duration,
                                                         strange, vibrato, randomness, true);
}

}  // namespace fletch
