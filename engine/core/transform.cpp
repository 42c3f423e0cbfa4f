/*
 * Keeps each transform's pose relative to its parent and derives the world pose on demand.
 * Changing a pose or parent marks the transform and everything below it dirty and bumps their
 * versions. A later world read goes through LocalToWorldMatrix(), which refreshes dirty ancestors
 * first and caches both matrix and rotation. World-space setters work the other way, converting
 * their argument into the parent's space and storing it as a local value. The free functions at
 * the top convert between Euler angles, directions and quaternions for those setters and getters.
 */
#include "engine/core/transform.h"

#include "engine/core/object.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

glm::quat EulerToQuat(const glm::vec3& d) {
    const glm::vec3 r = glm::radians(d);
    const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

glm::vec3 QuatToEuler(const glm::quat& q) {
    // Inverse of EulerToQuat (Y * X * Z); angles in [0, 360).
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // m[col][row]. For R = Ry * Rx * Rz: m[2][1] = -sin(x).
    const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
    // asin keeps pitch within -90 to 90 degrees, so angles may come back as another triple for the
    // same rotation: (100, 0, 0) returns as (80, 180, 180).
    float x = std::asin(sx), y, z;
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {  // gimbal lock: put everything in yaw
        // Near 90 degrees of pitch both atan2 calls above would get arguments close to zero. Yaw
        // and roll then turn about the same axis, so only their combination survives: pitch 90,
        // yaw 30, roll 10 gives yaw 20, roll 0.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    glm::vec3 e = glm::degrees(glm::vec3(x, y, z));
    for (int i = 0; i < 3; ++i) {
        e[i] = std::fmod(e[i], 360.0f);
        if (e[i] < 0) e[i] += 360.0f;
        // A tiny negative angle such as -0.0001 has just become 359.9999; snapping it to 0 keeps
        // rounding noise from showing as a full turn.
        if (e[i] >= 359.9995f) e[i] = 0.0f;
    }
    return e;
}

glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
    const float len = glm::length(forward);
    if (len < 1e-6f) return glm::quat(1, 0, 0, 0);
    const glm::vec3 f = forward / len;
    glm::vec3 r = glm::cross(up, f);
    // A zero `up` also lands here, since its cross product is zero too.
    if (glm::length(r) < 1e-6f) {
        // Forward parallel to up: pick any perpendicular right.
        r = glm::cross(std::abs(f.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0), f);
    }
    r = glm::normalize(r);
    // Recomputed rather than taken from `up`, which need not be perpendicular to forward;
    // quat_cast needs orthonormal columns.
    const glm::vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: right, up, forward
    return glm::normalize(glm::quat_cast(m));
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->_parent) t = t->_parent;
    return *t;
}

// Only unlinks: the caller must mark the pose dirty and update the active state, as SetParent
// does. Relies on a parented transform being in its parent's child list.
void Transform::DetachFromParent() {
    if (!_parent) return;
    auto& siblings = _parent->_children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    _parent = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == _parent) return;
    if (parent && parent->IsChildOf(*this)) return;  // would make a cycle
    // Read before relinking, because these getters walk the current parent chain.
    const glm::vec3 worldPos = Position();
    const glm::quat worldRot = Rotation();
    const glm::vec3 worldScale = LossyScale();
    DetachFromParent();
    _parent = parent;
    if (parent) parent->_children.push_back(this);
    if (worldPositionStays) {
        if (parent) {
            const glm::quat pr = parent->Rotation();
            _localRotation = glm::normalize(glm::inverse(pr) * worldRot);
            _localPosition = parent->InverseTransformPoint(worldPos);
            const glm::vec3 ps = parent->LossyScale();
            // Dividing by the magnitude and restoring the sign handles mirrored parents: world 6
            // under parent -2 gives -3. The floor avoids dividing by zero.
            _localScale = worldScale / glm::max(glm::abs(ps), glm::vec3(1e-6f)) * glm::sign(ps);
        } else {
            _localPosition = worldPos;
            _localRotation = worldRot;
            _localScale = worldScale;
        }
    }
    MarkDirty();
    // A transform without a parent counts as having an active one above it.
    _owner->UpdateActiveInHierarchy(parent ? parent->_owner->ActiveInHierarchy() : true);
}

