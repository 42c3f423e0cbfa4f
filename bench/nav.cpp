// Navigation: building a level-sized mesh, path queries on it, and a crowd step.

#include "engine/core/log.h"
#include "engine/nav/nav_geometry.h"
#include "engine/nav/nav_world.h"

#include <benchmark/benchmark.h>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <vector>

namespace {

// A 100 x 100 m floor with 60 boxes scattered by a fixed seed, some turned.
engine::NavGeometry MakeLevel() {
    engine::NavGeometry geo;
    const glm::vec3 floor[] = {{-50, 0, -50}, {50, 0, -50}, {50, 0, 50}, {-50, 0, 50}};
    // Both triangles are wound so that their normals point up (+Y).
    const std::uint32_t quad[] = {0, 2, 1, 0, 3, 2};
    geo.AddTriangles(floor, quad, engine::NavArea::Walkable, "floor");
    std::uint32_t seed = 12345;
    // The seed wraps modulo 2^32 as unsigned arithmetic does. Dropping the low 8 bits leaves 24,
    // which a float holds exactly, and dividing by 2^24 scales them to a fraction below 1.
    auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1 << 24);
    };
    for (int i = 0; i < 60; ++i) {
        const glm::vec3 half(next(0.5f, 2.5f), next(0.5f, 1.5f), next(0.5f, 2.5f));
        // Using half.y as the height rests the box on the floor: a half height of 1 spans 0 to 2.
        // Centres within 45 keep even a turned box, reaching at most about 3.5 sideways, inside
        // the floor's edge at 50.
        const glm::vec3 center(next(-45, 45), half.y, next(-45, 45));
        // Drawn for every box though only each third one uses it, so changing which boxes turn
        // does not shift the random sequence for the rest.
        const glm::quat turn = glm::angleAxis(next(0.0f, 3.14159f), glm::vec3(0, 1, 0));
        geo.AddBox(center, half, i % 3 == 0 ? turn : glm::quat(1, 0, 0, 0));
    }
    return geo;
}

void BuildLevel(benchmark::State& state) {
    engine::Log::SetLevel(engine::LogLevel::Error);
    // Made outside the loop, so the timing covers Build alone, repeated in the same world.
    const engine::NavGeometry geo = MakeLevel();
    engine::NavBuildSettings settings;
    // The three ranges follow the order of ArgNames: {128, 2, 1} is tile size 128, two threads,
    // monotone.
    settings.tileSize = static_cast<int>(state.range(0));
    settings.buildThreads = static_cast<int>(state.range(1));
    settings.partition = static_cast<engine::NavPartition>(state.range(2));
    engine::NavWorld world;
    for (auto _ : state) {
        if (!world.Build(geo, settings)) state.SkipWithError("build failed");
        benchmark::DoNotOptimize(world.HasMesh());
    }
    state.counters["polygons"] = world.LastBuildStats().polygons;
    state.counters["tiles"] = world.LastBuildStats().tiles;
}
// tile 0 is one tile over the level; threads 0 is one per core (at most 8); partition 0 is
// watershed, 1 monotone.
BENCHMARK(BuildLevel)
    ->ArgNames({"tile", "threads", "partition"})
    ->Args({0, 1, 0})
    ->Args({128, 1, 0})
    ->Args({128, 2, 0})
    ->Args({128, 0, 0})
    ->Args({0, 1, 1})
    ->Args({128, 2, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void FindPathAcrossLevel(benchmark::State& state) {
    engine::Log::SetLevel(engine::LogLevel::Error);
    engine::NavWorld world;
    if (!world.Build(MakeLevel(), {})) {
        state.SkipWithError("build failed");
        return;
    }
    std::vector<glm::vec3> corners;
    const glm::vec3 ends[][2] = {
        {{-48, 0, -48}, {48, 0, 48}},
        {{-48, 0, 40}, {45, 0, -47}},
        {{-10, 0, -48}, {12, 0, 47}},
        {{-47, 0, 0}, {47, 0, 3}},
    };
    // Cycles through the four routes, so the reported time is a mean over them.
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& e = ends[i++ % 4];
        benchmark::DoNotOptimize(world.FindPath(e[0], e[1], corners));
    }
    // Shows the corner list as the last query left it, not an average over the routes.
    state.counters["corners"] = static_cast<double>(corners.size());
}
BENCHMARK(FindPathAcrossLevel)->Unit(benchmark::kMicrosecond);

void CrowdUpdate20(benchmark::State& state) {
    engine::Log::SetLevel(engine::LogLevel::Error);
    engine::NavWorld world;
    if (!world.Build(MakeLevel(), {})) {
        state.SkipWithError("build failed");
        return;
    }
    // Twenty agents on two facing lines walk through each other and back again.
    std::vector<engine::NavAgentId> agents;
    std::vector<glm::vec3> homes;
    for (int i = 0; i < 20; ++i) {
        // Even agents start at z = -30 and odd ones at z = 30, with x running from -20 to 18 in
        // steps of 2.
        const glm::vec3 home(-20.0f + 2.0f * i, 0, i % 2 == 0 ? -30.0f : 30.0f);
        agents.push_back(world.AddAgent(home));
        homes.push_back(home);
    }
    // The side is judged from where the agent stands now, not from its home, so one still short of
    // the middle keeps its old target.
    auto sendAcross = [&] {
        for (int i = 0; i < 20; ++i) {
            const glm::vec3 p = world.Position(agents[i]);
            const glm::vec3 target(homes[i].x, 0, p.z < 0 ? 30.0f : -30.0f);
            world.SetDestination(agents[i], target);
        }
    };
    sendAcross();
    int frames = 0;
    for (auto _ : state) {
        world.Update(1.0f / 60.0f);
        // Every 600 updates, 10 simulated seconds, the agents get new targets; this cost is part
        // of the timed loop.
        if (++frames % 600 == 0) sendAcross();
    }
}
BENCHMARK(CrowdUpdate20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
