#pragma once
// Angle wrapping and smoothing.

namespace fletch::MathExtensions {

// Wraps `val` into the range rangemin..rangemax and clamps it to [min, max]. With
// w = |rangemax - rangemin|: the remainder of val / w (sign of val) made non-negative, plus
// the smaller of rangemin and rangemax, then clamped. The car wheels use range -180..180
// with limits -45..45. An empty range (w = 0) wraps everything to the smaller end.
float ModularClamp(float val, float min, float max, float rangemin, float rangemax);

// Moves `current` towards `target` like a critically damped spring that takes about
// `smoothTime` seconds (at least 0.0001 s) to get there, never passing it. `velocity`
// (units per second) is kept by the caller between calls; `maxSpeed` (units per second)
// limits the speed; `deltaTime` is the step in seconds: 0 or less leaves everything as is.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime);

}  // namespace fletch::MathExtensions
