/*
 * Samples key-framed curves and prepares clips for sampling. Both Sample methods hold the end keys
 * outside the curve, otherwise find the segment around the time, turn the time into a fraction u
 * of it and blend as the earlier key says. The search needs keys sorted by time, an order Finish
 * sets up along with unit rotations. ClipTime supplies the seconds for a normalised time.
 */
#include "engine/animation/animation_clip.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Index of the key that starts the segment holding `time` (the last key at or before it).
template <class T>
size_t SegmentStart(const std::vector<Keyframe<T>>& keys, float time) {
    // Finds the first key later than `time` and steps back one: keys at 0, 1, 2 and time 1 give 2
    // - 1 = 1. The time must not lie before the first key, or the subtraction wraps around.
    const auto it = std::upper_bound(keys.begin(), keys.end(), time,
                                     [](float t, const Keyframe<T>& k) { return t < k.time; });
    return static_cast<size_t>(it - keys.begin()) - 1;
}

// Cubic Hermite between p1 and p2 with Catmull-Rom tangents built from the neighbours,
// scaled for keys that are not evenly spaced.
template <class V>
V CatmullRom(const V& p0, const V& p1, const V& p2, const V& p3, float t0, float t1, float t2,
             float t3, float u) {
    // Tangents are slopes per second times the segment's span, since u runs from 0 to 1. Evenly
    // spaced keys give the usual factor of one half; the 1e-6 floor avoids dividing by zero when
    // times coincide.
    const float span = t2 - t1;
    const V m1 = (p2 - p0) * (span / std::max(t2 - t0, 1e-6f));
    const V m2 = (p3 - p1) * (span / std::max(t3 - t1, 1e-6f));
    const float u2 = u * u, u3 = u2 * u;
    return p1 * (2 * u3 - 3 * u2 + 1) + m1 * (u3 - 2 * u2 + u) + p2 * (-2 * u3 + 3 * u2) +
           m2 * (u3 - u2);
}

// q and -q are the same rotation; taking the one with a non-negative dot product makes a blend
// turn the shorter way.
glm::quat SameHemisphere(const glm::quat& reference, const glm::quat& q) {
    return glm::dot(reference, q) < 0 ? -q : q;
}

}  // namespace

glm::vec3 Vec3Curve::Sample(float time) const {
    if (keys.empty()) return glm::vec3(0.0f);
    // Past these two checks the time lies between two keys, so keys[i + 1] below exists. A curve
    // with one key is answered here.
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    const size_t i = SegmentStart(keys, time);
    const auto& a = keys[i];
    const auto& b = keys[i + 1];
    const float span = b.time - a.time;
    // Keys at 1 s and 3 s sampled at 1.5 s give u = 0.25.
    const float u = span > 0 ? (time - a.time) / span : 1.0f;
    switch (a.interpolation) {
        case KeyInterpolation::Constant:
            return a.value;
        case KeyInterpolation::Cubic: {
            const auto& p = i > 0 ? keys[i - 1] : a;
            const auto& n = i + 2 < keys.size() ? keys[i + 2] : b;
            // At the ends the missing neighbour mirrors the segment (zero curvature).
            const float t0 = i > 0 ? p.time : a.time - span;
            const float t3 = i + 2 < keys.size() ? n.time : b.time + span;
            // Repeating the end value one span outside halves the end tangent: a first segment
            // from 0 to 10 gets m1 = 5.
            const glm::vec3 v0 = i > 0 ? p.value : a.value;
            const glm::vec3 v3 = i + 2 < keys.size() ? n.value : b.value;
            return CatmullRom(v0, a.value, b.value, v3, t0, a.time, b.time, t3, u);
        }
        case KeyInterpolation::Linear:
        default:
            return a.value + (b.value - a.value) * u;
    }
}

glm::quat QuatCurve::Sample(float time) const {
    if (keys.empty()) return glm::quat(1, 0, 0, 0);
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    const size_t i = SegmentStart(keys, time);
    const auto& a = keys[i];
    const auto& b = keys[i + 1];
    const float span = b.time - a.time;
    const float u = span > 0 ? (time - a.time) / span : 1.0f;
    switch (a.interpolation) {
        case KeyInterpolation::Constant:
            return a.value;
        case KeyInterpolation::Cubic: {
            const glm::quat q1 = a.value;
            // The four components are blended as plain numbers, so each key is first brought to
            // the sign of its neighbour: q0 and q2 follow q1, and q3 follows q2.
            const glm::quat q2 = SameHemisphere(q1, b.value);
            const glm::quat q0 = i > 0 ? SameHemisphere(q1, keys[i - 1].value) : q1;
            const glm::quat q3 = i + 2 < keys.size() ? SameHemisphere(q2, keys[i + 2].value) : q2;
            const float t0 = i > 0 ? keys[i - 1].time : a.time - span;
            const float t3 = i + 2 < keys.size() ? keys[i + 2].time : b.time + span;
            const glm::vec4 v =
                CatmullRom(glm::vec4(q0.x, q0.y, q0.z, q0.w), glm::vec4(q1.x, q1.y, q1.z, q1.w),
                           glm::vec4(q2.x, q2.y, q2.z, q2.w), glm::vec4(q3.x, q3.y, q3.z, q3.w), t0,
                           a.time, b.time, t3, u);
            const float len = glm::length(v);
            // A blend this close to zero has no usable direction, so the earlier key is held.
            // Below, the quaternion constructor takes w first, while the vector keeps it last.
            if (len < 1e-6f) return q1;
            return glm::quat(v.w / len, v.x / len, v.y / len, v.z / len);
        }
        case KeyInterpolation::Linear:
        default:
            return glm::slerp(a.value, SameHemisphere(a.value, b.value), u);
    }
}

float AnimationClip::ClipTime(double normalizedTime) const {
    if (length <= 0) return 0.0f;
    if (loop) {
        // Keeps the fraction of the pass: 2.25 gives 0.25, -0.25 gives 0.75, and exactly 1 goes
        // back to 0.
        double f = normalizedTime - std::floor(normalizedTime);
        return static_cast<float>(f * length);
    }
    return static_cast<float>(std::clamp(normalizedTime, 0.0, 1.0) * length);
}

void AnimationClip::Finish() {
    float last = 0;
    auto byTime = [](const auto& a, const auto& b) { return a.time < b.time; };
    for (BoneTrack& t : tracks) {
        std::stable_sort(t.position.keys.begin(), t.position.keys.end(), byTime);
        std::stable_sort(t.rotation.keys.begin(), t.rotation.keys.end(), byTime);
        std::stable_sort(t.scale.keys.begin(), t.scale.keys.end(), byTime);
        for (auto& k : t.rotation.keys) k.value = glm::normalize(k.value);
        last = std::max({last, t.position.EndTime(), t.rotation.EndTime(), t.scale.EndTime()});
    }
    std::stable_sort(events.begin(), events.end(), byTime);
    if (!events.empty()) last = std::max(last, events.back().time);
    // A length already set is kept. If the last key and event are at 0, it stays 0 and
    // TimingLength stands in with 1 second.
    if (length <= 0) length = last;
}

}  // namespace engine
