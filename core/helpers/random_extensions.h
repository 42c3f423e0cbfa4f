#pragma once
// Ranges and uniform random numbers from the engine's seeded generator (engine::Random);
// an engine must be current.

namespace fletch {

// A float range, in whatever unit its field says.
struct MinMax {
    float Min = 0.0f;
    float Max = 0.0f;
};

// An int range; Max is excluded when drawing.
struct MinMaxInt {
    int Min = 0;
    int Max = 0;
};

namespace RandomExtensions {

// Uniform in [min, max], both ends possible.
float Randomize(float min, float max);
float Randomize(const MinMax& range);
// Uniform in [min, max), the upper end excluded; min when the range is empty (max <= min).
int Randomize(int min, int max);
int Randomize(const MinMaxInt& range);

}  // namespace RandomExtensions
}  // namespace fletch
