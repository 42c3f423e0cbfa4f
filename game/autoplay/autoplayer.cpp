#include "game/autoplay/autoplayer.h"
#include "game/autoplay/kind_reader.h"

#include "core/helpers/enum_extensions.h"
#include "core/prefs/prefs_container.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/scene/scene_camera.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "engine/world/collider.h"
#include "engine/world/physics_system.h"
#include "game/enemies/enemy.h"
#include "game/enemies/field_of_view.h"
#include "game/enemies/surveillance_camera.h"
#include "game/flow/game_manager.h"
#include "game/flow/level.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_preset.h"
#include "game/player/aim_controller.h"
#include "game/player/character_weapon.h"
#include "game/player/main_character.h"
#include "game/player/super_shoot.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace fletch {
namespace {

// A guard counts as moving once it has left a circle of this radius, metres.
constexpr float kStillRadius = 0.03f;
// Remembered cone poses closer than these to one already kept are not kept again.
constexpr float kPoseYawStep = 3.0f;   // degrees
constexpr float kPoseEyeStep = 0.25f;  // metres
constexpr size_t kMaxPoses = 512;
// Game seconds the start screen is left alone after it appears (its fade).
constexpr float kStartScreenSettle = 0.3f;
// Game seconds between two presses of the same page button (the page fades out).
constexpr float kButtonRepress = 1.0f;
// The draw: the finger stays down at least this long, and at most the second.
constexpr float kMinHold = 0.22f;  // game seconds (the hands draw in 0.2 s)
constexpr float kMaxHold = 1.0f;
// After a release, the next press waits at least this long, and while the shot target still
// stands, this long for the projectile to get there (a bow's arrow covers 30 m in it).
constexpr float kMinCooling = 0.3f;  // game seconds
constexpr float kFlightWait = 1.0f;  // game seconds
// Pixels between the aim marker and the target at which the finger lets go.
constexpr float kAimTolerance = 4.0f;
// A pixel margin at the screen's edge where targets are not pressed.
constexpr float kScreenMargin = 8.0f;

// Page buttons that close a popup over the game, pressed whenever one shows.
constexpr std::string_view kPopupButtons[] = {
    "UI/RateUs/Panel/Later",
    "UI/DailyRewardPage/Panel/Return",
};

Level* CurrentLevel() {
    GameManager* gm = GameManager::Instance();
    if (!gm || !gm->GetLevelManager()) return nullptr;
    return gm->GetLevelManager()->CurrentLevel().GetLevel<Level>();
}

}  // namespace

std::string_view AutoplayResultName(AutoplayResult r) {
    switch (r) {
        case AutoplayResult::Won:
            return "won";
        case AutoplayResult::Lost:
            return "lost";
        case AutoplayResult::Timeout:
            return "timeout";
    }
    return "?";
}

Autoplayer::Autoplayer(engine::Engine& engine, AutoplayOptions options)
    : _engine(engine), _options(options), _ads(engine, options.seed), _random(options.seed) {
    _options.levels = std::max(1, _options.levels);
    _options.attemptsPerLevel = std::max(1, _options.attemptsPerLevel);
}

bool Autoplayer::AllWon() const {
    return _wins >= _options.levels;
}

double Autoplayer::Now() const {
    return _engine.GetTime().gameTime;
}

void Autoplayer::Queue(int action, glm::vec2 pixel) {
    const float w = static_cast<float>(_engine.ScreenWidth());
    const float h = static_cast<float>(_engine.ScreenHeight());
    pixel = glm::clamp(pixel, glm::vec2(0.0f), glm::vec2(w, h));
    _engine.QueuePointer({static_cast<engine::PointerAction>(action), pixel});
    _fingerAt = pixel;
}

