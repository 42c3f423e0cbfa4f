#pragma once
// A surveillance camera of a station: its head sweeps back and forth with a cone of view.
// Like the guards it never sees the player; it reacts to a body, an alerted enemy, a broken
// camera or an "AlertObject" in its cone: it turns to the cause and alerts every calm living
// guard of its station, who then run for the alarm button.
//
// A shot breaks it for a while (a countdown shows the repair): broken, it is blind and
// pauses its sweep. But the guards see a broken camera as a reason for alarm, so breaking a
// camera in a guard's view loses the level. Alert is one-way: a repaired alerted camera
// stays red.
//
//   SurveillanceCamera_<k>   SurveillanceCamera, at the mount
//     Mount                  the bracket on the wall
//     Rotator                the sweeping pivot (carries the cone and the head)
//       ConeBase             on the floor below; its child FieldOfView sits at the head
//       Head                 the visible head, tilted down while broken; kinematic body
//                            tagged "SurveillanceCamera" on the "EnemyRagdoll" layer (shots
//                            hit it, cones see it)
//     Effects                broken sparks, the alert light
//     FillTimer              the repair countdown

#include "game/enemies/target_detection_helper.h"
#include "game/flow/station_parts.h"
#include "game/player/interact.h"

#include "engine/tween/tween.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <string>
#include <vector>

namespace engine {
class ParticleSystem;
}

namespace fletch {

class FieldOfView;
class FillTimer;
struct SurveillanceCameraData;

class SurveillanceCamera : public SurveillanceCameraBase, public CameraWorkState, public IInteract {
public:
    // Defaults of the authored tuning.
    static constexpr float kRotationAngle = 30.0f;           // degrees, the sweep's width
    static constexpr float kRotationTime = 3.0f;             // seconds per half sweep
    static constexpr float kDelayBeforeNextRotation = 1.0f;  // seconds paused at each end
    static constexpr float kDelayForRepair = 5.0f;           // seconds broken after a hit
    static constexpr glm::vec4 kBrokenColor{0.5f, 0.5f, 0.5f, 1.0f};
    static constexpr float kAlertTurnTime = 1.0f;    // seconds to face the cause
    static constexpr float kBrokenTilt = 30.0f;      // degrees the head droops
    static constexpr float kBrokenTiltTime = 2.0f;   // seconds, out-elastic
    static constexpr float kRepairTiltTime = 0.5f;   // seconds, out-sine
    static constexpr float kBrokenColorTime = 0.5f;  // seconds
    static constexpr float kRepairColorTime = 0.3f;  // seconds

    float _rotationAngle = kRotationAngle;
    float _rotationTime = kRotationTime;
    float _delayBeforeNextRotation = kDelayBeforeNextRotation;
    float _delayForRepair = kDelayForRepair;
    glm::vec4 _brokenColor = kBrokenColor;

    struct Parts {
        FieldOfView* fieldOfView = nullptr;
        engine::Transform* rotator = nullptr;
        engine::Transform* rotatorVisual = nullptr;
        engine::ParticleSystem* brokenParticle = nullptr;
        engine::ParticleSystem* alertParticle = nullptr;
        FillTimer* fillTimer = nullptr;
    };
    void SetParts(const Parts& parts);
    FieldOfView* GetFieldOfView() const;
    engine::Transform* Rotator() const { return _parts.rotator; }
    engine::Transform* RotatorVisual() const { return _parts.rotatorVisual; }
    FillTimer* GetFillTimer() const { return _parts.fillTimer; }

    bool IsWorking() const override { return _isWorking; }
    bool IsAlert() const { return _isAlert; }
    bool IsEnabledAi() const { return _isEnabledAi; }
    // One end of the sweep (local Euler degrees of the pivot); the other is its yaw plus the
    // sweep angle.
    glm::vec3 StartLocalRotation() const { return _startLocalRotation; }

    // The station's switch (on when the character arrives, off when it leaves); either
    // value (re)starts the sweep.
    void SetEnableAI(bool isEnable) override;
    // The reaction to a cause (the two flags are not used).
    void StartAlert(const glm::vec3& alertObjectPosition, bool isSeeBody, bool isInst);
    // A shot: breaks a working camera (sweep paused, head down, cone grey, the repair
    // countdown); a broken one only clanks.
    void Hit();
    void Interact(const glm::vec3& hitPosition) override;
    void StartRotation();
    // Every physics step while working, on and calm: the previous step's targets are judged
    // (in Gameplay), then the cone searches again.
    void DetectVisibleTargets();

    // Sounds asked for, in order (keys), for tests.
    const std::vector<std::string>& PlayedSounds() const { return _playedSounds; }

protected:
    void OnEnable() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    void Repaired();
    void PlaySound(int sound);
    void KillPivotTweens();

    Parts _parts;
    bool _isWorking = true;
    bool _isEnabledAi = false;
    bool _isAlert = false;
    bool _isFirstEnabled = false;
    glm::vec3 _startLocalRotation{0.0f};
    glm::vec4 _startColorFieldOfView{1.0f};
    engine::Sequence _rotationSequence;
    engine::Tween _pivotTween;
    engine::Tween _headTween;
    std::vector<std::string> _playedSounds;
};

// Builds a camera on `object` (placed at the mount pose by the level builder) from its data.
SurveillanceCamera* BuildSurveillanceCamera(engine::SceneObject& object,
                                            const SurveillanceCameraData& data);

}  // namespace fletch
