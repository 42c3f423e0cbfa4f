/*
 * Moves and places engine transforms in world space. The per-axis shortcuts funnel into Move and
 * SetPosition, which check the axis, edit a local copy of the position and write it back through
 * the transform. The direction variants add a scaled right, up or forward vector instead, and the
 * clamps leave the arithmetic to VectorExtensions.
 */
#include "core/helpers/transform_extensions.h"

#include "core/helpers/vector_extensions.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"

namespace fletch::TransformExtensions {
namespace {
// `what` is the caller's name for the log. Callers must return on false, since they use the axis
// as an index into a three-component vector.
bool CheckAxis(const char* what, int indexAxis) {
    if (indexAxis >= 0 && indexAxis <= 2) return true;
    engine::Log::Error("TransformExtensions::{}: axis {} is not 0 (x), 1 (y) or 2 (z)", what,
                       indexAxis);
    return false;
}
}  // namespace

void Move(engine::Transform& transform, float delta, int indexAxis) {
    if (!CheckAxis("Move", indexAxis)) return;
    glm::vec3 p = transform.Position();
    p[indexAxis] += delta;
    transform.SetPosition(p);
}
void MoveX(engine::Transform& transform, float delta) {
    Move(transform, delta, 0);
}
void MoveY(engine::Transform& transform, float delta) {
    Move(transform, delta, 1);
}
void MoveZ(engine::Transform& transform, float delta) {
    Move(transform, delta, 2);
}

// The step follows the object's rotation: with Right() at (0, 0, 1), a delta of 2 adds 2 to z and
// leaves x alone.
void MoveDirectionX(engine::Transform& transform, float delta) {
    transform.SetPosition(transform.Position() + transform.Right() * delta);
}
void MoveDirectionY(engine::Transform& transform, float delta) {
    transform.SetPosition(transform.Position() + transform.Up() * delta);
}
void MoveDirectionZ(engine::Transform& transform, float delta) {
    transform.SetPosition(transform.Position() + transform.Forward() * delta);
}

// Takes the axis before the value, the reverse of Move; int and float convert implicitly, so
// swapped arguments still compile.
void SetPosition(engine::Transform& transform, int indexAxis, float value) {
    if (!CheckAxis("SetPosition", indexAxis)) return;
    glm::vec3 p = transform.Position();
    p[indexAxis] = value;
    transform.SetPosition(p);
}
void SetPositionX(engine::Transform& transform, float x) {
    SetPosition(transform, 0, x);
}
void SetPositionY(engine::Transform& transform, float y) {
    SetPosition(transform, 1, y);
}
void SetPositionZ(engine::Transform& transform, float z) {
    SetPosition(transform, 2, z);
}

glm::vec3 ForwardPosition(const engine::Transform& transform) {
    return transform.Position() + transform.Forward();
}

void ClampUnitSphere(engine::Transform& transform, const glm::vec3& center, float minRadius,
                     float maxRadius) {
    transform.SetPosition(
        VectorExtensions::ClampInsideSphere(transform.Position(), center, minRadius, maxRadius));
}
// A minimum of 0 leaves only the pull inwards from beyond maxRadius.
void ClampUnitSphere(engine::Transform& transform, const glm::vec3& center, float maxRadius) {
    ClampUnitSphere(transform, center, 0.0f, maxRadius);
}

}  // namespace fletch::TransformExtensions