int Transform::GetSiblingIndex() const {
    if (!_parent) return 0;
    const auto& s = _parent->_children;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!_parent) return;
    auto& s = _parent->_children;
    s.erase(std::find(s.begin(), s.end(), this));
    // Clamped after the erase, so size() is the last valid slot: with three siblings, index 5
    // becomes 2.
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->_parent)
        if (t == &other) return true;
    return false;
}

// Takes the first child matching each name and never backtracks: if two children are called "Body"
// and only the second has a "Head", "Body/Head" yields nullptr. An empty path returns this
// transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : t->_children)
            if (c->_owner->Name() == name) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        t = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(t);
}

// Doesn't stop at children that are already dirty, as their versions must still change for anyone
// comparing Version().
void Transform::MarkDirty() {
    ++_version;
    _dirty = true;
    for (Transform* c : _children) c->MarkDirty();
}

// Like MarkDirty, but leaves out the subtrees of transforms WritePoses wrote: each of those
// marks its own.
void Transform::MarkDirtyDownToWritten() {
    ++_version;
    _dirty = true;
    for (Transform* c : _children)
        if (!c->_beingWritten) c->MarkDirtyDownToWritten();
}

// All values are stored and flagged before any marking starts. When a parent is listed before its
// child, the parent's walk stops at the still flagged child, whose own turn covers the rest. For a
// transform listed twice, the later values win.
void Transform::WritePoses(const std::vector<PoseWrite>& writes) {
    for (const PoseWrite& w : writes) {
        Transform& t = *w.transform;
        if (w.position) t._localPosition = *w.position;
        if (w.rotation) t._localRotation = glm::normalize(*w.rotation);
        if (w.scale) t._localScale = *w.scale;
        t._beingWritten = true;
    }
    for (const PoseWrite& w : writes) {
        Transform& t = *w.transform;
        if (!t._beingWritten) continue;  // listed twice
        t._beingWritten = false;
        t.MarkDirtyDownToWritten();
    }
}

void Transform::SetLocalPosition(const glm::vec3& p) {
    _localPosition = p;
    MarkDirty();
}
void Transform::SetLocalRotation(const glm::quat& r) {
    _localRotation = glm::normalize(r);
    MarkDirty();
}
void Transform::SetLocalScale(const glm::vec3& s) {
    _localScale = s;
    MarkDirty();
}
void Transform::SetLocalPositionAndRotation(const glm::vec3& p, const glm::quat& r) {
    _localPosition = p;
    _localRotation = glm::normalize(r);
    MarkDirty();
}
glm::vec3 Transform::LocalEulerAngles() const {
    return QuatToEuler(_localRotation);
}
void Transform::SetLocalEulerAngles(const glm::vec3& d) {
    SetLocalRotation(EulerToQuat(d));
}

const glm::mat4& Transform::LocalToWorldMatrix() const {
    if (_dirty) {
        // Translation * rotation * scale, written out: the two products with a translation
        // and a diagonal matrix only add and multiply by exact zeros and ones, so every
        // non-zero entry is the same number as theirs.
        const glm::mat3 r = glm::mat3_cast(_localRotation);
        const glm::mat4 local(
            glm::vec4(r[0] * _localScale.x, 0.0f), glm::vec4(r[1] * _localScale.y, 0.0f),
            glm::vec4(r[2] * _localScale.z, 0.0f), glm::vec4(_localPosition, 1.0f));
        if (_parent) {
            // The recursive call refreshes the parent, so the Rotation() call below finds its
            // cache ready. Rotation is tracked separately because uneven scales can skew the
            // matrix, and a rotation can't be read back from that.
            _localToWorld = _parent->LocalToWorldMatrix() * local;
            _worldRotation = glm::normalize(_parent->Rotation() * _localRotation);
        } else {
            _localToWorld = local;
            _worldRotation = _localRotation;
        }
        _dirty = false;
    }
    return _localToWorld;
}

