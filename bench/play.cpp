// One opening level in steady play, headless: the Game scene over the shipped data, the
// start screen tapped, the character standing at its first station with every enemy's AI
// on (cones drawn and searched, patrols and rotators running, navigation agents moving).
// Per frame it reports the whole frame's CPU time (median and p99), the physics step's share
// of that same frame, and heap allocations per frame, side by side.
//
//   bench_play [--level NAME] [--station N] [--frames N]
//
// Without --level it picks the opening level with the most enemies (the heaviest). With
// --station the guards of the stations before N are killed and the character walks on, so
// the measure is taken at station N (0 = the first).

#include "alloc_counter.h"

#include "app/game_setup.h"
#include "bench/game_start.h"
#include "core/prefs/prefs_container.h"
#include "core/settings/settings.h"
#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"
#include "engine/world/physics_system.h"
#include "game/enemies/enemy.h"
#include "game/flow/game_manager.h"
#include "game/flow/level.h"
#include "game/flow/level_catalogue.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_manager_settings.h"
#include "game/flow/level_preset.h"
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
using Clock = std::chrono::steady_clock;
constexpr float kDt = 1.0f / 60.0f;  // seconds per frame, as the headless game runs

int EnemyCount(const LevelData& level) {
    int n = 0;
    if (level.escape)
        for (const auto& s : level.escape->stations) n += static_cast<int>(s.enemies.size());
    return n;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    return v[i];
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::string levelName;
    int frames = 1200;
    int station = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--level") && i + 1 < argc)
            levelName = argv[++i];
        else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
            frames = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--station") && i + 1 < argc)
            station = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: bench_play [--level NAME] [--station N] [--frames N]\n");
            return 2;
        }
    }

    engine::EngineConfig config;
    config.headless = true;
    engine::Engine e(config);
    engine::Prefs::OpenInMemory();
    AnalyticsSink::SetPath({});
    Settings::SetDataDir(fs::path(FLETCH_SOURCE_DIR) / "data");
    auto catalogue = std::make_shared<LevelCatalogue>(
        LevelCatalogue::Load(fs::path(FLETCH_SOURCE_DIR) / "data" / "levels"));
    const auto* settings = Settings::GetSettingsObject<LevelManagerSettings>();
    if (!settings || settings->StartLevels.empty()) {
        std::fprintf(stderr, "bench_play: no opening levels in LevelManagerSettings\n");
        return 1;
    }
    // The stored level index that plays the chosen level.
    int index = -1, best = -1;
    for (size_t i = 0; i < settings->StartLevels.size(); ++i) {
        const LevelData* d = catalogue->Find(settings->StartLevels[i]);
        if (!d) continue;
        if (!levelName.empty() ? d->name == levelName : EnemyCount(*d) > best) {
            index = static_cast<int>(i);
            best = EnemyCount(*d);
        }
    }
    if (index < 0) {
        std::fprintf(stderr, "bench_play: level \"%s\" is not an opening level\n",
                     levelName.c_str());
        return 1;
    }
    PrefsContainer::Level = index;
    // The game's own start-up: data checked and loaded, the Init scene, then Game.
    for (const std::string& fault : LoadGameData()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        return 1;
    }
    bench::StartToTapToPlay(e);
    bench::TapStartScreen(e);
    e.Run(60, kDt);
    GameManager* gm = GameManager::Instance();
    if (!gm || gm->GetGameState() != GameState::Gameplay) {
        std::fprintf(stderr, "bench_play: the level did not enter Gameplay\n");
        return 1;
    }

    // On to the station measured: its predecessors cleared as shots would.
    for (int guard = 0; guard < 20; ++guard) {
        const Level* level = gm->GetLevelManager()->CurrentLevel().GetLevel<Level>();
        if (!level || level->CurrentPressetIndex() >= station || !level->CurrentPresset()) break;
        for (Enemy* enemy : level->CurrentPresset()->Enemies())
            if (enemy->IsLive()) enemy->Kill(enemy->GetTransform().Position());
        int f = 0;
        for (; f < 600 && gm->GetGameState() != GameState::MoveToNextPreset; ++f) e.Step(kDt);
        for (; f < 1800 && gm->GetGameState() == GameState::MoveToNextPreset; ++f) e.Step(kDt);
        e.Run(60, kDt);
    }
    const Level* measured = gm->GetLevelManager()->CurrentLevel().GetLevel<Level>();
    const int at = measured ? measured->CurrentPressetIndex() : -1;
    const LevelPreset* here = measured ? measured->CurrentPresset() : nullptr;
    const size_t guards = here ? here->Enemies().size() : 0;
    const size_t cameras = here ? here->SurveillanceCameras().size() : 0;
    if (gm->GetGameState() != GameState::Gameplay || at != station) {
        std::fprintf(stderr, "bench_play: could not reach station %d (at %d)\n", station, at);
        return 1;
    }

    engine::PhysicsSystem& physics = engine::PhysicsSystem::Of(e);
    std::vector<double> frameUs, physicsUs;
    frameUs.reserve(static_cast<size_t>(frames));
    physicsUs.reserve(static_cast<size_t>(frames));
    // FLETCH_TRACE_ALLOCATIONS=N: the call stacks of N allocations of steady play.
    // The trace starts half-way, past the first growth of kept lists.
    const char* trace = std::getenv("FLETCH_TRACE_ALLOCATIONS");
    const long long alloc0 = bench::Allocations();
    for (int f = 0; f < frames; ++f) {
        if (trace && f == frames / 2) bench::g_traceAllocations = std::atoi(trace);
        const double p0 = physics.StepWallSeconds();
        const auto t0 = Clock::now();
        e.Step(kDt);
        frameUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        physicsUs.push_back((physics.StepWallSeconds() - p0) * 1e6);
    }
    const double allocs =
        static_cast<double>(bench::Allocations() - alloc0) / static_cast<double>(frames);
    const bool stillPlaying = gm->GetGameState() == GameState::Gameplay;

    std::printf("bench_play: level %s (%d enemies), %d frames of %.4f s, state %s\n",
                settings->StartLevels[static_cast<size_t>(index)].c_str(), best, frames, kDt,
                std::string(GameStateName(gm->GetGameState())).c_str());
    std::printf("  station %d: %zu guards, %zu cameras\n", at, guards, cameras);
    std::printf("  %-22s %10s %10s\n", "", "median us", "p99 us");
    std::printf("  %-22s %10.1f %10.1f\n", "frame CPU", Percentile(frameUs, 0.5),
                Percentile(frameUs, 0.99));
    std::printf("  %-22s %10.1f %10.1f\n", "physics step (same)", Percentile(physicsUs, 0.5),
                Percentile(physicsUs, 0.99));
    std::printf("  heap allocations per frame: %.2f\n", allocs);
    if (!stillPlaying) std::printf("  note: the level left Gameplay during the run\n");
    Settings::Reset();
    engine::Prefs::Close();
    return 0;
}
