/*
 * Turns a progress t into an eased progress, either by a named formula or by a curve drawn through
 * keys. EaseValue is a stateless switch over the enum, and one table of names serves both EaseName
 * and ParseEase. EaseCurve does its checking, sorting and tangent work in the constructor, so
 * Evaluate only has to find a segment and blend its two keys. Evaluate relies on what the
 * constructor leaves behind: at least one key, finite numbers, times that never go down and, in
 * Smooth mode, one tangent per key.
 */
#include "engine/tween/ease.h"

#include "engine/core/log.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979f;
// With this value InBack dips to about -0.1, near t = 0.42, before it rises to 1.
constexpr float kBack = 1.70158f;
constexpr float kBackInOut = kBack * 1.525f;
constexpr float kElastic = 2.0f * kPi / 3.0f;       // period 0.3 (10 t units per 1.0)
// The argument runs at 20 t, so one wave takes 4.5 / 20 = 0.225 of the whole t, which is 0.45 of
// the half it belongs to.
constexpr float kElasticInOut = 2.0f * kPi / 4.5f;  // period 0.45

// Four parabolas joined where each reaches 1. Since n = d * d, the first hits 1 at t = 1 / 2.75.
// Each later branch shifts t to its arc's centre and adds the arc's lowest value: at t = 0.5 the
// shift leaves -0.04545, and n * t * t + 0.75 = 0.765625. Changing one constant opens a jump
// between arcs.
float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// Indexed by the enum's value, so the order must follow Ease exactly. The assert below compares
// the counts, not the order.
constexpr const char* kNames[] = {
    "Linear",    "InSine",     "OutSine",    "InOutSine", "InQuad",    "OutQuad",    "InOutQuad",
    "InCubic",   "OutCubic",   "InOutCubic", "InQuart",   "OutQuart",  "InOutQuart", "InQuint",
    "OutQuint",  "InOutQuint", "InExpo",     "OutExpo",   "InOutExpo", "InCirc",     "OutCirc",
    "InOutCirc", "InBack",     "OutBack",    "InOutBack", "InElastic", "OutElastic", "InOutElastic",
    "InBounce",  "OutBounce",  "InOutBounce"};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<size_t>(Ease::Count));

}  // namespace

