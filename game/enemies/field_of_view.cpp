#include "game/enemies/field_of_view.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/scene/mesh_renderer.h"
#include "engine/world/collider.h"
#include "engine/world/physics_system.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace fletch {
namespace {

// Angle between two vectors in degrees, 0 when either is (nearly) zero.
float AngleBetween(const glm::vec3& a, const glm::vec3& b) {
    const float denominator = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    if (denominator < 1e-15f) return 0.0f;
    const float cosine = std::clamp(glm::dot(a, b) / denominator, -1.0f, 1.0f);
    return glm::degrees(std::acos(cosine));
}

// Nearest integer, halves to the even neighbour (50 x 0.4 = 20, 2.5 -> 2, 3.5 -> 4).
int RoundHalfEven(float x) {
    const double floor = std::floor(static_cast<double>(x));
    const double fraction = static_cast<double>(x) - floor;
    double result = floor;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0)) result += 1.0;
    return static_cast<int>(result);
}

// The edge refinement runs at most this many casts per edge (a bad value must not hang a frame).
constexpr float kMaxEdgeResolveIteractions = 32.0f;
// Alpha of the fan's rim relative to its apex: the cone fades toward its reach.
constexpr float kRimAlpha = 0.7f;

bool raysKeptForLater = true;

// World yaw of a direction, degrees.
float YawOf(const glm::vec3& forward) {
    return glm::degrees(std::atan2(forward.x, forward.z));
}

}  // namespace

void FieldOfView::SetRaysKeptForLater(bool kept) {
    raysKeptForLater = kept;
}

bool FieldOfView::RaysKeptForLater() {
    return raysKeptForLater;
}

FieldOfView::FieldOfView() = default;

FieldOfView::~FieldOfView() = default;

bool FieldOfView::CheckPositive(float value, const char* field, float kept) const {
    if (value > 0.0f && std::isfinite(value)) return true;
    engine::Log::Error("FieldOfView '{}': {} must be > 0, got {}; kept {}", GetSceneObject().Name(),
                       field, value, kept);
    return false;
}

void FieldOfView::SetViewRadius(float metres) {
    if (CheckPositive(metres, "_viewRadius", _viewRadius)) _viewRadius = metres;
}

void FieldOfView::SetViewAngle(float degrees) {
    if (!CheckPositive(degrees, "_viewAngle", _viewAngle)) return;
    if (degrees > 360.0f) {
        engine::Log::Error("FieldOfView '{}': _viewAngle must be at most 360, got {}; kept {}",
                           GetSceneObject().Name(), degrees, _viewAngle);
        return;
    }
    _viewAngle = degrees;
}

void FieldOfView::SetEyeHeight(float metres) {
    if (!(metres >= 0.0f) || !std::isfinite(metres)) {
        engine::Log::Error("FieldOfView '{}': _eyeHeight must be >= 0, got {}; kept {}",
                           GetSceneObject().Name(), metres, _eyeHeight);
        return;
    }
    _eyeHeight = metres;
    PlaceViewMesh();
}

void FieldOfView::SetMeshResolution(float raysPerDegree) {
    if (CheckPositive(raysPerDegree, "_meshResolution", _meshResolution))
        _meshResolution = raysPerDegree;
}

void FieldOfView::SetEdgeResolveIteractions(float steps) {
    if (!(steps >= 0.0f && steps <= kMaxEdgeResolveIteractions)) {
        engine::Log::Error(
            "FieldOfView '{}': _edgeResolveIteractions must be within 0..{}, got {}; kept {}",
            GetSceneObject().Name(), kMaxEdgeResolveIteractions, steps, _edgeResolveIteractions);
        return;
    }
    _edgeResolveIteractions = steps;
}

void FieldOfView::SetEdgeDstThreshold(float metres) {
    if (!(metres >= 0.0f) || !std::isfinite(metres)) {
        engine::Log::Error("FieldOfView '{}': _edgeDstThreshold must be >= 0, got {}; kept {}",
                           GetSceneObject().Name(), metres, _edgeDstThreshold);
        return;
    }
    _edgeDstThreshold = metres;
}

