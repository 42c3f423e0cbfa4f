#pragma once
// The engine's seeded random generator (xoshiro128**): the same seed gives the same game.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>

namespace engine {

class RandomGenerator {
public:
    explicit RandomGenerator(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);
    uint32_t NextU32();
    // [0, 1)
    float Value();
    // [min, max): an empty range gives min.
    int Range(int min, int max);
    // [min, max]
    float Range(float min, float max);
    glm::vec2 InsideUnitCircle();
    glm::vec3 InsideUnitSphere();
    glm::vec3 OnUnitSphere();

private:
    uint32_t _s[4];
};

// Static facade over the current engine's generator.
class Random {
public:
    static void InitState(uint64_t seed);
    static float Value();
    static int Range(int min, int max);
    static float Range(float min, float max);
    static glm::vec2 InsideUnitCircle();
    static glm::vec3 InsideUnitSphere();
    static glm::vec3 OnUnitSphere();
};

}  // namespace engine
