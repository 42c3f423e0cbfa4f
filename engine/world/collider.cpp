/*
 * Turns collider components into shape descriptions for the physics world and solids for
 * navigation. Shape setters store their value and go through ShapeChanged, which takes the
 * collider out of the world and queues it with the physics system to be built again. Describe
 * checks the stored fields, bakes in the world scale and fills a ColliderDesc, or logs the fault
 * and returns false. AddToNavGeometry works separately from the live transform, so it does not
 * depend on the collider being in the physics world.
 */
#include "engine/world/collider.h"

#include "engine/core/log.h"
#include "engine/nav/nav_geometry.h"
#include "engine/physics/physics_world.h"
#include "engine/world/physics_system.h"
#include "engine/world/rigidbody.h"
#include "engine/world/world_internal.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

// Searches the collider's own object first, then each parent up to the root, so the nearest body
// wins. A dead, disabled or inactive Rigidbody is passed over, which lets the collider join one
// further up. Null means the collider is static.
Rigidbody* FindAttachedRigidbody(const Collider& collider) {
    for (const Transform* t = &collider.GetTransform(); t; t = t->Parent()) {
        for (const auto& c : t->GetSceneObject().Components()) {
            auto* rb = dynamic_cast<Rigidbody*>(c.get());
            if (rb && rb->IsAlive() && rb->IsActiveAndEnabled()) return rb;
        }
    }
    return nullptr;
}

// Collider ----------------------------------------------------------------------------------

Collider::~Collider() = default;

// Until this runs `_system` is null. ShapeChanged and OnDestroy test for that, so setters may be
// used earlier: they only store their values, and OnEnable queues the collider later.
void Collider::Awake() {
    _system = &PhysicsSystem::Of(GetEngine());
}

void Collider::OnEnable() {
    _system->Queue(this);
}

void Collider::OnDisable() {
    // The extra argument sets switching off apart from the unbinding in OnDestroy and
    // ShapeChanged. A static body can be parked while its collider is off, and OnDestroy drops
    // that one separately.
    _system->UnbindCollider(this, true);
}

void Collider::OnDestroy() {
    if (!_system) return;
    _system->UnbindCollider(this);
    _system->DropParkedStatic(this);
}

// Unbinds at once but queues only an active collider. One that is switched off keeps its new
// fields and is queued by OnEnable. Queuing it here would put a disabled collider back into the
// world.
void Collider::ShapeChanged() {
    if (!_system) return;
    _system->UnbindCollider(this);
    if (IsActiveAndEnabled()) _system->Queue(this);
}

void Collider::Refresh() {
    ShapeChanged();
}

// Does not go through ShapeChanged, since the shape stays the same. Without a handle the flag is
// only stored, and Describe copies it into the next description.
void Collider::SetIsTrigger(bool isTrigger) {
    if (_isTrigger == isTrigger) return;
    _isTrigger = isTrigger;
    // The handle switches in place, so touching pairs end normally on the next step.
    if (_handle) _handle->SetTrigger(isTrigger);
}

// A bad centre is refused here and the old one stays. Sizes and radii are stored unchecked, and
// Describe refuses them when the shape is built.
void Collider::SetCenter(const glm::vec3& center) {
    if (!Finite(center)) {
        Log::Error("Collider on \"{}\": center is not finite", GetSceneObject().Name());
        return;
    }
    _center = center;
    ShapeChanged();
}

// While in the world, this returns the body the collider was actually joined to, null if static.
// Otherwise it searches the parents for the body it would join as things stand now.
Rigidbody* Collider::AttachedRigidbody() const {
    if (_handle) return _attached;
    return FindAttachedRigidbody(*this);
}

// BoxCollider ---------------------------------------------------------------------------------

void BoxCollider::SetSize(const glm::vec3& size) {
    _size = size;
    ShapeChanged();
}

bool BoxCollider::Describe(const glm::vec3& scale, ColliderDesc& out) const {
    const glm::vec3 size = _size * scale;
    // The negated test also catches NaN, for which every comparison is false. Infinity passes > 0,
    // so Finite is needed as well. Size (2, 1, 1) at scale (1, 3, 1) gives full extents (2, 3, 1).
    if (!(size.x > 0.0f && size.y > 0.0f && size.z > 0.0f) || !Finite(size)) {
        Log::Error(
            "BoxCollider on \"{}\": size ({}, {}, {}) at scale ({}, {}, {}) must be > 0 on "
            "every axis",
            GetSceneObject().Name(), _size.x, _size.y, _size.z, scale.x, scale.y, scale.z);
        return false;
    }
    out = ColliderDesc::Box(size, Center() * scale);
    out.isTrigger = IsTrigger();
    return true;
}

bool BoxCollider::AddToNavGeometry(NavGeometry& geometry) const {
    const Transform& t = GetTransform();
    // AddBox gets half extents, with position and rotation passed apart. Size 2 at scale 3 gives 3
    // on that axis. The absolute scale keeps a mirrored object from yielding negative extents, and
    // a flat box is left out without logging.
    const glm::vec3 half = _size * AbsScale(t) * 0.5f;
    if (!(half.x > 0.0f && half.y > 0.0f && half.z > 0.0f)) return false;
    return geometry.AddBox(t.TransformPoint(Center()), half, t.Rotation());
}

