/*
 * Supplies the moving parts of look-at, shake, path and jump tweens, plus rotation and time-scale
 * helpers. Each body works in two steps: Start captures the target's current state and derives the
 * end points or tables, and Apply turns an eased fraction into a transform write. Apply reads what
 * Start stored and does not check the target itself, so Start must have returned true first; it
 * returns false when the target is no longer alive. Shake and path size their buffers in the
 * constructor, and Start only refills them.
 */
#include "engine/tween/tween_bodies.h"

#include "engine/core/engine.h"
#include "engine/core/time.h"

#include <algorithm>

namespace engine::tween_detail {

// Applies the turn from a to b k times, in a's own axes: with b 90 degrees about Y from a, k = 3
// gives 270 degrees. A near-zero turn has no usable axis, so a is returned.
glm::quat Advance(const glm::quat& a, const glm::quat& b, int64_t k) {
    glm::quat delta = glm::normalize(glm::inverse(a) * b);
    if (delta.w < 0) delta = -delta;  // the short way, as slerp goes
    const float angle = glm::angle(delta);
    if (angle < 1e-6f) return a;
    return glm::normalize(a * glm::angleAxis(angle * static_cast<float>(k), glm::axis(delta)));
}

// Angle between two rotations in degrees, 0 to 180. The absolute value treats q and -q as the same
// rotation, and the cap at 1 keeps rounding from making acos return NaN. For a 90 degree turn the
// dot is 0.707, acos gives 45, doubled to 90.
float Span(const glm::quat& a, const glm::quat& b) {
    const float d = std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))));
    return glm::degrees(2.0f * std::acos(d));
}

float TimeScaleAccess::Get() const {
    return Engine::Current().GetTime().timeScale;
}
// Clamped because an ease that overshoots on its way to 0 would give a negative scale.
void TimeScaleAccess::Set(float v) const {
    Time::SetTimeScale(std::max(0.0f, v));
}

// Look-at ----------------------------------------------------------------------------------

bool LookAtBody::Start(const StartContext& c) {
    if (!Alive()) return false;
    Transform& t = *_target.t;
    _start = t.Rotation();
    // Fixed here for the whole tween: moving the transform later does not re-aim it.
    _end = LookRotation(_point - t.Position(), _up);
    if (c.from) std::swap(_start, _end);
    return true;
}

void LookAtBody::Apply(float eased, int64_t) {
    _target.t->SetRotation(glm::slerp(_start, _end, eased));
}

// Shake ------------------------------------------------------------------------------------

ShakeBody::ShakeBody(Transform& t, float duration, const glm::vec3& strength, int vibrato,
                     float randomness, bool fadeOut)
    : _target(t), _strength(strength), _randomness(randomness), _fadeOut(fadeOut) {
    // Vibrato 10 over 0.5 s gives 5 offsets. At least 2 are needed: one swing and the final
    // return, and Start divides by the count minus 1.
    const int count = std::max(2, static_cast<int>(std::lround(vibrato * duration)));
    _count = static_cast<size_t>(count);
    if (_count > kFewOffsets) _many.resize(_count, glm::vec3(0.0f));
    std::fill(Offsets(), Offsets() + _count, glm::vec3(0.0f));
}

bool ShakeBody::Start(const StartContext&) {
    if (!Alive()) return false;
    _base = _target.t->LocalPosition();
    RandomGenerator& rng = Engine::Current().GetRandom();
    // Directions live in the axes that have a strength, so that (0, 1, 0) shakes only Y.
    const glm::vec3 mask(_strength.x != 0 ? 1.0f : 0.0f, _strength.y != 0 ? 1.0f : 0.0f,
                         _strength.z != 0 ? 1.0f : 0.0f);
    // Drops the still axes and renormalises; a zero result means nothing usable was left, which
    // the callers test for.
    auto masked = [&](glm::vec3 v) {
        v *= mask;
        const float l = glm::length(v);
        return l > 1e-4f ? v / l : glm::vec3(0.0f);
    };
    glm::vec3 dir(0.0f);
    // A random direction can lie almost wholly along masked axes, hence the retries. With no
    // strength at all, dir stays zero and so do the offsets.
    for (int tries = 0; tries < 16 && mask != glm::vec3(0.0f) && dir == glm::vec3(0.0f); ++tries)
        dir = masked(rng.OnUnitSphere());
    const size_t n = _count;
    glm::vec3* offsets = Offsets();
    for (size_t i = 0; i + 1 < n; ++i) {
        // With 5 offsets the fade runs 1, 0.75, 0.5, 0.25, and the last one is set to zero after
        // the loop.
        const float amplitude =
            _fadeOut ? 1.0f - static_cast<float>(i) / static_cast<float>(n - 1) : 1.0f;
        offsets[i] = dir * _strength * amplitude;
        // Mostly back the other way, turned off that line by up to `randomness` degrees.
        glm::vec3 next = -dir;
        if (_randomness > 0) {
            // Perpendicular to dir, so rotating -dir about it turns it by exactly the drawn angle.
            const glm::vec3 axis = glm::cross(dir, rng.OnUnitSphere());
            if (glm::length(axis) > 1e-4f)
                next = glm::angleAxis(glm::radians(rng.Range(0.0f, _randomness)),
                                      glm::normalize(axis)) *
                       next;
        }
        const glm::vec3 m = masked(next);
        dir = m != glm::vec3(0.0f) ? m : -dir;
    }
    // Ends the shake exactly on the base position.
    offsets[n - 1] = glm::vec3(0.0f);
    return true;
}