void FieldOfView::Apply(const FieldOfViewSettings& s) {
    SetViewRadius(s.viewRadius);
    SetViewAngle(s.viewAngle);
    SetEyeHeight(s.eyeHeight);
    SetMeshResolution(s.meshResolution);
    SetEdgeResolveIteractions(s.edgeResolveIteractions);
    SetEdgeDstThreshold(s.edgeDstThreshold);
    TakeDefaultMasks();
    if (s.targetMask) _targetMask = *s.targetMask;
    if (s.obstacleMask) _obstacleMask = *s.obstacleMask;
    _startColor = s.color;
    if (engine::MeshRenderer* renderer = _meshRenderer.Get();
        renderer && !renderer->materials.empty()) {
        _colorTween.Kill();
        if (const auto& shared = renderer->materials[0].Shared()) shared->colour = s.color;
        renderer->materials[0].DropInstance();
    }
}

void FieldOfView::SetTargetMask(engine::LayerMask mask) {
    TakeDefaultMasks();
    _targetMask = mask;
}

void FieldOfView::SetObstacleMask(engine::LayerMask mask) {
    TakeDefaultMasks();
    _obstacleMask = mask;
}

void FieldOfView::TakeDefaultMasks() {
    if (_isMaskSet) return;
    _isMaskSet = true;
    _targetMask = engine::Physics::GetMask({"EnemyRagdoll"});
    _obstacleMask = engine::Physics::GetMask({"Default"});
}

void FieldOfView::Awake() {
    TakeDefaultMasks();
    // Room for a crowded station (16 guards of 11 ragdoll colliders) and a drawn fan with
    // its edge points, so that the lists do not grow during play.
    _candidates.reserve(192);
    _sightings.reserve(192);
    _visibleTargets.reserve(192);
    _viewPoints.reserve(128);
    _viewMesh = std::make_shared<engine::Mesh>();
    _viewMesh->SetDynamic(true);
    engine::SceneObject* fan = GetEngine().CreateObject("ViewMesh", &GetTransform());
    auto* renderer = fan->AddComponent<engine::MeshRenderer>();
    _meshRenderer = renderer;
    renderer->onWillRender = [this] { BuildFanIfDue(); };
    auto material = std::make_shared<engine::Material>();
    material->name = "ViewMesh";
    material->colour = _startColor;
    material->transparent = true;
    material->unlit = true;
    material->doubleSided = true;
    renderer->SetMaterial(std::move(material));
    renderer->mesh = _viewMesh;
    PlaceViewMesh();
}

void FieldOfView::OnDestroy() {
    _colorTween.Kill();
    ForgetWaiting();
}