bool Autoplayer::PressButton(std::string_view path) {
    engine::UiSystem& ui = engine::UiSystem::Get(_engine);
    engine::SceneObject* object = ui.Find(path);
    if (!object || !object->ActiveInHierarchy()) return false;
    auto* rect = object->GetComponent<engine::RectTransform>();
    if (!rect) return false;
    // A button that does not take presses yet (the win page's CONTINUE before its delay, a
    // page settling) is waited for, as a player waits for it.
    if (auto* button = object->GetComponent<engine::Button>(); button && !button->IsInteractable())
        return false;
    const engine::UiRect r = rect->ScreenRect();
    // Somewhere in the middle of the button, as a thumb lands.
    std::uniform_real_distribution<float> jitter(-0.2f, 0.2f);
    const glm::vec2 pixel =
        r.Center() + glm::vec2(jitter(_random) * r.width, jitter(_random) * r.height);
    // Only a button that is really on top there.
    engine::Graphic* hit = ui.Raycast(pixel);
    if (!hit || !hit->GetSceneObject().GetTransform().IsChildOf(object->GetTransform()))
        return false;
    Queue(static_cast<int>(engine::PointerAction::Down), pixel);
    _finger = Finger::Tapping;
    _fingerSince = Now();
    return true;
}

bool Autoplayer::DismissPopups() {
    for (std::string_view path : kPopupButtons) {
        if (PressButton(path)) return true;
    }
    return false;
}

void Autoplayer::StartAttempt() {
    _current = {};
    _current.levelIndex = PrefsContainer::Level;
    GameManager* gm = GameManager::Instance();
    _current.kind = std::string(EnumExtensions::Name(gm->GetLevelManager()->CurrentLevel().Type));
    _current.attempt = _attempt;
    _phase = Phase::Playing;
    _phaseSince = Now();
    _station = -1;
    _levelObject = CurrentLevel();
    _watch.clear();
    _target = nullptr;
    _targetCamera = nullptr;
    _targetCage = nullptr;
    _cageShots.clear();  // the level is built afresh for every attempt
}

void Autoplayer::RememberStation() {
    Level* level = CurrentLevel();
    if (!level || level != _levelObject || _station < 0 ||
        _station >= static_cast<int>(level->LevelPresets().size()))
        return;
    const std::vector<Enemy*>& guards =
        level->LevelPresets()[static_cast<size_t>(_station)]->Enemies();
    std::vector<std::vector<autoplay::SightCone>>& kept = _lessons[_station];
    kept.resize(guards.size());
    for (size_t i = 0; i < guards.size(); ++i) {
        const auto it = _watch.find(guards[i]);
        if (it == _watch.end()) continue;
        for (const autoplay::SightCone& c : it->second.cones) {
            if (kept[i].size() < kMaxPoses) kept[i].push_back(c);
        }
    }
}

void Autoplayer::EnterStation(const LevelPreset& station) {
    _watch.clear();
    const auto it = _lessons.find(_station);
    if (it == _lessons.end()) return;
    // A retry: what the guards were seen doing last time counts from the start.
    const std::vector<Enemy*>& guards = station.Enemies();
    for (size_t i = 0; i < guards.size() && i < it->second.size(); ++i) {
        if (it->second[i].empty()) continue;
        Watch& w = _watch[guards[i]];
        w.cones.push_back(it->second[i].front());  // stands for the cone now until seen
        w.cones.insert(w.cones.end(), it->second[i].begin(), it->second[i].end());
        w.seeded = true;
    }
}

void Autoplayer::EndAttempt(AutoplayResult result) {
    RememberStation();
    _gifts.LevelEnded();
    if (_finger == Finger::Aiming) Queue(static_cast<int>(engine::PointerAction::Up), _fingerAt);
    _finger = Finger::Up;
    _current.result = result;
    NoteBonusResult();
    _current.gameSeconds = Now() - _phaseSince;
    _attempts.push_back(_current);
    if (onAttempt) onAttempt(_current);
    _phase = Phase::Ended;
    _phaseSince = Now();
    switch (result) {
        case AutoplayResult::Won:
            ++_wins;
            ++_levelsFinished;
            _attempt = 1;
            _lessons.clear();  // the next level is another
            break;
        case AutoplayResult::Lost:
            if (_attempt >= _options.attemptsPerLevel) {
                ++_levelsFinished;
                _done = true;  // the next level cannot be reached without this one
            }
            ++_attempt;
            break;
        case AutoplayResult::Timeout:
            ++_levelsFinished;
            _done = true;
            break;
    }
}

