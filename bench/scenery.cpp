// What every shipped level's scenery costs to draw: each level of data/levels (escape, bonus
// and chase) played as the debug level, headless into Gameplay, then drawn with a hidden GL
// window. Per level: the world's draw calls and triangles of a rendered frame (the renderer's
// own counters, the sky and the hands' overlay included), how the world pass was handed over
// (loose draw items, static batch parts, one-draw figures), the scenery pieces and the combined
// meshes made of them, and the CPU time of turning the scene into a frame (median of the
// measured frames, microseconds).
//
//   bench_scenery [--frames N] [--level NAME] [--list]
//
// --list names every renderer drawn on its own (not in a static batch).
//
// Each level runs in a child process of its own (the game's services are per process).

#include "app/game_setup.h"
#include "bench/game_start.h"
#include "core/mesh_combiner/mesh_combiner.h"
#include "core/settings/settings.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/platform/window.h"
#include "engine/prefs/prefs.h"
#include "engine/render/renderer.h"
#include "engine/render/static_batch.h"
#include "engine/scene/mesh_renderer.h"
#include "engine/scene/render_system.h"
#include "game/flow/game_manager.h"
#include "game/flow/scenery_piece.h"
#include "services/analytics/analytics_sink.h"
#include "services/corvane/corvane_launcher.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace fletch;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr float kDt = 1.0f / 60.0f;

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int RunOne(const std::string& level, int frames, bool list) {
    engine::Log::SetLevel(engine::LogLevel::Warning);
    engine::WindowConfig wc;
    wc.hidden = true;
    wc.vsync = false;
    std::unique_ptr<engine::Window> window = engine::Window::Create(wc);
    std::unique_ptr<engine::Renderer> renderer = window ? engine::Renderer::Create() : nullptr;
    if (!renderer) std::fprintf(stderr, "bench_scenery: no GL context; draws are not counted\n");

    engine::EngineConfig config;
    config.headless = true;
    engine::Engine e(config);
    engine::Prefs::OpenInMemory();
    Settings::SetDataDir(fs::path(FLETCH_SOURCE_DIR) / "data");
    for (const std::string& fault : LoadGameData()) {
        std::fprintf(stderr, "bench_scenery: %s\n", fault.c_str());
        return 1;
    }
    if (!SetDebugLevel(level)) {
        std::fprintf(stderr, "bench_scenery: no level %s\n", level.c_str());
        return 1;
    }
    bench::StartToTapToPlay(e);
    bench::TapStartScreen(e);
    e.Run(60, kDt);

    std::vector<SceneryPiece*> pieces;
    e.FindObjectsOfType(pieces);
    std::vector<CombineMeshOnStart*> combiners;
    e.FindObjectsOfType(combiners);
    int combined = 0;
    for (CombineMeshOnStart* c : combiners)
        for (engine::SceneObject* parent : c->Combined())
            if (parent) combined += static_cast<int>(parent->GetTransform().Children().size());

    if (list) {
        // Every renderer the world pass draws one by one, with the path of its object.
        std::vector<engine::MeshRenderer*> renderers;
        e.FindObjectsOfType(renderers);
        for (const engine::MeshRenderer* r : renderers) {
            if (r->isStatic || !r->visible || !r->mesh || !r->GetSceneObject().ActiveInHierarchy())
                continue;
            std::string path;
            for (const engine::Transform* t = &r->GetTransform(); t; t = t->Parent())
                path = t->GetSceneObject().Name() + (path.empty() ? "" : "/") + path;
            std::printf("  %s layer %d\n", path.c_str(), r->GetSceneObject().Layer());
        }
    }
    engine::RenderSystem& rs = engine::RenderSystem::Get();
    std::vector<double> buildUs;
    buildUs.reserve(static_cast<size_t>(frames));
    for (int f = 0; f < frames; ++f) {
        const auto t0 = Clock::now();
        rs.BuildFrame();
        buildUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    const engine::Frame& frame = rs.BuildFrame();
    size_t batchParts = 0;
    for (const engine::StaticBatch* b : frame.world.batches) batchParts += b->Parts().size();
    int draws = -1;
    long long triangles = -1;
    if (renderer) {
        rs.SetRenderer(renderer.get(), e.ScreenWidth(), e.ScreenHeight());
        for (int f = 0; f < 3; ++f) e.Step(kDt);  // uploads settle
        draws = rs.Stats().drawCalls;
        triangles = static_cast<long long>(rs.Stats().triangles);
        rs.SetRenderer(nullptr, 0, 0);
    }
    std::printf("%-22s %6zu %8d %6d %10lld %6zu %6zu %6zu %10.1f\n", level.c_str(), pieces.size(),
                combined, draws, triangles, frame.world.items.size(), batchParts,
                frame.world.parted.size(), Median(buildUs));
    std::fflush(stdout);
    Settings::Reset();
    engine::Prefs::Close();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 300;
    std::string only;
    bool list = false;
    std::string one;  // a child run plays this one level
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
            frames = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--level") && i + 1 < argc)
            only = argv[++i];
        else if (!std::strcmp(argv[i], "--list"))
            list = true;
        else if (!std::strcmp(argv[i], "--one") && i + 1 < argc)
            one = argv[++i];
        else {
            std::fprintf(stderr, "usage: bench_scenery [--frames N] [--level NAME] [--list]\n");
            return 2;
        }
    }
    if (!one.empty()) {
        AnalyticsSink::SetPath({});
        return RunOne(one, frames, list);
    }
    std::vector<std::string> levels;
    for (const auto& entry : fs::directory_iterator(fs::path(FLETCH_SOURCE_DIR) / "data/levels"))
        if (entry.path().extension() == ".json") levels.push_back(entry.path().stem().string());
    std::sort(levels.begin(), levels.end());
    if (!only.empty()) levels = {only};
    std::printf(
        "bench_scenery: world pass of each level in play; build us = scene to frame, median of "
        "%d frames\n",
        frames);
    std::printf("%-22s %6s %8s %6s %10s %6s %6s %6s %10s\n", "level", "pieces", "combined", "draws",
                "triangles", "items", "batch", "figures", "build us");
    std::fflush(stdout);
    int failures = 0;
    for (const std::string& level : levels) {
        const std::string command = std::string(argv[0]) + " --one " + level + " --frames " +
                                    std::to_string(frames) + (list ? " --list" : "");
        if (std::system(command.c_str()) != 0) ++failures;
    }
    return failures ? 1 : 0;
}
