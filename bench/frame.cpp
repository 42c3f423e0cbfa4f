// The game's frame budget in one table: for every shipped escape level its heaviest station,
// and one station with 1, 2, 4, 8 and 16 guards, each played headless in steady Gameplay
// (the Game scene over the shipped data, the start screen tapped, every guard's AI on).
// Per case, side by side: the whole frame's CPU time (median, p99), the physics step of the
// same frames (median), their ratio, heap allocations per frame, and, when a GL context can be
// made (a display, or SDL_VIDEODRIVER=offscreen), the world's draw calls and triangles of a
// rendered frame from the renderer's own counters.
//
//   bench_frame [--frames N] [--no-draw]
//   bench_frame --case I [--frames N] [--no-draw] [--trace N]   one case; --trace prints the
//                                     call stacks of the first N allocations measured
//
// A case is a level file written into a scratch copy of the data folder: the heaviest station
// moved to the front (the character starts on it), or the first station of the super-shot
// lesson refilled with N standing guards on a grid.

#include "alloc_counter.h"

#include "app/game_setup.h"
#include "bench/game_start.h"
#include "core/prefs/prefs_container.h"
#include "core/settings/settings.h"
#include "engine/core/engine.h"
#include "engine/platform/window.h"
#include "engine/prefs/prefs.h"
#include "engine/render/renderer.h"
#include "engine/scene/render_system.h"
#include "engine/world/physics_system.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_manager_settings.h"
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
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace fletch;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;
constexpr float kDt = 1.0f / 60.0f;  // seconds per frame, as the headless game runs

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    return v[i];
}

json ReadJson(const fs::path& p) {
    std::ifstream in(p);
    return json::parse(in);
}

struct Case {
    std::string label;
    std::string level;  // the opening level whose file is replaced
    json data;          // the level file played
    int guards = 0;
    bool drawOnly = false;  // the level as shipped, at its first station: draws only
};

int Guards(const json& station) {
    return station.contains("enemies") ? static_cast<int>(station["enemies"].size()) : 0;
}

// The level with its heaviest station first: the character starts on it.
json HeaviestFirst(json level, int& guards) {
    json& stations = level["escape"]["stations"];
    size_t best = 0;
    for (size_t i = 0; i < stations.size(); ++i)
        if (Guards(stations[i]) > Guards(stations[best])) best = i;
    guards = Guards(stations[best]);
    if (best == 0) return level;
    json kept = json::array();
    for (size_t i = best; i < stations.size(); ++i) kept.push_back(stations[i]);
    kept[0].erase("path");
    kept[0].erase("travel");
    int total = 0;
    for (const json& s : kept) total += Guards(s);
    level["escape"]["stations"] = kept;
    level["escape"]["enemyCount"] = total;
    level["start"]["position"] = kept[0]["upperPlatform"];
    level["start"]["yaw"] = 0;
    return level;
}

// The level's first station with `n` guards standing on a 4-wide grid in front of the
// character, turned every way.
json WithGuards(json level, int n) {
    json& stations = level["escape"]["stations"];
    json first = stations[0];
    const json model = first["enemies"][0];
    json enemies = json::array();
    for (int i = 0; i < n; ++i) {
        json g = model;
        g.erase("patrol");
        g.erase("rotator");
        g["position"] = {-2.25 + 1.5 * (i % 4), 0, 11.0 + 1.5 * (i / 4)};
        g["yaw"] = (i * 97) % 360;
        enemies.push_back(g);
    }
    first["enemies"] = enemies;
    int total = n;
    for (size_t i = 1; i < stations.size(); ++i) total += Guards(stations[i]);
    stations[0] = first;
    level["escape"]["enemyCount"] = total;
    return level;
}

