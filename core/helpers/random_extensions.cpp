/*
 * Forwards every overload to engine::Random::Range; the argument types choose between the float
 * draw and the int draw, which excludes its upper end.
 */
#include "core/helpers/random_extensions.h"

#include "engine/core/random.h"

namespace fletch::RandomExtensions {

float Randomize(float min, float max) {
    return engine::Random::Range(min, max);
}
float Randomize(const MinMax& range) {
    return engine::Random::Range(range.Min, range.Max);
}
int Randomize(int min, int max) {
    return engine::Random::Range(min, max);
}
int Randomize(const MinMaxInt& range) {
    return engine::Random::Range(range.Min, range.Max);
}

}  // namespace fletch::RandomExtensions