void Autoplayer::BeforeFrame() {
    if (_done) return;
    if (_finger == Finger::Tapping) {
        // A tap: down on one frame, up on the next.
        Queue(static_cast<int>(engine::PointerAction::Up), _fingerAt);
        _finger = Finger::Up;
        return;
    }
    // Advertisements, consent, tickets and rewarded offers first (a small hand of its own).
    if (_ads.BeforeFrame(_finger == Finger::Up)) return;
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    const GameState state = gm->GetGameState();
    switch (_phase) {
        case Phase::Boot: {
            if (state != GameState::TapToPlay) {
                _phaseSince = Now();
                return;
            }
            Level* level = CurrentLevel();
            if (!IsChaseLevel() && !IsBonusLevel() && (!level || !level->IsNavMeshBuilt())) return;
            if (Now() - _phaseSince < kStartScreenSettle) return;
            if (_rewards.OnStartScreen(Now(),
                                       [this](std::string_view p) { return PressButton(p); }))
                return;
            if (DismissPopups()) return;
            if (_gifts.OnStartScreen(Now(), [this](std::string_view p) { return PressButton(p); }))
                return;
            if (_wheel.OnStartScreen(Now(), [this](std::string_view p) { return PressButton(p); }))
                return;
            if (PressButton("UI/TapToStart/TapArea")) StartAttempt();
            return;
        }
        case Phase::Playing:
            if (state == GameState::Win) return EndAttempt(AutoplayResult::Won);
            if (state == GameState::Lose) return EndAttempt(AutoplayResult::Lost);
            if (Now() - _phaseSince > _options.levelTimeout)
                return EndAttempt(AutoplayResult::Timeout);
            if (state == GameState::Gameplay) {
                if (IsChaseLevel())
                    PlayChase();
                else if (IsBonusLevel())
                    PlayBonus();
                else
                    Play();
            } else if (_finger == Finger::Aiming) {
                Queue(static_cast<int>(engine::PointerAction::Up), _fingerAt);
                _finger = Finger::Up;
            } else if (_finger == Finger::Cooling) {
                _finger = Finger::Up;
            }
            return;
        case Phase::Ended:
        case Phase::Leaving:
            if (state == GameState::Gameplay && _phase == Phase::Ended && !_done) {
                // Revived after a loss: the level goes on as a new attempt.
                const int level = _current.levelIndex;
                StartAttempt();
                _current.levelIndex = level;
                return;
            }
            if (state == GameState::TapToPlay && _phase == Phase::Leaving) {
                if (_levelsFinished >= _options.levels) {
                    _done = true;
                    return;
                }
                _phase = Phase::Boot;
                _phaseSince = Now();
                return;
            }
            if (DismissPopups()) return;
            if (state == GameState::Chests) {
                bool leaving = false;
                const bool busy = _chests.OnChests(
                    Now(), [this](std::string_view p) { return PressButton(p); }, leaving);
                if (leaving) _phase = Phase::Leaving;
                if (busy) return;
            }
            if (state == GameState::Win) {
                // The payout, and the rank-up gift when it comes.
                bool leaving = false;
                const bool busy = _gifts.OnWin(
                    Now(), [this](std::string_view p) { return PressButton(p); }, leaving);
                if (leaving) _phase = Phase::Leaving;
                if (busy) return;
            }
            if (Now() - _fingerSince < kButtonRepress && _phase == Phase::Leaving) return;
            if ((state == GameState::Win && PressButton("UI/WinPage/Continue")) ||
                (state == GameState::Chests && PressButton("UI/ChestsPage/Continue")) ||
                (state == GameState::Lose &&
                 (PressButton("UI/LosePage/Retry") || PressButton("UI/LosePage/NoThanks")))) {
                _phase = Phase::Leaving;
            }
            return;
    }
}