// A scratch data folder: everything shared with the shipped one, the case's level replaced.
fs::path WriteDataDir(const fs::path& shipped, const Case& c) {
    const fs::path dir =
        fs::temp_directory_path() / ("fletch_bench_frame_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "levels");
    for (const auto& entry : fs::directory_iterator(shipped)) {
        if (entry.path().filename() == "levels") continue;
        fs::create_symlink(fs::absolute(entry.path()), dir / entry.path().filename());
    }
    for (const auto& entry : fs::directory_iterator(shipped / "levels")) {
        if (entry.path().filename() == c.level + ".json") continue;
        fs::create_symlink(fs::absolute(entry.path()), dir / "levels" / entry.path().filename());
    }
    std::ofstream(dir / "levels" / (c.level + ".json")) << c.data.dump(1);
    return dir;
}

struct Result {
    double frameMedian = 0, frameP99 = 0, physicsMedian = 0, allocs = 0;
    int drawCalls = -1;
    long long triangles = -1;
    bool playing = false;
};

// The measured frames, in a function of their own so that an instruction profile can count
// them alone: `valgrind --tool=callgrind --toggle-collect='*MeasureFrames*'` (see README.md).
// Allocation stacks to print from the measured frames (`--trace N`).
int g_trace = 0;

[[gnu::noinline]] void MeasureFrames(engine::Engine& e, int frames, Result& r) {
    engine::PhysicsSystem& physics = engine::PhysicsSystem::Of(e);
    std::vector<double> frameUs, physicsUs;
    frameUs.reserve(static_cast<size_t>(frames));
    physicsUs.reserve(static_cast<size_t>(frames));
    const long long alloc0 = bench::Allocations();
    bench::g_traceAllocations = g_trace;
    for (int f = 0; f < frames; ++f) {
        const double p0 = physics.StepWallSeconds();
        const auto t0 = Clock::now();
        e.Step(kDt);
        frameUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        physicsUs.push_back((physics.StepWallSeconds() - p0) * 1e6);
    }
    bench::g_traceAllocations = 0;
    r.allocs = static_cast<double>(bench::Allocations() - alloc0) /
               static_cast<double>(std::max(frames, 1));
    r.frameMedian = Percentile(frameUs, 0.5);
    r.frameP99 = Percentile(frameUs, 0.99);
    r.physicsMedian = Percentile(physicsUs, 0.5);
}

// Plays the case and measures it; drawCalls stay -1 without a renderer.
bool Run(const fs::path& shipped, const Case& c, int frames, engine::Renderer* renderer,
         Result& r) {
    const fs::path dir = WriteDataDir(shipped, c);
    bool ok = true;
    {
        engine::EngineConfig config;
        config.headless = true;
        engine::Engine e(config);
        engine::Prefs::OpenInMemory();
        Settings::SetDataDir(dir);
        for (const std::string& fault : LoadGameData()) {
            std::fprintf(stderr, "bench_frame: %s: %s\n", c.label.c_str(), fault.c_str());
            ok = false;
        }
        const auto* settings = Settings::GetSettingsObject<LevelManagerSettings>();
        int index = -1;
        if (ok && settings)
            for (size_t i = 0; i < settings->StartLevels.size(); ++i)
                if (settings->StartLevels[i] == c.level) index = static_cast<int>(i);
        if (index < 0) ok = false;
        if (ok) {
            PrefsContainer::Level = index;
            bench::StartToTapToPlay(e);
            bench::TapStartScreen(e);
            e.Run(60, kDt);
            GameManager* gm = GameManager::Instance();
            if (!gm || gm->GetGameState() != GameState::Gameplay) {
                std::fprintf(stderr, "bench_frame: %s did not enter Gameplay (state %s)\n",
                             c.label.c_str(),
                             gm ? std::string(GameStateName(gm->GetGameState())).c_str() : "none");
                ok = false;
            } else {
                MeasureFrames(e, frames, r);
                r.playing = gm->GetGameState() == GameState::Gameplay;
                if (renderer) {
                    engine::RenderSystem& rs = engine::RenderSystem::Get();
                    rs.SetRenderer(renderer, e.ScreenWidth(), e.ScreenHeight());
                    for (int f = 0; f < 3; ++f) e.Step(kDt);  // uploads settle
                    r.drawCalls = rs.Stats().drawCalls;
                    r.triangles = static_cast<long long>(rs.Stats().triangles);
                    rs.SetRenderer(nullptr, 0, 0);
                }
            }
        }
        Settings::Reset();
        engine::Prefs::Close();
    }
    fs::remove_all(dir);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 600;
    bool draw = true;
    int only = -1;  // a child run plays this one case (the game's services are per process)
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
            frames = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--no-draw"))
            draw = false;
        else if (!std::strcmp(argv[i], "--case") && i + 1 < argc)
            only = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--trace") && i + 1 < argc)
            g_trace = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr,
                         "usage: bench_frame [--frames N] [--no-draw] [--case I [--trace N]]\n");
            return 2;
        }
    }
    AnalyticsSink::SetPath({});
    const fs::path shipped = fs::path(FLETCH_SOURCE_DIR) / "data";

    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::Renderer> renderer;
    if (draw && only >= 0) {
        engine::WindowConfig wc;
        wc.hidden = true;
        wc.vsync = false;
        window = engine::Window::Create(wc);
        if (window) renderer = engine::Renderer::Create();
        if (!renderer)
            std::fprintf(stderr, "bench_frame: no GL context; draw calls are not counted\n");
    }

    const json settings = ReadJson(shipped / "Core" / "LevelManagerSettings.json");
    std::vector<Case> cases;
    for (const auto& name : settings["StartLevels"]) {
        const std::string level = name.get<std::string>();
        json data = ReadJson(shipped / "levels" / (level + ".json"));
        if (data.value("kind", "") != "Escape") continue;
        Case c;
        c.level = level;
        c.data = HeaviestFirst(std::move(data), c.guards);
        c.label = level;
        cases.push_back(std::move(c));
    }
    for (const auto& name : settings["StartLevels"]) {
        Case c;
        c.level = name.get<std::string>();
        c.data = ReadJson(shipped / "levels" / (c.level + ".json"));
        if (c.data.value("kind", "") != "Escape") continue;
        for (const json& station : c.data["escape"]["stations"]) c.guards += Guards(station);
        c.label = c.level;
        c.drawOnly = true;
        cases.push_back(std::move(c));
    }
    const json lesson = ReadJson(shipped / "levels" / "level_super_shot.json");
    for (int n : {1, 2, 4, 8, 16}) {
        Case c;
        c.level = "level_super_shot";
        c.data = WithGuards(lesson, n);
        c.guards = n;
        c.label = std::to_string(n) + " guards";
        cases.push_back(std::move(c));
    }

    // The frame table first, then the draw calls of the levels as shipped.
    std::stable_partition(cases.begin(), cases.end(), [](const Case& c) { return !c.drawOnly; });

    if (only < 0) {
        std::printf(
            "bench_frame: %d frames of %.4f s per case, headless; draw calls from one "
            "rendered frame (-1: no GL context)\n",
            frames, kDt);
        std::printf("%-22s %6s %12s %10s %12s %7s %8s %6s %10s\n", "case", "guards", "frame us",
                    "p99 us", "physics us", "ratio", "allocs/f", "draws", "triangles");
        std::fflush(stdout);
        int failures = 0;
        for (size_t i = 0; i < cases.size(); ++i) {
            if (cases[i].drawOnly && (i == 0 || !cases[i - 1].drawOnly)) {
                std::printf(
                    "\nworld draw calls of each shipped level as authored, in play at its "
                    "first station (every station's guards stand in the scene)\n");
                std::printf("%-22s %6s %6s %10s\n", "level", "guards", "draws", "triangles");
                std::fflush(stdout);
            }
            if (!cases[i].drawOnly && i > 0 && cases[i - 1].drawOnly) {
                std::printf("\n%-22s %6s %12s %10s %12s %7s %8s %6s %10s\n", "case", "guards",
                            "frame us", "p99 us", "physics us", "ratio", "allocs/f", "draws",
                            "triangles");
                std::fflush(stdout);
            }
            const std::string command = std::string(argv[0]) + " --case " + std::to_string(i) +
                                        " --frames " + std::to_string(frames) +
                                        (draw ? "" : " --no-draw");
            if (std::system(command.c_str()) != 0) ++failures;
        }
        return failures ? 1 : 0;
    }
    if (only >= static_cast<int>(cases.size())) return 2;
    int failures = 0;
    for (const Case& c : std::span(cases).subspan(static_cast<size_t>(only), 1)) {
        Result r;
        if (!Run(shipped, c, c.drawOnly ? 1 : frames, renderer.get(), r)) {
            ++failures;
            continue;
        }
        if (c.drawOnly) {
            std::printf("%-22s %6d %6d %10lld\n", c.label.c_str(), c.guards, r.drawCalls,
                        r.triangles);
            continue;
        }
        std::printf("%-22s %6d %12.1f %10.1f %12.1f %7.2f %8.2f %6d %10lld%s\n", c.label.c_str(),
                    c.guards, r.frameMedian, r.frameP99, r.physicsMedian,
                    r.physicsMedian > 0 ? r.frameMedian / r.physicsMedian : 0.0, r.allocs,
                    r.drawCalls, r.triangles, r.playing ? "" : "  (left Gameplay)");
        std::fflush(stdout);
    }
    return failures ? 1 : 0;
}