float EaseValue(Ease ease, float t) {
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1.0f - std::cos(t * kPi * 0.5f);
        case Ease::OutSine:
            return std::sin(t * kPi * 0.5f);
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1.0f) * 0.5f;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1.0f - (1.0f - t) * (1.0f - t);
        // The InOut cases play the In shape in the first half and its mirror in the second,
        // meeting at 0.5. Here t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
        case Ease::InOutQuad:
            return t < 0.5f ? 2.0f * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 2.0f) * 0.5f;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1.0f - std::pow(1.0f - t, 3.0f);
        case Ease::InOutCubic:
            return t < 0.5f ? 4.0f * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 3.0f) * 0.5f;
        case Ease::InQuart:
            return t * t * t * t;
        case Ease::OutQuart:
            return 1.0f - std::pow(1.0f - t, 4.0f);
        case Ease::InOutQuart:
            return t < 0.5f ? 8.0f * t * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 4.0f) * 0.5f;
        case Ease::InQuint:
            return t * t * t * t * t;
        case Ease::OutQuint:
            return 1.0f - std::pow(1.0f - t, 5.0f);
        case Ease::InOutQuint:
            return t < 0.5f ? 16.0f * t * t * t * t * t
                            : 1.0f - std::pow(-2.0f * t + 2.0f, 5.0f) * 0.5f;
        // 2^-10 is about 0.001, not 0, so the start is pinned by hand; at t = 1 the power is
        // exactly 1. OutExpo mirrors this and pins its end.
        case Ease::InExpo:
            return t <= 0.0f ? 0.0f : std::pow(2.0f, 10.0f * t - 10.0f);
        case Ease::OutExpo:
            return t >= 1.0f ? 1.0f : 1.0f - std::pow(2.0f, -10.0f * t);
        case Ease::InOutExpo:
            if (t <= 0.0f) return 0.0f;
            if (t >= 1.0f) return 1.0f;
            return t < 0.5f ? std::pow(2.0f, 20.0f * t - 10.0f) * 0.5f
                            : (2.0f - std::pow(2.0f, -20.0f * t + 10.0f)) * 0.5f;
        // The max keeps the square root's argument from going negative, and the result from being
        // NaN, when t overshoots [0, 1].
        case Ease::InCirc:
            return 1.0f - std::sqrt(std::max(0.0f, 1.0f - t * t));
        case Ease::OutCirc:
            return std::sqrt(std::max(0.0f, 1.0f - (t - 1.0f) * (t - 1.0f)));
        case Ease::InOutCirc:
            return t < 0.5f ? (1.0f - std::sqrt(std::max(0.0f, 1.0f - 4.0f * t * t))) * 0.5f
                            : (std::sqrt(std::max(0.0f, 1.0f - std::pow(-2.0f * t + 2.0f, 2.0f))) +
                               1.0f) *
                                  0.5f;
        case Ease::InBack:
            return (kBack + 1.0f) * t * t * t - kBack * t * t;
        case Ease::OutBack: {
            const float u = t - 1.0f;
            return 1.0f + (kBack + 1.0f) * u * u * u + kBack * u * u;
        }
        case Ease::InOutBack: {
            const float c = kBackInOut;
            if (t < 0.5f) return (4.0f * t * t * ((c + 1.0f) * 2.0f * t - c)) * 0.5f;
            const float u = 2.0f * t - 2.0f;
            return (u * u * ((c + 1.0f) * u + c) + 2.0f) * 0.5f;
        }
        // The formula alone leaves about -0.0005 at t = 0, so both ends are pinned. This also
        // makes the elastic curves hold 0 or 1 outside [0, 1] instead of extrapolating.
        case Ease::InElastic:
            if (t <= 0.0f) return 0.0f;
            if (t >= 1.0f) return 1.0f;
            return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((t * 10.0f - 10.75f) * kElastic);
        case Ease::OutElastic:
            if (t <= 0.0f) return 0.0f;
            if (t >= 1.0f) return 1.0f;
            return std::pow(2.0f, -10.0f * t) * std::sin((t * 10.0f - 0.75f) * kElastic) + 1.0f;
        case Ease::InOutElastic: {
            if (t <= 0.0f) return 0.0f;
            if (t >= 1.0f) return 1.0f;
            // At t = 0.5 the sine is -1 and both powers are 1, so either branch gives 0.5 and the
            // halves join.
            const float s = std::sin((20.0f * t - 11.125f) * kElasticInOut);
            return t < 0.5f ? -(std::pow(2.0f, 20.0f * t - 10.0f) * s) * 0.5f
                            : std::pow(2.0f, -20.0f * t + 10.0f) * s * 0.5f + 1.0f;
        }
        case Ease::InBounce:
            return 1.0f - OutBounce(1.0f - t);
        case Ease::OutBounce:
            return OutBounce(t);
        // Each half squeezes a whole bounce into half the time and height: t = 0.25 gives (1 -
        // OutBounce(0.5)) * 0.5 = 0.1171875.
        case Ease::InOutBounce:
            return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) * 0.5f
                            : (1.0f + OutBounce(2.0f * t - 1.0f)) * 0.5f;
        // Count, or a number cast from outside the enum, falls through to the linear result.
        case Ease::Count:
            break;
    }
    return t;
}

const char* EaseName(Ease ease) {
    const auto i = static_cast<size_t>(ease);
    return i < static_cast<size_t>(Ease::Count) ? kNames[i] : "?";
}

// On failure out is left as it was, so a caller can preset a fallback.
bool ParseEase(std::string_view name, Ease& out) {
    for (size_t i = 0; i < static_cast<size_t>(Ease::Count); ++i) {
        if (name == kNames[i]) {
            out = static_cast<Ease>(i);
            return true;
        }
    }
    return false;
}

