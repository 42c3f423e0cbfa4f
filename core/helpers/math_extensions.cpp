#include "core/helpers/math_extensions.h"

#include <algorithm>
#include <cmath>

namespace fletch::MathExtensions {

float ModularClamp(float val, float min, float max, float rangemin, float rangemax) {
    const float w = std::abs(rangemax - rangemin);
    float wrapped = 0.0f;
    if (w > 0.0f) {
        wrapped = std::fmod(val, w);
        if (wrapped < 0.0f) wrapped += w;
    }
    wrapped += std::min(rangemin, rangemax);
    // Not std::clamp: that is undefined for min > max.
    return std::max(min, std::min(wrapped, max));
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
    if (!(deltaTime > 0.0f)) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // A cubic fit of e^-x, good for the x of any real frame.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float maxChange = maxSpeed * smoothTime;
    const float change = std::max(-maxChange, std::min(current - target, maxChange));
    const float reachable = current - change;  // the target as far as the speed allows
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float output = reachable + (change + temp) * decay;
    // Never past the target.
    if ((target - current > 0.0f) == (output > target)) {
        output = target;
        velocity = 0.0f;
    }
    return output;
}

}  // namespace fletch::MathExtensions
