/*
 * Builds and drives a sweeping camera that raises an alarm when its cone detects something and can
 * be knocked out for a while. SetEnableAI starts the sweep, FixedUpdate looks for targets, and
 * StartAlert turns the pivot to the sighting and alerts the station's enemies. A projectile
 * reaches Hit through the head component; Hit pauses the motion and starts the repair countdown,
 * which ends in Repaired. The flags _isEnabledAi, _isWorking and _isAlert decide which of these
 * steps may act, and the sweep and the alert turn share one pivot, so one must be killed before
 * the other starts.
 */
#include "game/enemies/surveillance_camera.h"

#include "core/audio/audio_manager.h"
#include "game/enemies/enemy.h"
#include "game/enemies/field_of_view.h"
#include "game/enemies/fill_timer.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_data.h"
#include "game/flow/level_preset.h"

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_builders.h"
#include "engine/rig/rig_parts.h"
#include "engine/scene/mesh_renderer.h"
#include "engine/scene/particle_system.h"
#include "engine/world/collider.h"
#include "engine/world/physics_system.h"
#include "engine/world/rigidbody.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace fletch {
namespace {

// The cone of a calm camera: a pale blue, told apart from the guards' at a glance.
constexpr glm::vec4 kCameraCalmColor{0.45f, 0.75f, 1.0f, 0.5f};
// The head is drawn large: it hangs high and far, and must read as a camera at a glance.
constexpr float kHeadScale = 1.8f;

// On the camera's head body: what the projectile talks to.
class SurveillanceCameraHead final : public engine::Component, public IInteract {
public:
    // The collider is on the head while the logic is on the root object, so this link carries a
    // hit from one to the other. It is set by BuildSurveillanceCamera and checked at each hit.
    engine::Ref<SurveillanceCamera> camera;
    void Interact(const glm::vec3& point) override {
        if (SurveillanceCamera* c = camera.Get()) c->Interact(point);
    }
};

engine::ParticleSystem* Effect(engine::Engine& e, engine::Transform& parent, const char* name,
                               glm::vec4 colour, bool loop, float rate) {
    engine::SceneObject* o = e.CreateObject(name, &parent);
    auto* p = o->AddComponent<engine::ParticleSystem>();
    p->settings.duration = 1.0f;
    p->settings.loop = loop;
    p->settings.rate = rate;
    p->settings.bursts = {{0.0f, 6}};
    p->settings.maxParticles = 30;
    p->settings.lifetimeMin = 0.3f;
    p->settings.lifetimeMax = 0.7f;
    p->settings.speedMin = 0.5f;
    p->settings.speedMax = 1.5f;
    p->settings.sizeStart = 0.06f;
    p->settings.colourStart = colour;
    // Same colour with zero alpha, so particles fade out without changing hue.
    p->settings.colourEnd = glm::vec4(glm::vec3(colour), 0.0f);
    auto m = std::make_shared<engine::Material>();
    m->name = std::string(name) + "Particle";
    m->colour = colour;
    m->unlit = true;
    p->material = engine::MaterialRef(std::move(m));
    return p;
}

}  // namespace

void SurveillanceCamera::SetParts(const Parts& parts) {
    _parts = parts;
}

FieldOfView* SurveillanceCamera::GetFieldOfView() const {
    return _parts.fieldOfView;
}

void SurveillanceCamera::OnEnable() {
    // Runs once only: another pass would subtract half the sweep again and shift the whole arc,
    // and could record an alert or broken colour as the calm one.
    if (_isFirstEnabled) return;
    _isFirstEnabled = true;
    if (engine::Transform* pivot = _parts.rotator) {
        glm::vec3 euler = pivot->LocalEulerAngles();
        // Centres the sweep on the authored yaw. With a yaw of 10 and a sweep of 60 degrees the
        // start becomes -20, and StartRotation swings from there to 40.
        euler.y -= _rotationAngle * 0.5f;
        pivot->SetLocalEulerAngles(euler);
        _startLocalRotation = euler;
    }
    // Kept so that Repaired can give a camera that is not alerted its calm colour back.
    if (FieldOfView* cone = GetFieldOfView()) _startColorFieldOfView = cone->CurrentColor();
    if (FillTimer* timer = GetFillTimer()) timer->StopTimer();
}

void SurveillanceCamera::OnDestroy() {
    _rotationSequence.Kill();
    _pivotTween.Kill();
    _headTween.Kill();
    // The countdown is a child destroyed with the camera, possibly already freed; it stops
    // its own timer when it goes.
}

