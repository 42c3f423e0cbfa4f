#pragma once
// Private to engine/tween: what each kind of tween animates.

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/tween/tween_internal.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine::tween_detail {

// Interpolation per value type -----------------------------------------------------------

template <class T>
T Lerp(const T& a, const T& b, float t) {
    return a + (b - a) * t;
}
inline glm::quat Lerp(const glm::quat& a, const glm::quat& b, float t) {
    return glm::slerp(a, b, t);
}

// The end of a relative tween.
template <class T>
T Offset(const T& start, const T& by) {
    return start + by;
}
inline glm::quat Offset(const glm::quat& start, const glm::quat& by) {
    return glm::normalize(start * by);
}

// The start of loop k of an incremental tween.
template <class T>
T Advance(const T& a, const T& b, int64_t k) {
    return a + (b - a) * static_cast<float>(k);
}
glm::quat Advance(const glm::quat& a, const glm::quat& b, int64_t k);

// How far a value travels (speed-based tweens): units, or degrees for rotations.
inline float Span(float a, float b) {
    return std::abs(b - a);
}
template <class T>
float Span(const T& a, const T& b) {
    return glm::length(b - a);
}
float Span(const glm::quat& a, const glm::quat& b);

// Targets ------------------------------------------------------------------------------

template <class T>
struct FunctionAccess {
    std::function<T()> get;
    std::function<void(T)> set;
    bool Alive() const { return true; }
    T Get() const { return get(); }
    void Set(const T& v) const { set(v); }
};

struct TransformTarget {
    explicit TransformTarget(Transform& transform)
        : t(&transform), life(transform.GetSceneObject().LifeToken()) {}
    bool Alive() const { return life && life->alive; }
    Transform* t;
    std::shared_ptr<Life> life;
};

struct PositionAccess : TransformTarget {
    using TransformTarget::TransformTarget;
    glm::vec3 Get() const { return t->Position(); }
    void Set(const glm::vec3& v) const { t->SetPosition(v); }
};
struct LocalPositionAccess : TransformTarget {
    using TransformTarget::TransformTarget;
    glm::vec3 Get() const { return t->LocalPosition(); }
    void Set(const glm::vec3& v) const { t->SetLocalPosition(v); }
};
struct LocalScaleAccess : TransformTarget {
    using TransformTarget::TransformTarget;
    glm::vec3 Get() const { return t->LocalScale(); }
    void Set(const glm::vec3& v) const { t->SetLocalScale(v); }
};
struct RotationAccess : TransformTarget {
    using TransformTarget::TransformTarget;
    glm::quat Get() const { return t->Rotation(); }
    void Set(const glm::quat& v) const { t->SetRotation(v); }
};
struct LocalRotationAccess : TransformTarget {
    using TransformTarget::TransformTarget;
    glm::quat Get() const { return t->LocalRotation(); }
    void Set(const glm::quat& v) const { t->SetLocalRotation(v); }
};
// Euler angles as numbers (RotateMode::Beyond360).
struct EulerAccess : TransformTarget {
    using TransformTarget::TransformTarget;
    glm::vec3 Get() const { return t->EulerAngles(); }
    void Set(const glm::vec3& v) const { t->SetEulerAngles(v); }
};
struct LocalEulerAccess : TransformTarget {
    using TransformTarget::TransformTarget;
    glm::vec3 Get() const { return t->LocalEulerAngles(); }
    void Set(const glm::vec3& v) const { t->SetLocalEulerAngles(v); }
};
// The current engine's time scale, kept >= 0 (an overshooting ease must not refuse it).
struct TimeScaleAccess {
    bool Alive() const { return true; }
    float Get() const;
    void Set(float v) const;
};

// Bodies -------------------------------------------------------------------------------

template <class T, class Access>
class ValueBody final : public Body {
public:
    ValueBody(Access access, const T& to) : _access(std::move(access)), _to(to) {}
    bool Alive() const override { return _access.Alive(); }
    bool Start(const StartContext& c) override {
        if (!_access.Alive()) return false;
        _start = _access.Get();
        _end = c.relative ? Offset(_start, _to) : _to;
        if (c.from) std::swap(_start, _end);
        return true;
    }
    void Apply(float eased, int64_t increment) override {
        if (increment == 0) {
            _access.Set(Lerp(_start, _end, eased));
            return;
        }
        _access.Set(
            Lerp(Advance(_start, _end, increment), Advance(_start, _end, increment + 1), eased));
    }
    float Distance() const override { return Span(_start, _end); }

private:
    Access _access;
    T _to;
    T _start{};
    T _end{};
};

// Turns the forward axis towards a world point.
class LookAtBody final : public Body {
public:
    LookAtBody(Transform& t, const glm::vec3& point, const glm::vec3& up)
        : _target(t), _point(point), _up(up) {}
    bool Alive() const override { return _target.Alive(); }
    bool Start(const StartContext& c) override;
    void Apply(float eased, int64_t increment) override;
    float Distance() const override { return Span(_start, _end); }

private:
    TransformTarget _target;
    glm::vec3 _point;
    glm::vec3 _up;
    glm::quat _start{1, 0, 0, 0};
    glm::quat _end{1, 0, 0, 0};
};

// Local position shake: a zig-zag through random offsets that ends where it began.
class ShakeBody final : public Body {
public:
    ShakeBody(Transform& t, float duration, const glm::vec3& strength, int vibrato,
              float randomness, bool fadeOut);
    bool Alive() const override { return _target.Alive(); }
    bool Start(const StartContext& c) override;
    void Apply(float eased, int64_t increment) override;
    bool SupportsFrom() const override { return false; }

private:
    TransformTarget _target;
    glm::vec3 _strength;
    float _randomness;  // degrees
    bool _fadeOut;
    glm::vec3 _base{0.0f};
    // The offsets, the last zero: a short shake (a camera's bump) keeps them in the body
    // itself so that shaking allocates nothing; a longer one sizes a vector at creation.
    static constexpr size_t kFewOffsets = 8;
    size_t _count = 0;
    glm::vec3 _few[kFewOffsets];
    std::vector<glm::vec3> _many;
    glm::vec3* Offsets() { return _count <= kFewOffsets ? _few : _many.data(); }
};

// A Catmull-Rom path through points, walked by arc length.
class PathBody final : public Body {
public:
    PathBody(Transform& t, std::vector<glm::vec3> points, const PathOptions& options);
    bool Alive() const override { return _target.Alive(); }
    bool Start(const StartContext& c) override;
    void Apply(float eased, int64_t increment) override;
    float Distance() const override { return _length; }
    bool SupportsFrom() const override { return false; }

    glm::vec3 PointAt(float u) const;    // u in segments, 0..segment count
    glm::vec3 TangentAt(float u) const;  // d point / d u
    float ParamAtLength(float d) const;

private:
    struct Span4;
    Span4 SpanAt(float u) const;

    TransformTarget _target;
    std::vector<glm::vec3> _points;  // as given
    std::vector<glm::vec3> _nodes;   // start position, then the points
    std::vector<float> _lengths;     // arc length at every sample
    PathOptions _options;
    float _length = 0;
};

class JumpBody final : public Body {
public:
    JumpBody(Transform& t, const glm::vec3& to, float height, int jumps)
        : _target(t), _to(to), _height(height), _jumps(jumps) {}
    bool Alive() const override { return _target.Alive(); }
    bool Start(const StartContext& c) override;
    void Apply(float eased, int64_t increment) override;
    float Distance() const override { return glm::length(_end - _start); }

private:
    TransformTarget _target;
    glm::vec3 _to;
    float _height;  // units
    int _jumps;
    glm::vec3 _start{0.0f};
    glm::vec3 _end{0.0f};
};

// A delayed call: nothing to animate, a callback at the end.
class CallBody final : public Body {
public:
    explicit CallBody(std::function<void()> f) : _callback(std::move(f)) {}
    std::function<void()>* FinishCallback() override { return &_callback; }
    bool SupportsFrom() const override { return false; }

private:
    std::function<void()> _callback;
};

}  // namespace engine::tween_detail
