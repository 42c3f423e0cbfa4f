#pragma once
// Easing curves for tweens: the named Penner curves and curves sampled from keys.
// Every curve maps progress t in [0, 1] to an eased progress with Ease(0) = 0 and
// Ease(1) = 1; Back and Elastic overshoot outside [0, 1] in between.

#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {

enum class Ease : uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,  // overshoot 1.70158 (about 10 % below the start)
    OutBack,
    InOutBack,  // overshoot 1.70158 * 1.525
    InElastic,  // period 0.3 of the duration, amplitude 1
    OutElastic,
    InOutElastic,  // period 0.45 (0.3 * 1.5), as the classic curves have it
    InBounce,
    OutBounce,
    InOutBounce,
    Count
};

// The eased progress for t (not clamped: t outside [0, 1] extrapolates the formula).
float EaseValue(Ease ease, float t);

// "OutQuad" and so on; "?" for Count or a value out of range.
const char* EaseName(Ease ease);
// Parses a name as EaseName writes it (case-sensitive); false for anything else.
bool ParseEase(std::string_view name, Ease& out);

// An ease sampled from keys (time, value), e.g. authored in a data file. Times are
// progress in [0, 1] (keys outside are allowed, the curve is clamped at the first and last
// key); values are eased progress, usually 0 at the first key and 1 at the last.
class EaseCurve {
public:
    struct Key {
        float time = 0;
        float value = 0;
    };
    enum class Interpolation : uint8_t {
        Linear,  // straight lines between keys
        Smooth,  // cubic Hermite with Catmull-Rom tangents: passes through every key
    };

    // The identity (Linear ease).
    EaseCurve();
    // Keys out of time order are logged as an error and sorted; no keys at all is logged
    // and gives the identity. `context` names the curve in those messages (a file and
    // field, say).
    explicit EaseCurve(std::vector<Key> keys, Interpolation interpolation = Interpolation::Smooth,
                       std::string_view context = "EaseCurve");

    float Evaluate(float t) const;
    const std::vector<Key>& Keys() const { return _keys; }
    Interpolation GetInterpolation() const { return _interpolation; }

private:
    std::vector<Key> _keys;
    std::vector<float> _tangents;  // d value / d time at each key (Smooth only)
    Interpolation _interpolation = Interpolation::Linear;
};

}  // namespace engine