void SurveillanceCamera::PlaySound(int sound) {
    const auto key = static_cast<Core::SoundGameplay>(sound);
    // Recorded before the audio manager is looked up, so the list also holds sounds requested
    // while no manager exists.
    _playedSounds.push_back(SoundKey(key));
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySound(key);
}

// Kills both stored tweens and then whatever else is tweening the pivot, so that whoever calls
// this can start a new motion with nothing else driving the same transform.
void SurveillanceCamera::KillPivotTweens() {
    _rotationSequence.Kill();
    _pivotTween.Kill();
    if (_parts.rotator) engine::Tweens::Kill(_parts.rotator);
}

void SurveillanceCamera::SetEnableAI(bool isEnable) {
    // Makes sure the start rotation has been recorded, since StartRotation builds both ends of the
    // sweep from it.
    OnEnable();
    _isEnabledAi = isEnable;
    StartRotation();
}

void SurveillanceCamera::StartRotation() {
    KillPivotTweens();
    engine::Transform* pivot = _parts.rotator;
    if (!pivot) return;
    const glm::quat start = engine::EulerToQuat(_startLocalRotation);
    const glm::quat end =
        engine::EulerToQuat(_startLocalRotation + glm::vec3(0.0f, _rotationAngle, 0.0f));
    _rotationSequence = engine::Tweens::Sequence();
    // One cycle goes out, waits, comes back and waits again: a sweep time of 3 s and a pause of 1
    // s make 8 s. It ends at the start rotation, so the loop repeats without a jump.
    _rotationSequence
        .Append(engine::Tweens::LocalRotate(*pivot, end, _rotationTime)
                    .SetEase(engine::Ease::InOutSine))
        .AppendInterval(_delayBeforeNextRotation)
        .Append(engine::Tweens::LocalRotate(*pivot, start, _rotationTime)
                    .SetEase(engine::Ease::InOutSine))
        .AppendInterval(_delayBeforeNextRotation);
    _rotationSequence.SetLoops(-1);
    // A camera that is broken when its station wakes stays still until it is repaired.
    if (!_isWorking || _isAlert) _rotationSequence.Pause();
}

// Depends on the AI flag alone: a broken or alerted camera goes on drawing its cone, in the colour
// last set.
void SurveillanceCamera::Update() {
    if (!_isEnabledAi) return;
    if (FieldOfView* cone = GetFieldOfView()) cone->DrawFieldOfView();
}

void SurveillanceCamera::FixedUpdate() {
    DetectVisibleTargets();
}

void SurveillanceCamera::DetectVisibleTargets() {
    FieldOfView* cone = GetFieldOfView();
    if (!_isWorking || !_isEnabledAi || _isAlert || !cone) return;
    const GameManager* manager = GameManager::Instance();
    // Outside the Gameplay state no alarm can be raised from here, though the search below still
    // runs.
    if (manager && manager->GetGameState() == GameState::Gameplay) {
        TargetDetectionHelper::DetectionHelp(
            *cone, [this](const glm::vec3& position, bool isSeeBody, bool isInst) {
                StartAlert(position, isSeeBody, isInst);
            });
    }
    // The flag is tested again because the detection callback above may have called StartAlert,
    // after which this camera has no more need to search.
    if (!_isAlert) cone->FindVisibleTargets();
}

void SurveillanceCamera::StartAlert(const glm::vec3& alertObjectPosition, bool, bool) {
    if (_isAlert) return;
    // Set before anything else is called, so the alarm is raised once and a nested or repeated
    // call returns at the top.
    _isAlert = true;
    if (FieldOfView* cone = GetFieldOfView())
        cone->SetColor(kFieldOfViewAlertColor, kFieldOfViewAlertColorTime);
    if (_parts.alertParticle) _parts.alertParticle->Play();
    PlaySound(static_cast<int>(Core::SoundGameplay::CameraAlarm));
    // The sweep is killed here, not paused: from now on the pivot belongs to the turn below.
    KillPivotTweens();
    if (engine::Transform* pivot = _parts.rotator) {
        const glm::vec3 d = alertObjectPosition - pivot->Position();
        // Only the horizontal offset counts, so the camera turns without pitching. A target
        // straight above or below gives no heading and the turn is skipped. Yaw 0 faces +Z; an
        // offset of 3 along +X gives atan2(3, 0), or 90 degrees.
        if (glm::length(glm::vec2(d.x, d.z)) > 1e-4f) {
            const glm::quat face =
                glm::angleAxis(std::atan2(d.x, d.z), glm::vec3(0.0f, 1.0f, 0.0f));
            _pivotTween = engine::Tweens::Rotate(*pivot, face, kAlertTurnTime);
        }
    }
    // Passes the alarm to the living enemies of the station that are not alerted yet. Each gets a
    // point just ahead of itself, not the place the camera saw, and isInst is false, so a
    // SimpleEnemy still waits out its run delay.
    if (LevelPreset* station = GetComponentInParent<LevelPreset>()) {
        for (Enemy* enemy : station->Enemies()) {
            if (!enemy || !enemy->IsLive() || enemy->IsAlert()) continue;
            const engine::Transform& t = enemy->GetTransform();
            enemy->StartAlert(t.Position() + t.Forward(), false, false);
        }
    }
}