void Autoplayer::ObserveGuards(const std::vector<Enemy*>& guards) {
    const double now = Now();
    for (Enemy* guard : guards) {
        const glm::vec3 feet = guard->GetTransform().Position();
        auto [it, fresh] = _watch.try_emplace(guard);
        Watch& w = it->second;
        if (fresh || w.seeded || glm::distance(feet, w.last) > kStillRadius) {
            w.seeded = false;
            w.last = feet;
            w.stillSince = now;
        }
        FieldOfView* view = guard->GetFieldOfView();
        if (!view || !view->GetSceneObject().ActiveInHierarchy()) continue;
        const autoplay::SightCone cone{view->GetTransform().Position(), view->Yaw(),
                                       view->ViewAngle() * 0.5f, view->ViewRadius()};
        if (w.cones.empty()) w.cones.push_back(cone);
        w.cones[0] = cone;
        const bool known = std::any_of(w.cones.begin() + 1, w.cones.end(), [&](const auto& c) {
            float d = std::abs(c.yawDegrees - cone.yawDegrees);
            d = std::min(d, 360.0f - d);
            return d < kPoseYawStep && glm::distance(c.eye, cone.eye) < kPoseEyeStep;
        });
        if (!known && w.cones.size() < kMaxPoses) w.cones.push_back(cone);
    }
}

bool Autoplayer::ClearOnScreen(const glm::vec3& world, const engine::Transform& owner,
                               glm::vec2& pixel) const {
    engine::SceneCamera* camera = engine::SceneCamera::Main();
    if (!camera) return false;
    const glm::vec3 p = camera->WorldToScreenPoint(world);
    const float w = static_cast<float>(_engine.ScreenWidth());
    const float h = static_cast<float>(_engine.ScreenHeight());
    if (p.z <= 0.1f || p.x < kScreenMargin || p.y < kScreenMargin || p.x > w - kScreenMargin ||
        p.y > h - kScreenMargin)
        return false;
    pixel = {p.x, p.y};
    const engine::Ray ray = camera->ScreenPointToRay(pixel);
    engine::PhysicsHit hit;
    if (!engine::Physics::Raycast(ray.origin, ray.direction, hit, engine::Physics::kInfinity,
                                  engine::kAllLayers, engine::QueryTriggerInteraction::Ignore))
        return false;
    return hit.collider && hit.collider->GetTransform().IsChildOf(owner);
}

bool Autoplayer::ChestOnScreen(const Enemy& guard, glm::vec2& pixel) const {
    // Nothing in front of it: the first thing under the finger is the guard's own body.
    return ClearOnScreen(autoplay::AimPointOf(guard), guard.GetTransform(), pixel);
}

bool Autoplayer::CameraOnScreen(const SurveillanceCamera& c, glm::vec2& pixel) const {
    return c.RotatorVisual() &&
           ClearOnScreen(autoplay::CameraHeadPoint(c), *c.RotatorVisual(), pixel);
}

bool Autoplayer::CameraStillUp() const {
    // The camera shows it: the head droops and the cone greys the moment it breaks.
    return _targetCamera && _targetCamera->IsWorking();
}

AimController* Autoplayer::Marker() const {
    GameManager* gm = GameManager::Instance();
    MainCharacter* character = gm ? gm->GetMainCharacter() : nullptr;
    return character ? character->GetSceneObject().GetComponentInChildren<AimController>()
                     : nullptr;
}

float Autoplayer::AimError(glm::vec2 target) const {
    const AimController* aim = Marker();
    if (!aim || !aim->IsMarkerShown()) return 0.0f;  // no marker: the aim is the finger
    return glm::distance(aim->CurrentAimScreenPoint(), target);
}

glm::vec2 Autoplayer::FingerFor(glm::vec2 target, bool firstPress) const {
    const AimController* aim = Marker();
    if (!aim || aim->_shootingInputType != ShootingInputType::AimBetweenCenterAndTap)
        return target;  // the aim is where the finger is
    const glm::vec2 centre = aim->ScreenSize() * 0.5f;
    // The press puts the marker halfway from the centre to the finger; then the marker
    // follows the drag, scaled by the sensitivity: drag by what is still missing.
    if (firstPress || !aim->IsMarkerShown()) return centre + (target - centre) * 2.0f;
    const float sensitivity = std::max(aim->_swapSensitivity, 0.05f);
    return _fingerAt + (target - aim->CurrentAimScreenPoint()) / sensitivity;
}