void ShakeBody::Apply(float eased, int64_t) {
    const size_t n = _count;
    const glm::vec3* offsets = Offsets();
    // Walks from the base through the offsets in equal shares. With 5 offsets, eased 0.5 gives u =
    // 2.5, halfway from offsets[1] to offsets[2]; eased 1 gives i = 4 and f = 1, the final zero.
    const float u = std::clamp(eased, 0.0f, 1.0f) * static_cast<float>(n);
    const size_t i = std::min(static_cast<size_t>(u), n - 1);
    const float f = std::min(u - static_cast<float>(i), 1.0f);
    const glm::vec3 from = i == 0 ? glm::vec3(0.0f) : offsets[i - 1];
    _target.t->SetLocalPosition(_base + from + (offsets[i] - from) * f);
}

// Path -------------------------------------------------------------------------------------

PathBody::PathBody(Transform& t, std::vector<glm::vec3> points, const PathOptions& options)
    : _target(t), _points(std::move(points)), _options(options) {
    // Everything Start fills is sized here, so that starting allocates nothing.
    _nodes.reserve(_points.size() + 1);
    _lengths.reserve(_points.size() * static_cast<size_t>(_options.resolution) + 1);
}

bool PathBody::Start(const StartContext& c) {
    if (!Alive()) return false;
    Transform& t = *_target.t;
    const glm::vec3 start = _options.local ? t.LocalPosition() : t.Position();
    _nodes.clear();
    _nodes.push_back(start);
    for (const glm::vec3& p : _points) _nodes.push_back(c.relative ? start + p : p);
    _lengths.clear();
    _lengths.push_back(0.0f);
    // Entry k of the length table holds the distance travelled at parameter k / resolution,
    // measured along straight chords between samples.
    const int samples = static_cast<int>(_points.size()) * _options.resolution;
    glm::vec3 prev = start;
    float total = 0;
    for (int k = 1; k <= samples; ++k) {
        const glm::vec3 p =
            PointAt(static_cast<float>(k) / static_cast<float>(_options.resolution));
        total += glm::length(p - prev);
        _lengths.push_back(total);
        prev = p;
    }
    _length = total;
    return true;
}

// The curve segment a parameter u (in segments) falls in, with its four control points.
struct PathBody::Span4 {
    // The curve runs from p1 to p2; p0 and p3 only shape its tangents.
    glm::vec3 p0, p1, p2, p3;
    float s;
};

PathBody::Span4 PathBody::SpanAt(float u) const {
    const int segments = static_cast<int>(_nodes.size()) - 1;
    // The end of the path belongs to the last segment: with 3 segments, u = 3 gives i = 2 and s =
    // 1.
    const int i = std::clamp(static_cast<int>(std::floor(u)), 0, segments - 1);
    const glm::vec3 p1 = _nodes[i];
    const glm::vec3 p2 = _nodes[i + 1];
    // Past either end the curve continues straight, as if mirrored there.
    return {i > 0 ? _nodes[i - 1] : 2.0f * p1 - p2, p1, p2,
            i + 2 <= segments ? _nodes[i + 2] : 2.0f * p2 - p1,
            std::clamp(u - static_cast<float>(i), 0.0f, 1.0f)};
}

glm::vec3 PathBody::PointAt(float u) const {
    if (_nodes.size() < 2) return _nodes.front();
    const Span4 c = SpanAt(u);
    const float s = c.s, s2 = s * s, s3 = s2 * s;
    return 0.5f * (2.0f * c.p1 + (c.p2 - c.p0) * s +
                   (2.0f * c.p0 - 5.0f * c.p1 + 4.0f * c.p2 - c.p3) * s2 +
                   (3.0f * c.p1 - c.p0 - 3.0f * c.p2 + c.p3) * s3);
}