void SurveillanceCamera::Interact(const glm::vec3&) {
    Hit();
}

void SurveillanceCamera::Hit() {
    // A hit on a camera that is already broken only makes a sound; it neither restarts the repair
    // countdown nor prolongs it.
    if (!_isWorking) {
        PlaySound(static_cast<int>(Core::SoundGameplay::HitGround));
        return;
    }
    PlaySound(static_cast<int>(Core::SoundGameplay::OffCamera));
    _isWorking = false;
    // Paused, not killed, so that Repaired can carry on from the same place in the sweep or in the
    // alert turn.
    _rotationSequence.Pause();
    _pivotTween.Pause();
    if (_parts.brokenParticle) _parts.brokenParticle->Play();
    if (_parts.alertParticle) _parts.alertParticle->Stop(true);
    if (FieldOfView* cone = GetFieldOfView()) cone->SetColor(_brokenColor, kBrokenColorTime);
    if (engine::Transform* head = _parts.rotatorVisual) {
        _headTween.Kill();
        _headTween =
            engine::Tweens::LocalRotate(*head, glm::vec3(kBrokenTilt, 0.0f, 0.0f), kBrokenTiltTime)
                .SetEase(engine::Ease::OutElastic);
    }
    // Both ways end in Repaired after _delayForRepair. Without a display a delayed call does the
    // waiting, and keeping it in _headTween lets OnDestroy cancel it.
    if (FillTimer* timer = GetFillTimer())
        timer->StartTimer(_delayForRepair, [this] { Repaired(); });
    else
        _headTween = engine::Tweens::DelayedCall(_delayForRepair, [this] { Repaired(); });
}

void SurveillanceCamera::Repaired() {
    // A camera whose station was left stays broken.
    if (!_isEnabledAi) return;
    _isWorking = true;
    if (_parts.brokenParticle) _parts.brokenParticle->Stop(true);
    // An alerted camera takes up its turn towards the sighting and shows its alert effect again.
    // Its sweep was killed by StartAlert, so only a calm camera resumes sweeping.
    if (_isAlert) {
        if (_parts.alertParticle) _parts.alertParticle->Play();
        _pivotTween.Play();
    } else {
        _rotationSequence.Play();
    }
    if (engine::Transform* head = _parts.rotatorVisual) {
        _headTween.Kill();
        _headTween = engine::Tweens::LocalRotate(*head, glm::vec3(0.0f), kRepairTiltTime)
                         .SetEase(engine::Ease::OutSine);
    }
    // The alert outlasts the repair, so an alerted camera goes back to the alert colour and not to
    // the calm one.
    if (FieldOfView* cone = GetFieldOfView())
        cone->SetColor(_isAlert ? kFieldOfViewAlertColor : _startColorFieldOfView,
                       kRepairColorTime);
}