std::vector<autoplay::GuardView> Autoplayer::ViewGuards(const std::vector<Enemy*>& guards) const {
    std::vector<autoplay::GuardView> views;
    const double now = Now();
    for (Enemy* guard : guards) {
        autoplay::GuardView v;
        v.feet = guard->GetTransform().Position();
        v.isAlert = guard->IsAlert();
        const auto it = _watch.find(guard);
        if (it != _watch.end()) {
            v.isStill = now - it->second.stillSince >= _options.stillSeconds;
            v.cones = it->second.cones;
        }
        glm::vec2 pixel;
        v.inLineOfFire = ChestOnScreen(*guard, pixel);
        views.push_back(std::move(v));
    }
    return views;
}

void Autoplayer::Play() {
    Level* level = CurrentLevel();
    LevelPreset* station = level ? level->CurrentPresset() : nullptr;
    GameManager* gm = GameManager::Instance();
    MainCharacter* character = gm->GetMainCharacter();
    CharacterWeapon* weapon = character ? character->Weapon() : nullptr;
    engine::SceneCamera* camera = engine::SceneCamera::Main();
    if (!station || !weapon || !camera) return;
    if (level->CurrentPressetIndex() != _station || level != _levelObject) {
        RememberStation();
        _station = level->CurrentPressetIndex();
        _levelObject = level;
        _stationSince = _lastSafeShot = Now();
        EnterStation(*station);
    }
    std::vector<Enemy*> live;
    for (Enemy* e : station->Enemies()) {
        if (e && e->IsLive()) live.push_back(e);
    }
    ObserveGuards(live);

    switch (_finger) {
        case Finger::Tapping:
            return;
        case Finger::Aiming: {
            glm::vec2 target = _aimAt;
            bool alive = _target && std::find(live.begin(), live.end(), _target) != live.end();
            if (alive && ChestOnScreen(*_target, target)) _aimAt = target;  // it may walk
            if (_targetCamera) alive = CameraStillUp();
            if (_targetCage) alive = KeyCageStillShut();
            const double held = Now() - _fingerSince;
            const bool onTarget = AimError(target) <= kAimTolerance;
            if (!alive || (weapon->IsAimed() && held >= kMinHold && onTarget) || held >= kMaxHold) {
                Queue(static_cast<int>(engine::PointerAction::Up), _fingerAt);
                _finger = Finger::Cooling;
                _fingerSince = Now();
                _shotCounted = false;
            } else {
                Queue(static_cast<int>(engine::PointerAction::Move), FingerFor(target, false));
            }
            return;
        }
        case Finger::Cooling:
            // The weapon shows the shot: the hands leave the drawn pose.
            if (!_shotCounted && (weapon->IsShooting() || !weapon->IsCanShoot())) {
                _shotCounted = true;
                ++(_targetCage ? _current.cageShots : _current.shots);
            }
            {
                const bool targetDown =
                    _targetCage ? !KeyCageStillShut()
                    : _targetCamera
                        ? !CameraStillUp()
                        : !_target || std::find(live.begin(), live.end(), _target) == live.end();
                const double since = Now() - _fingerSince;
                if (since >= kMinCooling && (targetDown || since >= kFlightWait) &&
                    weapon->IsCanShoot() && !weapon->IsShooting())
                    _finger = Finger::Up;
            }
            return;
        case Finger::Up:
            break;
    }

    // The super-shot lesson: a finger points at the SUPER button and the bow refuses plain
    // shots, so the button it is (while it is on the screen). A press before the gauge has
    // refilled does nothing; the finger leaving the button shows that the shot went.
    if (SuperShoot* button = gm->GetSuperShootButton()) {
        const bool fingerShown =
            button->IsFingerShown() && button->GetSceneObject().ActiveInHierarchy();
        if (_superFingerSeen && !fingerShown) ++_current.shots;
        _superFingerSeen = fingerShown;
        if (fingerShown && !live.empty()) {
            if (Now() - _lastSuperPress >= kButtonRepress && !character->IsLastKillAnimation() &&
                PressButton("UI/SuperShootButton/Press"))
                _lastSuperPress = Now();
            return;
        }
    }

    const bool anyAlert =
        std::any_of(live.begin(), live.end(), [](const Enemy* e) { return e->IsAlert(); });
    if (!weapon->IsCanShoot() || weapon->IsShooting() || character->IsLastKillAnimation()) return;
    if (!anyAlert && ShootKeyCage(*station)) return;
    if (!anyAlert && Now() - _stationSince < _options.observeSeconds) return;

    engine::LayerMask walls = 0;
    for (Enemy* e : live) {
        if (FieldOfView* view = e->GetFieldOfView()) {
            walls = view->ObstacleMask();
            break;
        }
    }
    const autoplay::WallQuery blocked = [walls](const glm::vec3& from, const glm::vec3& to) {
        const glm::vec3 d = to - from;
        const float length = glm::length(d);
        if (length < 1e-4f || walls == 0) return false;
        return engine::Physics::Raycast(from, d / length, length, walls,
                                        engine::QueryTriggerInteraction::Ignore);
    };
    std::vector<autoplay::GuardView> views = ViewGuards(live);
    // The station's cameras watch and can be shot like guards (see kind_reader.h).
    const std::vector<SurveillanceCamera*> cameras = autoplay::StationCameras(*station);
    for (SurveillanceCamera* c : cameras) {
        glm::vec2 pixel;
        views.push_back(autoplay::ViewCamera(*c, CameraOnScreen(*c, pixel)));
    }
    const glm::vec3 shooter = camera->GetTransform().Position();
    const autoplay::SightMargins margins;
    std::optional<size_t> choice =
        autoplay::ChooseTarget(views, shooter, autoplay::Caution::Remembered, margins, blocked);
    if (!choice && Now() - _lastSafeShot > _options.patienceSeconds)
        choice = autoplay::ChooseTarget(views, shooter, autoplay::Caution::Now, margins, blocked);
    if (!choice) {
        if (Now() - _lastReport > 2.0) {
            _lastReport = Now();
            for (size_t i = 0; i < views.size(); ++i) {
                engine::Log::Debug(
                    "autoplay: waiting: guard {} at ({:.1f}, {:.1f}, {:.1f}) "
                    "still {} alert {} in line of fire {}, {} cone poses",
                    i, views[i].feet.x, views[i].feet.y, views[i].feet.z, views[i].isStill,
                    views[i].isAlert, views[i].inLineOfFire, views[i].cones.size());
            }
        }
        return;
    }
    glm::vec2 pixel;
    _targetCamera = nullptr;
    _targetCage = nullptr;
    if (*choice >= live.size()) {
        SurveillanceCamera* c = cameras[*choice - live.size()];
        if (!CameraOnScreen(*c, pixel)) return;
        _targetCamera = c;
        _target = nullptr;
        _aimAt = pixel;
        _lastSafeShot = Now();
        engine::Log::Debug("autoplay: station {}: aiming at a camera", _station);
        Queue(static_cast<int>(engine::PointerAction::Down), FingerFor(pixel, true));
        _finger = Finger::Aiming;
        _fingerSince = Now();
        return;
    }
    if (!ChestOnScreen(*live[*choice], pixel)) return;
    _target = live[*choice];
    _aimAt = pixel;
    _lastSafeShot = Now();
    engine::Log::Debug("autoplay: station {}: aiming at the guard at ({:.1f}, {:.1f}, {:.1f})",
                       _station, views[*choice].feet.x, views[*choice].feet.y,
                       views[*choice].feet.z);
    Queue(static_cast<int>(engine::PointerAction::Down), FingerFor(pixel, true));
    _finger = Finger::Aiming;
    _fingerSince = Now();
}

}  // namespace fletch