// Derivative of PointAt by u; its length is the speed that ParamAtLength divides by.
glm::vec3 PathBody::TangentAt(float u) const {
    if (_nodes.size() < 2) return glm::vec3(0.0f);
    const Span4 c = SpanAt(u);
    const float s = c.s, s2 = s * s;
    return 0.5f * ((c.p2 - c.p0) + 2.0f * (2.0f * c.p0 - 5.0f * c.p1 + 4.0f * c.p2 - c.p3) * s +
                   3.0f * (3.0f * c.p1 - c.p0 - 3.0f * c.p2 + c.p3) * s2);
}

// Inverts the length table: at resolution 10, a distance halfway between entries 12 and 13 first
// gives u = 1.25, which is then refined.
float PathBody::ParamAtLength(float d) const {
    const float res = static_cast<float>(_options.resolution);
    if (_length <= 0 || _lengths.size() < 2)
        return d > 0 ? static_cast<float>(_nodes.size() - 1) : 0.0f;
    d = std::clamp(d, 0.0f, _length);
    const auto it = std::upper_bound(_lengths.begin(), _lengths.end(), d);
    size_t k = static_cast<size_t>(it - _lengths.begin());
    // Picks the last entry not beyond d, held one short of the table's end so that k + 1 stays
    // valid when d is the full length.
    k = std::clamp<size_t>(k, 1, _lengths.size() - 1) - 1;
    const float span = _lengths[k + 1] - _lengths[k];
    const float f = span > 0 ? (d - _lengths[k]) / span : 0.0f;
    const float u0 = static_cast<float>(k) / res;
    const float u1 = static_cast<float>(k + 1) / res;
    float u = u0 + f * (u1 - u0);
    // The speed along the curve changes within a sample; two Newton steps on the chord
    // from the sample's start make the distance right, not just the parameter.
    const glm::vec3 from = PointAt(u0);
    const float want = d - _lengths[k];
    for (int step = 0; step < 2 && f > 0.0f && f < 1.0f; ++step) {
        const float speed = glm::length(TangentAt(u));
        if (speed < 1e-6f) break;
        u = std::clamp(u - (glm::length(PointAt(u) - from) - want) / speed, u0, u1);
    }
    return u;
}

void PathBody::Apply(float eased, int64_t increment) {
    Transform& t = *_target.t;
    // Clamped, so an overshooting ease stops at the path's ends.
    const float d = std::clamp(eased, 0.0f, 1.0f) * _length;
    const glm::vec3 p = PointAt(ParamAtLength(d));
    const glm::vec3 shift = (_nodes.back() - _nodes.front()) * static_cast<float>(increment);
    if (_options.local)
        t.SetLocalPosition(p + shift);
    else
        t.SetPosition(p + shift);
    if (!_options.orientToPath || _length <= 0) return;
    const float ahead = _options.lookAhead * _length;
    // Near the end there is no room to look ahead, so the direction comes from the point behind.
    // The loop shift would cancel out in the difference and is left out.
    const glm::vec3 dir = d + ahead <= _length ? PointAt(ParamAtLength(d + ahead)) - p
                                               : p - PointAt(ParamAtLength(d - ahead));
    if (glm::length(dir) < 1e-6f) return;
    const glm::quat r = LookRotation(dir, _options.up);
    if (_options.local)
        t.SetLocalRotation(r);
    else
        t.SetRotation(r);
}

// Jump -------------------------------------------------------------------------------------

bool JumpBody::Start(const StartContext& c) {
    if (!Alive()) return false;
    _start = _target.t->Position();
    _end = c.relative ? _start + _to : _to;
    // Swapped after the relative offset is resolved, so a relative jump played in reverse goes
    // from start + offset back to start.
    if (c.from) std::swap(_start, _end);
    return true;
}

void JumpBody::Apply(float eased, int64_t increment) {
    const glm::vec3 step = _end - _start;
    const glm::vec3 a = _start + step * static_cast<float>(increment);
    glm::vec3 p = a + step * eased;
    float f = 0;
    // With 2 jumps, eased 0.25 gives f = 0.5, the full height, and eased 0.5 gives f = 0, a
    // landing. Outside 0..1 the line is still followed, without a hop.
    if (eased > 0 && eased < 1) {
        const float phase = eased * static_cast<float>(_jumps);
        f = phase - std::floor(phase);
    }
    p.y += _height * 4.0f * f * (1.0f - f);  // a parabola per hop, 0 at both feet
    _target.t->SetPosition(p);
}

}  // namespace engine::tween_detail
