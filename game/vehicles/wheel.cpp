/*
 * Binds one raycast wheel of a vehicle body to the mesh that shows it, and replaces that mesh by a
 * free rigid body when the wheel breaks off. SetParts comes first, because the other methods work
 * on the references and the index it stores. The references are fetched again at each use and
 * checked for null, so a wheel without a vehicle, mesh or dust skips that share of the work.
 */
#include "game/vehicles/wheel.h"

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/scene/mesh_renderer.h"
#include "engine/scene/particle_system.h"
#include "engine/world/collider.h"
#include "engine/world/rigidbody.h"
#include "engine/world/vehicle_body.h"

namespace fletch {
namespace {

constexpr float kBrokenWheelMass = 15.0f;     // kg
constexpr float kBrokenSidewaysPush = 3.0f;   // m/s outwards along the car's side
constexpr float kBrokenUpPush = 2.0f;         // m/s up
constexpr float kBrokenForwardPush = -10.0f;  // m/s along world forward

}  // namespace

void Wheel::SetParts(engine::VehicleBody* vehicle, int wheelIndex, engine::Transform* visual,
                     engine::ParticleSystem* dust) {
    _vehicle = vehicle;
    _wheelIndex = wheelIndex;
    _visual = visual ? &visual->GetSceneObject() : nullptr;
    _dust = dust;
}

engine::Transform* Wheel::Visual() const {
    engine::SceneObject* o = _visual.Get();
    return o ? &o->GetTransform() : nullptr;
}

// Returns 0 for a missing vehicle or an index out of range; the strict comparisons in IsSteering
// and IsDriven then make such a wheel neither steering nor driven.
float Wheel::LocalZ() const {
    const engine::VehicleBody* v = _vehicle.Get();
    if (!v || _wheelIndex < 0 || _wheelIndex >= v->WheelCount()) return 0.0f;
    return v->GetWheelDesc(_wheelIndex).connection.z;
}

bool Wheel::IsColliderEnabled() const {
    const engine::VehicleBody* v = _vehicle.Get();
    return v && v->IsWheelEnabled(_wheelIndex);
}

void Wheel::UpdateVisual() {
    engine::VehicleBody* v = _vehicle.Get();
    engine::Transform* visual = Visual();
    // Once Break has switched the raycast wheel off, this leaves the mesh at its last pose.
    if (!v || !visual || !IsColliderEnabled() || !v->IsInWorld()) return;
    const engine::WheelState s = v->GetWheelState(_wheelIndex);
    visual->SetPositionAndRotation(s.position, s.rotation);
}

void Wheel::Break() {
    engine::VehicleBody* v = _vehicle.Get();
    engine::Transform* visual = Visual();
    // Done before the early return, so a wheel with no mesh still stops working. The _brokenWheel
    // check keeps a second call from dropping another copy.
    if (v) v->SetWheelEnabled(_wheelIndex, false);
    if (!visual || _brokenWheel) return;
    engine::Engine& e = GetEngine();
    engine::Transform& car = v ? v->GetTransform() : GetTransform().Root();
    // The copy lives beside the car, not under its body, so that it falls on its own.
    engine::SceneObject* copy = e.CreateObject("BrokenWheel", car.Parent());
    copy->GetTransform().SetPositionAndRotation(visual->Position(), visual->Rotation());
    if (const auto* mesh = visual->GetSceneObject().GetComponent<engine::MeshRenderer>()) {
        auto* r = copy->AddComponent<engine::MeshRenderer>();
        r->mesh = mesh->mesh;
        r->materials = mesh->materials;
    }
    const float radius = v ? v->GetWheelDesc(_wheelIndex).radius : 0.35f;
    auto* collider = copy->AddComponent<engine::CapsuleCollider>();
    collider->SetRadius(radius);
    collider->SetHeight(radius * 2.0f);
    collider->SetDirection(0);
    auto* body = copy->AddComponent<engine::Rigidbody>();
    body->SetMass(kBrokenWheelMass);
    // The side is the sign of the mount's x: at x = -0.8 the push is (-3, 0, 0) in car space, and
    // without a vehicle it goes to +x. Only this part turns with the car; the up and forward
    // pushes are along world axes.
    const float side = v && v->GetWheelDesc(_wheelIndex).connection.x < 0.0f ? -1.0f : 1.0f;
    const glm::vec3 out = car.TransformDirection(glm::vec3(side * kBrokenSidewaysPush, 0, 0));
    body->AddForce(out + glm::vec3(0, kBrokenUpPush, 0) + glm::vec3(0, 0, kBrokenForwardPush),
                   engine::ForceMode::VelocityChange);
    visual->GetSceneObject().SetActive(false);
    _brokenWheel = body;
}

void Wheel::SetActiveDust(bool isEnabled) {
    if (isEnabled == _isDustEnabled) return;
    _isDustEnabled = isEnabled;
    if (engine::ParticleSystem* dust = _dust.Get()) {
        if (isEnabled)
            dust->Play();
        else
            dust->Stop();
    }
}

}  // namespace fletch