// EaseCurve ------------------------------------------------------------------------------

EaseCurve::EaseCurve() : _keys{{0.0f, 0.0f}, {1.0f, 1.0f}} {}

EaseCurve::EaseCurve(std::vector<Key> keys, Interpolation interpolation, std::string_view context)
    : _keys(std::move(keys)), _interpolation(interpolation) {
    bool identity = false;
    if (_keys.empty()) {
        Log::Error("{}: no keys; the curve is the identity", context);
        identity = true;
    }
    // A NaN time would break the ordering that the sort and the binary search depend on, so one
    // bad key discards the whole set.
    for (size_t i = 0; i < _keys.size() && !identity; ++i) {
        if (!std::isfinite(_keys[i].time) || !std::isfinite(_keys[i].value)) {
            Log::Error("{}: key {} is not a finite number; the curve is the identity", context, i);
            identity = true;
        }
    }
    if (identity) {
        _keys = {{0.0f, 0.0f}, {1.0f, 1.0f}};
        _interpolation = Interpolation::Linear;
    }
    // Only the first pair out of order is logged, since the sort then settles the rest. It is
    // stable: keys sharing a time keep their given order, which allows a step in the curve.
    for (size_t i = 1; i < _keys.size(); ++i) {
        if (_keys[i].time < _keys[i - 1].time) {
            Log::Error("{}: key {} (time {}) comes before key {} (time {}); keys are sorted",
                       context, i, _keys[i].time, i - 1, _keys[i - 1].time);
            std::stable_sort(_keys.begin(), _keys.end(),
                             [](const Key& a, const Key& b) { return a.time < b.time; });
            break;
        }
    }
    if (_interpolation == Interpolation::Smooth) {
        const size_t n = _keys.size();
        _tangents.assign(n, 0.0f);
        // Keys at practically the same time get a flat slope instead of a division by nearly zero.
        auto slope = [&](size_t a, size_t b) {
            const float dt = _keys[b].time - _keys[a].time;
            return dt > 1e-6f ? (_keys[b].value - _keys[a].value) / dt : 0.0f;
        };
        // A single key keeps its zero tangent, as slope(0, 1) would read past the end. Inner keys
        // take the slope between their neighbours: for (0, 0), (0.25, 0.5), (1, 1) the middle
        // tangent is 1.
        for (size_t i = 0; i < n && n > 1; ++i) {
            if (i == 0)
                _tangents[i] = slope(0, 1);
            else if (i + 1 == n)
                _tangents[i] = slope(n - 2, n - 1);
            else
                _tangents[i] = slope(i - 1, i + 1);
        }
    }
}

float EaseCurve::Evaluate(float t) const {
    if (t <= _keys.front().time) return _keys.front().value;
    if (t >= _keys.back().time) return _keys.back().value;
    // First key with time > t; keys are few, a binary search is cheap either way.
    const auto it = std::upper_bound(_keys.begin(), _keys.end(), t,
                                     [](float v, const Key& k) { return v < k.time; });
    // For t strictly between the end times, b is at least 1 and below the size, so a is valid too.
    // Where keys share a time, a is the last of them.
    const size_t b = static_cast<size_t>(it - _keys.begin());
    const size_t a = b - 1;
    const Key& k0 = _keys[a];
    const Key& k1 = _keys[b];
    const float span = k1.time - k0.time;
    if (span <= 1e-6f) return k1.value;
    const float s = (t - k0.time) / span;
    if (_interpolation == Interpolation::Linear) return k0.value + (k1.value - k0.value) * s;
    // Hermite weights. Tangents are per unit of time while s runs 0..1 over the segment, hence the
    // factor span. For keys (0, 0) and (1, 1), s = 0.5 gives 0.125 + 0.5 - 0.125 = 0.5.
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    return h00 * k0.value + h10 * span * _tangents[a] + h01 * k1.value + h11 * span * _tangents[b];
}

}  // namespace engine