glm::mat4 Transform::WorldToLocalMatrix() const {
    return glm::inverse(LocalToWorldMatrix());
}

glm::vec3 Transform::Position() const {
    return glm::vec3(LocalToWorldMatrix()[3]);
}

void Transform::SetPosition(const glm::vec3& p) {
    _localPosition = _parent ? _parent->InverseTransformPoint(p) : p;
    MarkDirty();
}

glm::quat Transform::Rotation() const {
    // Called for its side effect of refreshing _worldRotation.
    LocalToWorldMatrix();
    return _worldRotation;
}

void Transform::SetRotation(const glm::quat& r) {
    _localRotation =
        glm::normalize(_parent ? glm::inverse(_parent->Rotation()) * r : glm::normalize(r));
    MarkDirty();
}

void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& r) {
    // Either order works, since both conversions depend on the parent alone.
    SetPosition(p);
    SetRotation(r);
}

glm::vec3 Transform::EulerAngles() const {
    return QuatToEuler(Rotation());
}
void Transform::SetEulerAngles(const glm::vec3& d) {
    SetRotation(EulerToQuat(d));
}

glm::vec3 Transform::LossyScale() const {
    glm::vec3 s = _localScale;
    // Multiplies per axis and ignores rotations between levels: a child turned 90 degrees about Z
    // under scale (2, 1, 1) still reports (2, 1, 1), though its Y axis is the one stretched.
    for (const Transform* t = _parent; t; t = t->_parent) s *= t->_localScale;
    return s;
}

glm::vec3 Transform::Forward() const {
    return Rotation() * glm::vec3(0, 0, 1);
}
glm::vec3 Transform::Right() const {
    return Rotation() * glm::vec3(1, 0, 0);
}
glm::vec3 Transform::Up() const {
    return Rotation() * glm::vec3(0, 1, 0);
}
void Transform::SetForward(const glm::vec3& d) {
    SetRotation(LookRotation(d, glm::vec3(0, 1, 0)));
}

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
    return glm::vec3(LocalToWorldMatrix() * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(WorldToLocalMatrix() * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::TransformDirection(const glm::vec3& d) const {
    return Rotation() * d;
}
glm::vec3 Transform::InverseTransformDirection(const glm::vec3& d) const {
    return glm::inverse(Rotation()) * d;
}
glm::vec3 Transform::TransformVector(const glm::vec3& v) const {
    // The zero w drops the translation, where TransformPoint's 1 keeps it.
    return glm::vec3(LocalToWorldMatrix() * glm::vec4(v, 0.0f));
}
glm::vec3 Transform::InverseTransformVector(const glm::vec3& v) const {
    return glm::vec3(WorldToLocalMatrix() * glm::vec4(v, 0.0f));
}

void Transform::Translate(const glm::vec3& delta, Space space) {
    // TransformDirection leaves scale out, so a delta of 1 moves one world unit even on an object
    // scaled by 2.
    SetPosition(Position() + (space == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(const glm::vec3& euler, Space space) {
    const glm::quat q = EulerToQuat(euler);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (space == Space::Self)
        SetLocalRotation(_localRotation * q);
    else
        SetRotation(q * Rotation());
}

void Transform::Rotate(const glm::vec3& axis, float degrees, Space space) {
    // The axis may have any length except zero, which can't be normalised.
    const glm::quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    if (space == Space::Self)
        SetLocalRotation(_localRotation * q);
    else
        SetRotation(q * Rotation());
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& up) {
    const glm::vec3 d = target - Position();
    // A target at the object's own position gives no direction, so the rotation stays as it is.
    if (glm::length(d) < 1e-6f) return;
    SetRotation(LookRotation(d, up));
}

}  // namespace engine
