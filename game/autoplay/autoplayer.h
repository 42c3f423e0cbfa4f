#pragma once
// Plays the game the way a player does: only by pressing, dragging and releasing the
// pointer, frame by frame, and only from what is on the screen (the game's state and
// pages, where the guards of the current station stand, their cones and the walls). It
// never kills, changes a state or calls anything that changes the game.
//
// Before every frame the runner calls BeforeFrame(); it queues the finger's events for
// that frame. A level ends won, lost or timed out; after a loss it presses RETRY, up to
// the attempt limit; after a win it presses CONTINUE and goes on until the level count.

#include "game/autoplay/autoplay_ads.h"
#include "game/autoplay/chest_steps.h"
#include "game/autoplay/gift_steps.h"
#include "game/autoplay/reward_steps.h"
#include "game/autoplay/sight_judge.h"
#include "game/autoplay/wheel_steps.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Engine;
class Transform;
}  // namespace engine

namespace fletch {

class AimController;
class Enemy;
class KeyCage;
class LevelPreset;
class SurveillanceCamera;

struct AutoplayOptions {
    int levels = 1;                // levels to finish, >= 1
    int attemptsPerLevel = 3;      // tries of one level before giving up, >= 1
    float levelTimeout = 150.0f;   // game seconds of one attempt before it counts as stuck
    float observeSeconds = 3.5f;   // game seconds a new station is watched before a shot
    float patienceSeconds = 8.0f;  // game seconds without a safe shot before the now-only rule
    float stillSeconds = 0.15f;    // game seconds a guard must stand still to be shot
    uint64_t seed = 1;             // where on a button the finger lands
};

enum class AutoplayResult { Won, Lost, Timeout };
std::string_view AutoplayResultName(AutoplayResult r);

struct AutoplayAttempt {
    int levelIndex = 0;  // the stored level index played
    std::string kind;    // the level's kind ("Escape")
    int attempt = 1;     // 1 for the first try
    AutoplayResult result = AutoplayResult::Won;
    double gameSeconds = 0;  // from the start tap to the win or loss
    int shots = 0;           // releases that fired at guards, cameras and cars
    int cageShots = 0;       // releases that fired at key cages
    // Bonus levels (autoplayer_bonus.cpp): the kills and the experience earned; -1 elsewhere.
    int kills = -1;
    int experience = -1;
};

class Autoplayer {
public:
    Autoplayer(engine::Engine& engine, AutoplayOptions options);

    // Looks at the screen and queues this frame's pointer events.
    void BeforeFrame();

    bool IsDone() const { return _done; }
    // Every level of the count was won.
    bool AllWon() const;
    const std::vector<AutoplayAttempt>& Attempts() const { return _attempts; }
    int LevelsFinished() const { return _levelsFinished; }
    // What it did about advertisements.
    const AutoplayAds& Ads() const { return _ads; }
    // Raised when an attempt ends.
    std::function<void(const AutoplayAttempt&)> onAttempt;

private:
    enum class Phase { Boot, Playing, Ended, Leaving };
    enum class Finger { Up, Tapping, Aiming, Cooling };

    struct Watch {
        glm::vec3 last{0.0f};
        double stillSince = 0;
        std::vector<autoplay::SightCone> cones;  // current first, then remembered poses
        bool seeded = false;  // filled from an earlier attempt, not yet looked at
    };