SurveillanceCamera* BuildSurveillanceCamera(engine::SceneObject& object,
                                            const SurveillanceCameraData& data) {
    engine::Engine& e = object.GetEngine();
    using engine::rig::BoxMesh;
    using engine::rig::ColourMaterial;
    using engine::rig::CylinderMesh;
    const auto part = [&](engine::Transform& parent, const char* name,
                          std::shared_ptr<const engine::Mesh> mesh, glm::vec3 colour, glm::vec3 at,
                          glm::quat rotation = glm::quat(1, 0, 0, 0)) {
        engine::MeshRenderer& r =
            engine::rig::AddPart(e, parent, name, std::move(mesh),
                                 ColourMaterial(name, glm::vec4(colour, 1.0f), 0.4f), at, rotation);
        return &r.GetSceneObject();
    };
    engine::Transform& root = object.GetTransform();
    // The bracket reaches back to the wall behind the head.
    part(root, "Mount", BoxMesh({0.16f, 0.16f, 0.6f}), {0.3f, 0.3f, 0.32f}, {0, 0.05f, -0.3f});
    // The rotator carries both the head and the cone base, so the sweep turns them together. The
    // head is a separate child because it alone is enlarged and tilted when broken; the cone keeps
    // its size and does not droop with it.
    engine::SceneObject* rotator = e.CreateObject("Rotator", &root);
    engine::SceneObject* head = e.CreateObject("Head", &rotator->GetTransform());
    head->GetTransform().SetLocalScale(glm::vec3(kHeadScale));
    part(head->GetTransform(), "Body", BoxMesh({0.26f, 0.22f, 0.46f}), {0.92f, 0.92f, 0.88f},
         {0, 0, 0.08f});
    part(head->GetTransform(), "Lens", CylinderMesh(0.08f, 0.08f), {0.05f, 0.05f, 0.08f},
         {0, 0, 0.33f}, engine::rig::YToZ());
    {
        // Added directly, not through `part`, because the glow needs the renderer and `part`
        // returns the scene object.
        engine::MeshRenderer& led = engine::rig::AddPart(
            e, head->GetTransform(), "Led", engine::rig::SphereMesh(0.03f),
            ColourMaterial("CameraLed", {1.0f, 0.1f, 0.1f, 1.0f}, 0.0f), {0.08f, 0.12f, 0.2f});
        led.EditMaterial().emission = {0.9f, 0.1f, 0.1f};
    }
    // Shots hit the head and guards see it: a kinematic body on the ragdoll layer.
    {
        const int layer = engine::Physics::NameToLayer("EnemyRagdoll");
        // A negative index means the layer is not defined; the head then keeps the layer it has.
        if (layer >= 0) head->SetLayer(layer);
        head->SetTag(std::string(kSurveillanceCameraTag));
        auto* collider = head->AddComponent<engine::BoxCollider>();
        collider->SetSize({0.34f, 0.3f, 0.56f});
        collider->SetCenter({0, 0, 0.08f});
        auto* body = head->AddComponent<engine::Rigidbody>();
        body->SetIsKinematic(true);
        body->SetUseGravity(false);
    }
    // Height of the camera over its floor, at least 0.1 m in case it is placed at or below it. A
    // pose at y 4 over a floor at 1 gives 3, and the cone base is then lowered by 3 so that it
    // lies at floor level.
    const float eye = std::max(data.pose.position.y - data.floor, 0.1f);
    engine::SceneObject* coneBase = e.CreateObject("ConeBase", &rotator->GetTransform());
    coneBase->GetTransform().SetLocalPosition({0.0f, -eye, 0.0f});
    FieldOfViewSettings view;
    view.viewRadius = data.viewRadius;
    view.viewAngle = data.viewAngle;
    view.eyeHeight = eye;
    view.color = kCameraCalmColor;
    FieldOfView* cone = BuildFieldOfView(*coneBase, view);

    engine::SceneObject* effects = e.CreateObject("Effects", &root);
    // The component goes on the caller's object, and its timings come from the level data, so
    // cameras in one level can differ in sweep and repair time.
    auto* camera = object.AddComponent<SurveillanceCamera>();
    camera->_rotationAngle = data.sweepAngle;
    camera->_rotationTime = data.sweepTime;
    camera->_delayBeforeNextRotation = data.sweepPause;
    camera->_delayForRepair = data.repairSeconds;
    head->AddComponent<SurveillanceCameraHead>()->camera = camera;
    SurveillanceCamera::Parts parts;
    parts.fieldOfView = cone;
    parts.rotator = &rotator->GetTransform();
    parts.rotatorVisual = &head->GetTransform();
    parts.brokenParticle =
        Effect(e, effects->GetTransform(), "BrokenParticle", {1.0f, 0.8f, 0.3f, 1.0f}, true, 10.0f);
    parts.alertParticle =
        Effect(e, effects->GetTransform(), "AlertParticle", {1.0f, 0.1f, 0.1f, 1.0f}, true, 6.0f);
    // Attached to the root and not to the rotator, so the countdown stays above the camera while
    // the head sweeps. The camera reaches it through its parts, and Hit starts it.
    parts.fillTimer = BuildFillTimer(object, {0.0f, 0.6f, 0.0f}, {0.3f, 0.8f, 1.0f, 1.0f});
    camera->SetParts(parts);
    return camera;
}

}  // namespace fletch
