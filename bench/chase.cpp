// The heaviest chase level (chase_006: every car kind, groups of two, ramming), played
// headless in steady Gameplay: the whole frame's CPU time (median, p99) beside the physics
// step of the same frames (median), heap allocations per frame, and how many cars, road
// pieces and wrecks were about.
//
//   bench_chase [--frames N] [--level NAME] [--trace N]
//
// The level is played from a scratch copy of the data folder in which it is the debug level
// and has 5 lives, so that the rams of the measured frames do not end it; the car lesson is
// marked done, so the cars come two at a time and ram. Nobody shoots.

#include "alloc_counter.h"

#include "app/game_setup.h"
#include "bench/game_start.h"
#include "core/pools/pool.h"
#include "core/settings/settings.h"
#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"
#include "engine/world/physics_system.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_with_car.h"
#include "game/flow/runtime_environmant_controller.h"
#include "game/flow/tutorial_controller.h"
#include "game/vehicles/car_bot.h"
#include "game/vehicles/main_car_mover.h"
#include "services/analytics/analytics_sink.h"
#include "services/corvane/corvane_launcher.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace fletch;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;
// This is simulated time per frame, the same however long the frame really takes to compute.
constexpr float kDt = 1.0f / 60.0f;

// Takes the samples by value, so the sort leaves the caller's list in frame order. With 600
// samples p = 0.5 picks index 300 and p = 0.99 picks index 594. No interpolation is done, and the
// clamp to the last index covers p = 1.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// A file that cannot be opened reads as empty input, on which json::parse throws, as it does on
// bad syntax.
json ReadJson(const fs::path& p) {
    std::ifstream in(p);
    return json::parse(in);
}

