#pragma once
// Which of the targets a cone of view sees is a reason for alarm.
//
// Enemies never notice the player: a watcher (an enemy or a surveillance camera) raises the
// alarm when its cone holds the body of a dead enemy, an alerted enemy, a broken camera or
// an object tagged "AlertObject". The targets are examined in order; the first that
// qualifies raises one reaction and the rest are not looked at.
//
//   tag                 qualifies when                                   reaction
//   "SurveillanceCamera" the level maps it to a camera that is not working (pos, true, false)
//   "EnemyRagdoll"       the level maps it to an enemy that is dead or    (pos, !alive, false)
//                        alerted (a live comrade counts as a seen enemy)
//   "AlertObject"        always                                           (pos, true, false)
//
// The body maps belong to the current escape level; on other levels (or with none) only
// "AlertObject" qualifies.

#include <glm/vec3.hpp>

#include <functional>
#include <span>
#include <string_view>

namespace engine {
class Transform;
}

namespace fletch {

class FieldOfView;
class Level;

// Target tags, authored on the target objects.
inline constexpr std::string_view kEnemyRagdollTag = "EnemyRagdoll";
inline constexpr std::string_view kSurveillanceCameraTag = "SurveillanceCamera";
inline constexpr std::string_view kAlertObjectTag = "AlertObject";

// Whether a surveillance camera works. The camera behaviour implements it beside
// SurveillanceCameraBase; a camera that does not counts as working (never a cause).
class CameraWorkState {
public:
    virtual ~CameraWorkState() = default;
    // False from the shot that breaks the camera until it is repaired.
    virtual bool IsWorking() const = 0;
};

class TargetDetectionHelper {
public:
    // The watcher's alert operation: (where the cause is, whether it counts as a seen body,
    // whether the alert skips its turn and wait).
    using OnDetected =
        std::function<void(const glm::vec3& alertObjectPosition, bool isSeeBody, bool isInst)>;

    // Against the current level of the game manager (none: only "AlertObject" qualifies).
    static void DetectionHelp(std::span<engine::Transform* const> targets,
                              const OnDetected& onDetected);
    // Against the given level (may be null). Null targets are skipped.
    static void DetectionHelp(std::span<engine::Transform* const> targets, const Level* level,
                              const OnDetected& onDetected);
    // The cone's visible targets (FieldOfView::VisibleTargets) against the current level;
    // casts only the sight rays of targets that would qualify.
    static void DetectionHelp(const FieldOfView& cone, const OnDetected& onDetected);
    // The escape level the game manager currently plays, or null.
    static const Level* CurrentEscapeLevel();
};

}  // namespace fletch