// SphereCollider ------------------------------------------------------------------------------

void SphereCollider::SetRadius(float radius) {
    _radius = radius;
    ShapeChanged();
}

bool SphereCollider::Describe(const glm::vec3& scale, ColliderDesc& out) const {
    // A sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1, 2, 3)
    // becomes 1.5. The centre offset is still scaled axis by axis.
    const float r = _radius * std::max({scale.x, scale.y, scale.z});
    if (!(r > 0.0f) || !std::isfinite(r)) {
        Log::Error("SphereCollider on \"{}\": radius {} at scale {} must be > 0",
                   GetSceneObject().Name(), _radius, std::max({scale.x, scale.y, scale.z}));
        return false;
    }
    out = ColliderDesc::Sphere(r, Center() * scale);
    out.isTrigger = IsTrigger();
    return true;
}

// CapsuleCollider -----------------------------------------------------------------------------

void CapsuleCollider::SetRadius(float radius) {
    _radius = radius;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    _height = height;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
    // Describe uses the direction as an index into the scale vector, so anything outside 0..2 must
    // never be stored.
    if (axis < 0 || axis > 2) {
        Log::Error("CapsuleCollider on \"{}\": direction {} must be 0 (X), 1 (Y) or 2 (Z)",
                   GetSceneObject().Name(), axis);
        return;
    }
    _direction = axis;
    ShapeChanged();
}

bool CapsuleCollider::Describe(const glm::vec3& scale, ColliderDesc& out) const {
    const int a = _direction;
    // The modulo picks the two axes across the capsule: for direction 1 (Y) they are 2 (Z) and 0
    // (X). Radius 0.5 and height 2 at scale (1, 2, 3) give radius 1.5 and height 4.
    const float across = std::max(scale[(a + 1) % 3], scale[(a + 2) % 3]);
    const float r = _radius * across;
    const float h = _height * scale[a];
    if (!(r > 0.0f) || !std::isfinite(r)) {
        Log::Error("CapsuleCollider on \"{}\": radius {} at scale {} must be > 0",
                   GetSceneObject().Name(), _radius, across);
        return false;
    }
    if (!(h >= 0.0f) || !std::isfinite(h)) {
        Log::Error("CapsuleCollider on \"{}\": height {} must be >= 0", GetSceneObject().Name(),
                   _height);
        return false;
    }
    out = ColliderDesc::Capsule(r, h, a, Center() * scale);
    out.isTrigger = IsTrigger();
    return true;
}

// MeshCollider --------------------------------------------------------------------------------

void MeshCollider::SetMesh(std::vector<glm::vec3> vertices, std::vector<uint32_t> indices) {
    _vertices = std::move(vertices);
    _indices = std::move(indices);
    // Describe compares only the scale to decide whether the bake is still good. Without this
    // reset, a new mesh at the same scale would keep the old triangles.
    _baked.reset();
    ShapeChanged();
}

bool MeshCollider::Describe(const glm::vec3& scale, ColliderDesc& out) const {
    const std::string& name = GetSceneObject().Name();
    if (_indices.empty() || _vertices.empty()) {
        Log::Error("MeshCollider on \"{}\": the mesh has no triangles", name);
        return false;
    }
    if (_indices.size() % 3 != 0) {
        Log::Error("MeshCollider on \"{}\": indices count {} is not a multiple of 3", name,
                   _indices.size());
        return false;
    }
    // Every index is checked before the mesh is handed on, because one past the end would read
    // outside the vertex array. This runs on each Describe, even when the bake is reused.
    for (size_t i = 0; i < _indices.size(); ++i) {
        if (_indices[i] >= _vertices.size()) {
            Log::Error("MeshCollider on \"{}\": indices[{}] = {} is not below the {} vertices",
                       name, i, _indices[i], _vertices.size());
            return false;
        }
    }
    for (size_t i = 0; i < _vertices.size(); ++i) {
        if (!Finite(_vertices[i])) {
            Log::Error("MeshCollider on \"{}\": vertices[{}] is not finite", name, i);
            return false;
        }
    }
    // The scale is multiplied into a copy, so `_vertices` stays in local units and can be baked
    // again for another scale. A fresh mesh is made instead of changing the old one, which earlier
    // descriptions may still share.
    if (!_baked || _bakedFor != scale) {
        auto mesh = std::make_shared<TriangleMesh>();
        mesh->vertices.reserve(_vertices.size());
        for (const glm::vec3& v : _vertices) mesh->vertices.push_back(v * scale);
        mesh->indices = _indices;
        _baked = std::move(mesh);
        _bakedFor = scale;
    }
    out = ColliderDesc::Mesh(_baked);
    out.isTrigger = IsTrigger();
    return true;
}

bool MeshCollider::AddToNavGeometry(NavGeometry& geometry) const {
    if (_vertices.empty() || _indices.empty()) return false;
    const Transform& t = GetTransform();
    std::vector<glm::vec3> world;
    world.reserve(_vertices.size());
    // Uses the full transform on the local vertices, not the baked copy, which holds scale but no
    // position or rotation.
    for (const glm::vec3& v : _vertices) world.push_back(t.TransformPoint(v));
    return geometry.AddTriangles(world, _indices, NavArea::Walkable, GetSceneObject().Name());
}

}  // namespace engine