// Builds the scratch folder out of symlinks, with just two real files: the level manager settings
// and the level played. "levels" and "Core" have to be real directories, because one file inside
// each differs from the shipped one.
fs::path WriteDataDir(const fs::path& shipped, const std::string& level) {
    const fs::path dir =
        fs::temp_directory_path() / ("fletch_bench_chase_" + std::to_string(::getpid()));
    // The process id keeps parallel runs apart. A leftover folder with the same id must go first,
    // since create_symlink throws when the name already exists.
    fs::remove_all(dir);
    fs::create_directories(dir / "levels");
    fs::create_directories(dir / "Core");
    for (const auto& entry : fs::directory_iterator(shipped)) {
        const std::string name = entry.path().filename().string();
        if (name == "levels" || name == "Core") continue;
        // The target is made absolute because a relative one would be resolved from the scratch
        // folder, not from the working directory.
        fs::create_symlink(fs::absolute(entry.path()), dir / name);
    }
    for (const auto& entry : fs::directory_iterator(shipped / "Core")) {
        // Left out here and written below. If it were linked, the write would go through the
        // symlink and change the shipped file.
        if (entry.path().filename() == "LevelManagerSettings.json") continue;
        fs::create_symlink(fs::absolute(entry.path()), dir / "Core" / entry.path().filename());
    }
    json settings = ReadJson(shipped / "Core" / "LevelManagerSettings.json");
    settings["IsUseDebugLevel"] = true;
    settings["DebugLevel"] = level;
    // The unnamed stream is destroyed at the end of the statement, so the file is flushed and
    // closed before the game loads it.
    std::ofstream(dir / "Core" / "LevelManagerSettings.json") << settings.dump(1);
    for (const auto& entry : fs::directory_iterator(shipped / "levels")) {
        if (entry.path().filename() == level + ".json") continue;
        fs::create_symlink(fs::absolute(entry.path()), dir / "levels" / entry.path().filename());
    }
    json data = ReadJson(shipped / "levels" / (level + ".json"));
    data["chase"]["lives"] = 5;
    std::ofstream(dir / "levels" / (level + ".json")) << data.dump(1);
    return dir;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 600;
    int trace = 0;
    std::string level = "chase_006";
    // An option given last without its value fails the i + 1 < argc test and ends in the usage
    // message, with exit code 2.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
            frames = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--level") && i + 1 < argc)
            level = argv[++i];
        else if (!std::strcmp(argv[i], "--trace") && i + 1 < argc)
            trace = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: bench_chase [--frames N] [--level NAME] [--trace N]\n");
            return 2;
        }
    }
    AnalyticsSink::SetPath({});
    const fs::path dir = WriteDataDir(fs::path(FLETCH_SOURCE_DIR) / "data", level);
    int rc = 0;
    {
        // The block ends the engine's life before the scratch folder is removed below.
        engine::EngineConfig config;
        config.headless = true;
        engine::Engine e(config);
        engine::Prefs::OpenInMemory();
        TutorialController::SetComplete(TutorialState::FirstShootOnLevelWithCar);
        Settings::SetDataDir(dir);
        // Each fault is printed, and a single one is enough to skip play and exit with 1. The data
        // folder must be set before this call.
        for (const std::string& fault : LoadGameData()) {
            std::fprintf(stderr, "bench_chase: %s\n", fault.c_str());
            rc = 1;
        }
        if (rc == 0) {
            bench::StartToTapToPlay(e);
            // The tap's release is still queued when this returns; the first frame of the run
            // below is the first to step with it. That run is 480 frames, or 8 simulated seconds.
            bench::TapStartScreen(e);
            // Until the first group follows and the pools have grown to what play needs.
            e.Run(60 * 8, kDt);
            GameManager* gm = GameManager::Instance();
            LevelWithCar* chase =
                gm ? gm->GetLevelManager()->CurrentLevel().GetLevel<LevelWithCar>() : nullptr;
            // A non-null chase implies a non-null gm, so the state is read only when there is a
            // manager to ask.
            if (!chase || gm->GetGameState() != GameState::Gameplay) {
                std::fprintf(stderr, "bench_chase: %s is not in Gameplay\n", level.c_str());
                rc = 1;
            } else {
                engine::PhysicsSystem& physics = engine::PhysicsSystem::Of(e);
                std::vector<double> frameUs, physicsUs;
                // Both lists get their full capacity before the allocation count is read.
                // Otherwise their growth inside the loop would go through the counting operator
                // new and show up as the game's allocations.
                frameUs.reserve(static_cast<size_t>(frames));
                physicsUs.reserve(static_cast<size_t>(frames));
                size_t carsSeen = 0;
                // Stacks are printed from inside the timed frames, so a run with --trace shows
                // longer frame times.
                bench::g_traceAllocations = trace;
                const long long alloc0 = bench::Allocations();
                for (int f = 0; f < frames; ++f) {
                    // The physics clock is read before and after the frame, and the difference is
                    // that frame's share, turned from seconds into microseconds.
                    const double p0 = physics.StepWallSeconds();
                    const auto t0 = Clock::now();
                    e.Step(kDt);
                    frameUs.push_back(
                        std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
                    physicsUs.push_back((physics.StepWallSeconds() - p0) * 1e6);
                    // Keeps the peak number of cars in any measured frame. It comes after both
                    // clock readings, so it adds nothing to the frame time.
                    carsSeen = std::max(carsSeen, chase->CarsOnLevel().size());
                }
                // Worked out before the percentiles and the printing, whose copies and strings
                // would be counted too. For example, 30 allocations over 600 frames give 0.05; the
                // max avoids dividing by zero with --frames 0.
                const double allocs = static_cast<double>(bench::Allocations() - alloc0) /
                                      static_cast<double>(std::max(frames, 1));
                bench::g_traceAllocations = 0;
                int bodies = physics.BodyCount();
                std::printf("%-12s %9s %9s %11s %8s %10s %7s %7s %s\n", "level", "frame_us",
                            "p99_us", "physics_us", "ratio", "allocs/f", "cars", "bodies", "state");
                // The ratio column divides one median by the other and is not a median of
                // per-frame ratios. Physics at 250 us in a frame of 1000 us gives 0.25, the
                // inverse of the ratio that bench_frame prints.
                const double median = Percentile(frameUs, 0.5);
                const double physicsMedian = Percentile(physicsUs, 0.5);
                std::printf("%-12s %9.1f %9.1f %11.1f %8.2f %10.2f %7zu %7d %s\n", level.c_str(),
                            median, Percentile(frameUs, 0.99), physicsMedian,
                            median > 0 ? physicsMedian / median : 0.0, allocs, carsSeen, bodies,
                            std::string(GameStateName(gm->GetGameState())).c_str());
                std::printf(
                    "player lives left %d, cars destroyed %d, cars still to come %d, road "
                    "pieces laid %d\n",
                    chase->GetMainCarMover()->LiveCount(), chase->KilledCars(),
                    chase->CarsOnLevelLeft(),
                    chase->GetRuntimeEnvironmantController()->LaidCount());
            }
        }
        Settings::Reset();
        engine::Prefs::Close();
    }
    // Removes the links themselves and does not follow them, so the shipped data stays.
    fs::remove_all(dir);
    return rc;
}