void FieldOfView::PlaceViewMesh() {
    engine::MeshRenderer* renderer = _meshRenderer.Get();
    if (!renderer) return;
    engine::Transform& fan = renderer->GetTransform();
    if (&fan == &GetTransform()) return;
    fan.SetLocalPositionAndRotation(glm::vec3(0.0f, kFanLift - _eyeHeight, 0.0f),
                                    glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

// Sight ------------------------------------------------------------------------------------

const std::vector<engine::Transform*>& FieldOfView::VisibleTargets() const {
    // A target may have been destroyed since the search (the list outlives a physics step).
    _visibleTargets.clear();
    for (size_t i = 0; i < _sightings.size(); ++i)
        if (_sightings[i].life->alive && IsSeen(i)) _visibleTargets.push_back(_sightings[i].target);
    return _visibleTargets;
}

bool FieldOfView::IsSeen(size_t index) const {
    const Sighting& s = _sightings[index];
    switch (s.state) {
        case Sighting::State::Seen:
            return true;
        case Sighting::State::Hidden:
            return false;
        case Sighting::State::Waiting:
            CastWaiting(s);
            return s.state == Sighting::State::Seen;
        case Sighting::State::Edge:
            break;
    }
    // An edge ray adds its target only when the list does not hold it yet.
    bool earlier = false;
    for (size_t i = 0; i < index && !earlier; ++i)
        earlier = _sightings[i].target == s.target && IsSeen(i);
    s.state = earlier ? Sighting::State::Hidden : Sighting::State::Seen;
    return !earlier;
}

void FieldOfView::CastWaiting(const Sighting& s) const {
    // The obstacles are as they were when the ray was kept (the physics system calls
    // OnSceneryChange before they change), so this is the answer the ray had then.
    engine::PhysicsHit hit;
    bool seen = true;
    if (engine::PhysicsSystem::Of(const_cast<FieldOfView*>(this)->GetEngine())
            .RaycastAsBuilt(s.origin, s.direction, s.distance, &hit, _obstacleMask,
                            engine::Physics::QTI::UseGlobal)) {
        const engine::SceneObject* blocker =
            hit.collider ? &hit.collider->GetSceneObject() : nullptr;
        seen = blocker == s.object;
    }
    s.state = seen ? Sighting::State::Seen : Sighting::State::Hidden;
}

void FieldOfView::CastAllWaiting() const {
    for (const Sighting& s : _sightings)
        if (s.state == Sighting::State::Waiting) CastWaiting(s);
}

void FieldOfView::OnSceneryChange(const void* self) {
    const auto& cone = *static_cast<const FieldOfView*>(self);
    cone._isWaiting = false;  // the physics system has dropped the call
    cone.CastAllWaiting();
}

void FieldOfView::ForgetWaiting() {
    if (!_isWaiting) return;
    _isWaiting = false;
    if (auto* physics = GetEngine().GetSystem<engine::PhysicsSystem>())
        physics->ForgetSceneryCall(this);
}

float FieldOfView::Yaw() const {
    return YawOf(GetTransform().Forward());
}

glm::vec3 FieldOfView::DirFromAngle(float angleInDegrees, bool angleIsGlobal) const {
    if (!angleIsGlobal) angleInDegrees += Yaw();
    const float a = glm::radians(angleInDegrees);
    return {std::sin(a), 0.0f, std::cos(a)};
}

ViewCastInfo FieldOfView::GetViewCast(float gloabalAngle, engine::LayerMask layerMask) const {
    const glm::vec3 direction = DirFromAngle(gloabalAngle, true);
    const glm::vec3 origin = GetTransform().Position();
    ViewCastInfo info;
    info.Angle = gloabalAngle;
    engine::PhysicsHit hit;
    if (engine::Physics::Raycast(origin, direction, hit, _viewRadius, layerMask)) {
        info.IsHit = true;
        info.Point = hit.point;
        info.Distance = hit.distance;
        info.HitObject = hit.collider ? &hit.collider->GetSceneObject() : nullptr;
    } else {
        info.Point = origin + direction * _viewRadius;
        info.Distance = _viewRadius;
    }
    return info;
}

const FieldOfView::ConeShape& FieldOfView::ShapeFor(const glm::vec3& forward) {
    ConeShape& s = _coneShape;
    if (s.known && std::memcmp(&s.forward, &forward, sizeof forward) == 0 &&
        std::memcmp(&s.viewAngle, &_viewAngle, sizeof _viewAngle) == 0)
        return s;
    // The cosines of the half-angle a hair inside and outside it settle every direction
    // clear of the edge without the arc cosine; within the hair the exact angle decides.
    constexpr float kEdgeHair = 1e-3f;  // rad, far beyond the arc cosine's rounding
    const float halfAngle = _viewAngle / 2.0f;
    const float halfRadians = glm::radians(halfAngle);
    s.forward = forward;
    s.viewAngle = _viewAngle;
    s.known = true;
    s.forwardLength = glm::length(forward);
    s.cosInside = std::cos(std::max(halfRadians - kEdgeHair, 0.0f));
    s.cosOutside = std::cos(std::min(halfRadians + kEdgeHair, glm::pi<float>()));
    s.frontOnly = halfRadians + kEdgeHair < glm::half_pi<float>() - kEdgeHair &&
                  std::abs(glm::dot(forward, forward) - 1.0f) < 1e-3f;
    s.yaw = YawOf(forward);
    s.edgeDirections[0] = DirFromAngle(s.yaw - halfAngle, true);
    s.edgeDirections[1] = DirFromAngle(s.yaw + halfAngle, true);
    return s;
}

void FieldOfView::FindVisibleTargets() {
    if (!GetSceneObject().ActiveInHierarchy()) return;
    _sightings.clear();
    auto add = [this](engine::Transform& target, Sighting::State state) -> Sighting& {
        Sighting& s = _sightings.emplace_back();
        s.target = &target;
        s.life = target.GetSceneObject().LifeToken();
        s.object = &target.GetSceneObject();
        s.state = state;
        return s;
    };
    // Rays can wait only where every obstacle layer is watched through a layer tree (the
    // whole broad phase reorders itself every step, and the order settles exact ties).
    engine::PhysicsSystem& physics = engine::PhysicsSystem::Of(GetEngine());
    const bool mayWait = raysKeptForLater && physics.WalksLayerTrees(_obstacleMask);
    bool waiting = false;

    const engine::Transform& self = GetTransform();
    const glm::vec3 origin = self.Position();
    const glm::vec3 forward = self.Forward();
    const float halfAngle = _viewAngle / 2.0f;
    // Only colliders whose centre lies inside the cone can be seen, and that test is cheap:
    // the physics world runs its exact contact test with the sphere of reach only on bodies
    // with such a collider (most ragdoll bodies in reach are behind or beside the watcher).
    const ConeShape& shape = ShapeFor(forward);
    struct Cone {
        glm::vec3 origin, forward;
        float halfAngle;
        float forwardLength;
        float cosInside, cosOutside;
        bool frontOnly;  // narrower than a half-plane, with a unit axis
    } const cone{origin,          forward,          halfAngle,      shape.forwardLength,
                 shape.cosInside, shape.cosOutside, shape.frontOnly};
    auto inCone = [](const void* context, const engine::Collider& collider) {
        const Cone& c = *static_cast<const Cone*>(context);
        const glm::vec3 toTarget = collider.GetTransform().Position() - c.origin;
        if (c.frontOnly) {
            // Clearly behind the eye (by a margin a thousand times the rounding of the
            // products): the cosine below would be negative, so outside, without its root
            // and divisions. Most colliders in reach are behind or beside the watcher.
            const glm::vec3 products = c.forward * toTarget;
            const float along = products.x + products.y + products.z;
            const float scale = std::abs(products.x) + std::abs(products.y) + std::abs(products.z);
            if (along < -1e-3f * scale && glm::dot(toTarget, toTarget) > 1e-8f) return false;
        }
        const float distance = glm::length(toTarget);
        // At the eye there is no direction: the angle counts as 0.
        if (!(distance > 1e-5f)) return AngleBetween(c.forward, glm::vec3(0.0f)) < c.halfAngle;
        if (c.forwardLength >= 1e-15f) {
            // The cosine without making the direction a unit vector first. It can differ
            // from that one's in its last bits, which matters only within rounding of the
            // two hair cosines; there the angle is a hair from the edge, and the exact test
            // below agrees with either shortcut. (An infinite distance gives no cosine and
            // goes to the exact test.)
            const float cosine = glm::dot(c.forward, toTarget) / (c.forwardLength * distance);
            if (cosine > c.cosInside) return true;
            if (cosine < c.cosOutside) return false;
        }
        return AngleBetween(c.forward, toTarget / distance) < c.halfAngle;
    };
    // The edge rays against the targets come with the overlap: its walk of the broad phase
    // serves them (the same hits as GetViewCast's rays, one walk instead of three).
    const std::array<float, 2> edges{shape.yaw - halfAngle, shape.yaw + halfAngle};
    std::array<engine::PhysicsSystem::CentreRay, 2> edgeRays;
    for (size_t i = 0; i < edges.size(); ++i) edgeRays[i].direction = shape.edgeDirections[i];
    physics.OverlapSphere(origin, _viewRadius, _candidates, _targetMask,
                          engine::Physics::QTI::UseGlobal, inCone, &cone, edgeRays);
    for (engine::Collider* candidate : _candidates) {
        engine::Transform& target = candidate->GetTransform();
        const glm::vec3 toTarget = target.Position() - origin;
        const float distance = glm::length(toTarget);
        const glm::vec3 direction = distance > 1e-5f ? toTarget / distance : glm::vec3(0.0f);
        if (!(distance > 1e-5f)) {
            add(target, Sighting::State::Seen);
            continue;
        }
        if (mayWait) {
            Sighting& s = add(target, Sighting::State::Waiting);
            s.origin = origin;
            s.direction = direction;
            s.distance = distance;
            if (!waiting) {
                // Asked before any further query here, which may build what was enabled.
                waiting = true;
                _isWaiting = true;
                physics.CallBeforeSceneryChange(this, _obstacleMask, &OnSceneryChange);
            }
            continue;
        }
        engine::PhysicsHit hit;
        if (engine::Physics::Raycast(origin, direction, hit, distance, _obstacleMask)) {
            const engine::SceneObject* blocker =
                hit.collider ? &hit.collider->GetSceneObject() : nullptr;
            if (blocker != &target.GetSceneObject()) continue;
        }
        add(target, Sighting::State::Seen);
    }
    if (!waiting) ForgetWaiting();

    // A target whose centre is outside the cone may still reach into it across an edge.
    for (size_t i = 0; i < edges.size(); ++i) {
        const float angle = edges[i];
        const engine::PhysicsHit& edgeHit = edgeRays[i].hit;
        engine::SceneObject* hitObject =
            edgeHit.collider ? &edgeHit.collider->GetSceneObject() : nullptr;
        if (!edgeRays[i].found || !hitObject) continue;
        ViewCastInfo onTarget;
        onTarget.IsHit = true;
        onTarget.HitObject = hitObject;
        const ViewCastInfo onObstacle = GetViewCast(angle, _obstacleMask);
        if (onObstacle.IsHit && onObstacle.HitObject != onTarget.HitObject) continue;
        engine::Transform& target = onTarget.HitObject->GetTransform();
        // Added unless the list holds the target; while an earlier sighting of it waits for
        // its ray, that is settled when it is read.
        Sighting::State state = Sighting::State::Seen;
        for (const Sighting& s : _sightings) {
            if (s.target != &target || s.state == Sighting::State::Hidden) continue;
            if (s.state == Sighting::State::Seen) {
                state = Sighting::State::Hidden;
                break;
            }
            state = Sighting::State::Edge;
        }
        if (state != Sighting::State::Hidden) add(target, state);
    }
}

EdgeInfo FieldOfView::FindEdge(const ViewCastInfo& minViewCast,
                               const ViewCastInfo& maxViewCast) const {
    float minAngle = minViewCast.Angle;
    float maxAngle = maxViewCast.Angle;
    EdgeInfo edge;
    for (int i = 0; static_cast<float>(i) < _edgeResolveIteractions; ++i) {
        const float angle = (minAngle + maxAngle) / 2.0f;
        const ViewCastInfo cast = GetViewCast(angle, _obstacleMask);
        const bool jump = std::abs(minViewCast.Distance - cast.Distance) > _edgeDstThreshold;
        if (cast.IsHit == minViewCast.IsHit && !jump) {
            minAngle = angle;
            edge.pointA = cast.Point;
        } else {
            maxAngle = angle;
            edge.pointB = cast.Point;
        }
    }
    return edge;
}

// Drawing ----------------------------------------------------------------------------------

void FieldOfView::SetConeShown(bool shown) {
    if (engine::MeshRenderer* renderer = _meshRenderer.Get()) renderer->visible = shown;
}

bool FieldOfView::IsConeShown() const {
    const engine::MeshRenderer* renderer = _meshRenderer.Get();
    return renderer && renderer->visible && GetSceneObject().ActiveInHierarchy();
}

void FieldOfView::DrawFieldOfView() {
    if (!GetSceneObject().ActiveInHierarchy() || !_viewMesh) return;
    _isFanDue = true;
}

const engine::Mesh* FieldOfView::ViewMesh() const {
    // Reading the fan is drawing it: a fan asked for is built first.
    if (_isFanDue) const_cast<FieldOfView*>(this)->BuildFanIfDue();
    return _viewMesh.get();
}

uint64_t FieldOfView::ScenerySignature() const {
    // Every obstacle collider in reach, by identity and pose, folded into one number. The
    // overlap's cheap test sees each collider the broad phase finds and keeps none, so no
    // exact contact test runs.
    uint64_t signature = 1469598103934665603ull;
    auto fold = [](const void* context, const engine::Collider& collider) {
        uint64_t& h = *static_cast<uint64_t*>(const_cast<void*>(context));
        auto mix = [&h](const void* bytes, size_t n) {
            const auto* b = static_cast<const unsigned char*>(bytes);
            for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
        };
        const engine::Collider* identity = &collider;
        const glm::vec3 position = collider.GetTransform().Position();
        const glm::quat rotation = collider.GetTransform().Rotation();
        const glm::vec3 scale = collider.GetTransform().LossyScale();
        const bool enabled = collider.Enabled();
        mix(&identity, sizeof identity);
        mix(&position, sizeof position);
        mix(&rotation, sizeof rotation);
        mix(&scale, sizeof scale);
        mix(&enabled, sizeof enabled);
        return false;
    };
    std::vector<engine::Collider*>& none = const_cast<std::vector<engine::Collider*>&>(_candidates);
    engine::Physics::OverlapSphereNonAlloc(GetTransform().Position(), _viewRadius, none,
                                           _obstacleMask, engine::Physics::QTI::UseGlobal, fold,
                                           &signature);
    return signature;
}

void FieldOfView::BuildFanIfDue() {
    if (!_isFanDue) return;
    _isFanDue = false;
    if (!GetSceneObject().ActiveInHierarchy() || !_viewMesh) return;
    const engine::Transform& self = GetTransform();
    FanKey key;
    key.eye = self.Position();
    key.forward = self.Forward();
    key.right = self.Right();
    key.viewRadius = _viewRadius;
    key.viewAngle = _viewAngle;
    key.meshResolution = _meshResolution;
    key.edgeResolveIteractions = _edgeResolveIteractions;
    key.edgeDstThreshold = _edgeDstThreshold;
    key.obstacleMask = _obstacleMask;
    key.scenery = ScenerySignature();
    if (_hasFanKey && key == _fanKey) return;
    _fanKey = key;
    _hasFanKey = true;
    BuildFan();
}

void FieldOfView::BuildFan() {
    // An opening angle times resolution below one half still gets one step.
    const int stepCount = std::max(1, RoundHalfEven(_viewAngle * _meshResolution));
    const float stepAngle = _viewAngle / static_cast<float>(stepCount);
    const float firstAngle = Yaw() - _viewAngle / 2.0f;

    _viewPoints.clear();
    ViewCastInfo previous;
    for (int i = 0; i <= stepCount; ++i) {
        const ViewCastInfo cast =
            GetViewCast(firstAngle + stepAngle * static_cast<float>(i), _obstacleMask);
        if (i > 0) {
            const bool jump = std::abs(previous.Distance - cast.Distance) > _edgeDstThreshold;
            if (previous.IsHit != cast.IsHit || (previous.IsHit && cast.IsHit && jump)) {
                const EdgeInfo edge = FindEdge(previous, cast);
                if (glm::dot(edge.pointA, edge.pointA) >= 1e-10f)
                    _viewPoints.push_back(edge.pointA);
                if (glm::dot(edge.pointB, edge.pointB) >= 1e-10f)
                    _viewPoints.push_back(edge.pointB);
            }
        }
        _viewPoints.push_back(cast.Point);
        previous = cast;
    }

    const engine::Transform& self = GetTransform();
    const glm::vec3 eye = self.Position();
    const size_t count = _viewPoints.size();
    std::vector<engine::Vertex>& vertices = _viewMesh->EditVertices();
    std::vector<uint32_t>& indices = _viewMesh->EditIndices();
    vertices.assign(count + 1, engine::Vertex{});
    for (size_t k = 0; k < count; ++k) {
        engine::Vertex& v = vertices[k + 1];
        v.position = self.InverseTransformPoint(_viewPoints[k]);
        const float reach = glm::length(_viewPoints[k] - eye) / _viewRadius;
        v.uv = glm::vec2(0.0f, reach);
        v.colour.a = 1.0f - (1.0f - kRimAlpha) * std::min(reach, 1.0f);
    }
    indices.clear();
    for (size_t k = 0; k + 1 < count; ++k) {
        indices.push_back(0);
        indices.push_back(static_cast<uint32_t>(k + 1));
        indices.push_back(static_cast<uint32_t>(k + 2));
    }
    // Normals from the faces around each vertex (up for a level cone).
    for (engine::Vertex& v : vertices) v.normal = glm::vec3(0.0f);
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        engine::Vertex& a = vertices[indices[t]];
        engine::Vertex& b = vertices[indices[t + 1]];
        engine::Vertex& c = vertices[indices[t + 2]];
        const glm::vec3 n = glm::cross(b.position - a.position, c.position - a.position);
        a.normal += n;
        b.normal += n;
        c.normal += n;
    }
    for (engine::Vertex& v : vertices) {
        const float length = glm::length(v.normal);
        v.normal = length > 1e-12f ? v.normal / length : glm::vec3(0.0f, 1.0f, 0.0f);
    }
}

glm::vec4 FieldOfView::CurrentColor() const {
    const engine::MeshRenderer* renderer = _meshRenderer.Get();
    if (renderer && !renderer->materials.empty())
        if (const auto& shared = renderer->materials[0].Shared()) return shared->colour;
    return _startColor;
}

glm::vec4 FieldOfView::DrawnColor() const {
    const engine::MeshRenderer* renderer = _meshRenderer.Get();
    if (renderer && !renderer->materials.empty())
        if (const engine::Material* m = renderer->materials[0].Get()) return m->colour;
    return _startColor;
}

void FieldOfView::SetColor(const glm::vec4& color, float changeTime) {
    _colorTween.Kill();
    engine::MeshRenderer* renderer = _meshRenderer.Get();
    if (!renderer) return;
    _colorTween =
        engine::Tweens::Color([renderer] { return renderer->EditMaterial(0).colour; },
                              [renderer](glm::vec4 c) { renderer->EditMaterial(0).colour = c; },
                              color, std::max(changeTime, 0.0f))
            .SetLink(&renderer->GetSceneObject());
}

FieldOfView* BuildFieldOfView(engine::SceneObject& owner, const FieldOfViewSettings& settings) {
    engine::SceneObject* object =
        owner.GetEngine().CreateObject("FieldOfView", &owner.GetTransform());
    object->GetTransform().SetLocalPositionAndRotation(glm::vec3(0.0f, settings.eyeHeight, 0.0f),
                                                       glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    auto* fieldOfView = object->AddComponent<FieldOfView>();
    fieldOfView->Apply(settings);
    return fieldOfView;
}

}  // namespace fletch
