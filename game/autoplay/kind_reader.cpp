/*
 * Turns enemies and surveillance cameras into the plain points and GuardView records the sight
 * judge works on. StationCameras picks the cameras out of a station and ViewCamera converts one of
 * them, taking its position from CameraHeadPoint. Everything is read afresh on each call, so a
 * view goes stale as soon as the camera turns or breaks.
 */
#include "game/autoplay/kind_reader.h"

#include "game/enemies/enemy.h"
#include "game/enemies/field_of_view.h"
#include "game/enemies/surveillance_camera.h"
#include "game/flow/level_preset.h"

#include "engine/core/transform.h"

namespace fletch::autoplay {
namespace {

constexpr float kChestHeight = 1.2f;  // m above the feet
constexpr float kFaceAbove = 0.05f;   // m above the head bone: the middle of the face
constexpr float kSweepStep = 5.0f;    // degrees between the remembered sweep poses

}  // namespace

glm::vec3 AimPointOf(const Enemy& guard) {
    if (guard.GetEnemyType() == EnemyType::Armored)
        return guard.HeadPoint().Position() + glm::vec3(0.0f, kFaceAbove, 0.0f);
    return guard.GetTransform().Position() + glm::vec3(0.0f, kChestHeight, 0.0f);
}

std::vector<SurveillanceCamera*> StationCameras(const LevelPreset& station) {
    std::vector<SurveillanceCamera*> cameras;
    for (SurveillanceCameraBase* base : station.SurveillanceCameras()) {
        // The cast drops entries of any other camera kind, and null ones too.
        if (auto* camera = dynamic_cast<SurveillanceCamera*>(base)) cameras.push_back(camera);
    }
    return cameras;
}

glm::vec3 CameraHeadPoint(const SurveillanceCamera& camera) {
    if (const engine::Transform* head = camera.RotatorVisual()) return head->Position();
    return camera.GetTransform().Position();
}

GuardView ViewCamera(const SurveillanceCamera& camera, bool headOnScreen) {
    GuardView v;
    v.feet = CameraHeadPoint(camera);
    v.isStill = true;
    v.isFixed = true;
    v.isAlert = false;
    v.inLineOfFire = headOnScreen && camera.IsWorking();
    const FieldOfView* cone = camera.GetFieldOfView();
    // Returning without cones means a broken camera cannot veto a shot at another guard.
    if (!cone || !camera.IsWorking()) return v;
    const SightCone now{cone->GetTransform().Position(), cone->Yaw(), cone->ViewAngle() * 0.5f,
                        cone->ViewRadius()};
    // The current cone has to go in first, because Caution::Now looks at the first cone alone.
    v.cones.push_back(now);
    // The sweep, once watched: from one end to the other around the mount's yaw.
    const engine::Transform* pivot = camera.Rotator();
    const engine::Transform* mount = pivot ? pivot->Parent() : nullptr;
    if (!pivot || !mount || camera.IsAlert()) return v;
    const float base = engine::QuatToEuler(mount->Rotation()).y + camera.StartLocalRotation().y;
    // The slack keeps float rounding from losing the end pose: a rotation angle of 90 adds 19
    // cones, at 0, 5 and so on up to 90.
    for (float a = 0.0f; a <= camera._rotationAngle + 1e-3f; a += kSweepStep) {
        SightCone c = now;
        c.yawDegrees = base + a;
        v.cones.push_back(c);
    }
    return v;
}

}  // namespace fletch::autoplay