    double Now() const;
    bool PressButton(std::string_view path);
    autoplay::GiftSteps _gifts;
    autoplay::RewardSteps _rewards;
    autoplay::ChestSteps _chests;
    autoplay::WheelSteps _wheel;
    bool DismissPopups();
    void Play();
    void StartAttempt();
    void EndAttempt(AutoplayResult result);
    // Keeps what the guards of the current station were seen doing, for a retry.
    void RememberStation();
    void EnterStation(const LevelPreset& station);
    void Aim();
    void ObserveGuards(const std::vector<Enemy*>& guards);
    std::vector<autoplay::GuardView> ViewGuards(const std::vector<Enemy*>& guards) const;
    // The screen pixel of a world point inside the screen's margins and whether the first
    // thing under it there belongs to `owner` (nothing stands in front of it).
    bool ClearOnScreen(const glm::vec3& world, const engine::Transform& owner,
                       glm::vec2& pixel) const;
    bool ChestOnScreen(const Enemy& guard, glm::vec2& pixel) const;
    // The camera's head on screen with nothing in front of it.
    bool CameraOnScreen(const SurveillanceCamera& camera, glm::vec2& pixel) const;
    bool CameraStillUp() const;
    void Queue(int action, glm::vec2 pixel);
    // The aim marker the player sees, if the character has one.
    AimController* Marker() const;
    // Pixels from the marker to `target` (0 without a marker: the aim is the finger).
    float AimError(glm::vec2 target) const;
    // Where to put the finger for the aim to reach `target`, by the aiming style.
    glm::vec2 FingerFor(glm::vec2 target, bool firstPress) const;
    // Chase levels (autoplayer_chase.cpp): the riders of the enemy cars and their cars.
    bool IsChaseLevel() const;
    void PlayChase();
    bool PickChaseTarget(glm::vec2& pixel, const void*& target) const;
    // One finger on moving targets (chase and bonus levels): press on the picked target,
    // follow it while the bow draws, release once aimed, cool down between shots.
    using TargetPicker = bool (Autoplayer::*)(glm::vec2& pixel, const void*& target) const;
    void PlayMovingTargets(TargetPicker pick);
    bool ChaseTargetOnScreen(const engine::Transform& owner, glm::vec3 point,
                             const glm::vec3& velocity, glm::vec2& pixel) const;

    // Key cages (autoplayer_cages.cpp): a caged key of the station on screen with nothing in
    // front of it is shot while no guard is alerted (a cage shot kills nobody).
    bool ShootKeyCage(const LevelPreset& station);
    bool KeyCageStillShut() const;

    // Bonus levels (autoplayer_bonus.cpp): the running enemies of the gallery.
    bool IsBonusLevel() const;
    void PlayBonus();
    bool PickBonusTarget(glm::vec2& pixel, const void*& target) const;
    void NoteBonusResult();

    engine::Engine& _engine;
    AutoplayOptions _options;
    AutoplayAds _ads;
    std::mt19937_64 _random;
    std::vector<AutoplayAttempt> _attempts;
    AutoplayAttempt _current;
    Phase _phase = Phase::Boot;
    Finger _finger = Finger::Up;
    glm::vec2 _fingerAt{0.0f};
    glm::vec2 _aimAt{0.0f};  // the target's chest on the screen
    double _phaseSince = 0;
    double _fingerSince = 0;
    double _stationSince = 0;
    double _lastSafeShot = 0;
    double _lastReport = 0;         // game time of the last "waiting" debug line
    double _lastSuperPress = -1e9;  // game time of the last press on the super-shot button
    bool _superFingerSeen = false;  // the lesson's finger was showing at the last frame
    int _station = -1;
    const void* _levelObject = nullptr;
    Enemy* _target = nullptr;
    const void* _chaseTarget = nullptr;  // the rider or car being aimed at on a chase level
    SurveillanceCamera* _targetCamera = nullptr;  // a camera is the target instead
    const KeyCage* _targetCage = nullptr;         // or a key cage
    std::map<const KeyCage*, int> _cageShots;     // shots at each cage of the level
    int _attempt = 1;
    int _levelsFinished = 0;
    int _wins = 0;
    bool _shotCounted = false;
    bool _done = false;
    std::map<const Enemy*, Watch> _watch;
    // Per station of the level being tried: the cone poses of each guard (by its place in
    // the station) seen in earlier attempts. A player remembers them on a retry.
    std::map<int, std::vector<std::vector<autoplay::SightCone>>> _lessons;
};

}  // namespace fletch
