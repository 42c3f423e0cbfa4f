// Bakes the navigation meshes of the shipped levels: each level file of DATA/levels is played
// headless, as the debug level, up to its start screen (and, for levels that build their mesh
// only in play, past the start tap), with every navigation build written to OUT as
// "<key>.nav" (see engine/nav/nav_bake.h). The game reads them from nav/ beside its
// executable; a level whose geometry or the build settings changed since is keyed anew, so a
// stale file is never read. The build runs this whenever the data or the game changes.
//
//   fletch_navbake --data DATA --out OUT
//
// Each level runs in a child process of its own (the game's services are per process), three
// at a time. Files of OUT that no level made any more are removed.

#include "app/game_setup.h"
#include "core/settings/settings.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/nav/nav_bake.h"
#include "engine/prefs/prefs.h"
#include "engine/world/navigation.h"
#include "game/flow/game_manager.h"
#include "services/analytics/analytics_sink.h"
#include "services/corvane/corvane_launcher.h"

#include <sys/wait.h>
#include <unistd.h>

#include <glm/vec2.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr float kFrame = 1.0f / 60.0f;  // seconds per frame, as the headless game runs
constexpr int kParallel = 3;            // children at once

// One level in this process: 0 with its meshes written (or when it has none), 1 on failure.
int BakeLevel(const fs::path& data, const fs::path& out, const std::string& level) {
    engine::Log::SetLevel(engine::LogLevel::Warning);
    fletch::Settings::SetDataDir(data);
    fletch::AnalyticsSink::SetPath({});
    engine::Prefs::OpenInMemory();
    // Faulty data does not stop the build: the game refuses it at start and `fletch validate`
    // lists the faults; its levels keep building their meshes at run time.
    if (!fletch::LoadGameData().empty()) {
        std::printf("fletch_navbake: %s: not baked, the data files have faults\n", level.c_str());
        return 0;
    }
    if (!fletch::SetDebugLevel(level)) {
        std::fprintf(stderr, "fletch_navbake: no level \"%s\"\n", level.c_str());
        return 1;
    }
    engine::SetNavBakeFolder(out, engine::NavBakeMode::Write);
    engine::EngineConfig config;
    config.headless = true;
    engine::Engine e(config);
    fletch::CorvaneLauncher::SetConsentAhead(fletch::ConsentValue::accepted);
    fletch::SetUpGame(e);
    auto built = [&] {
        engine::NavSystem* nav = e.GetSystem<engine::NavSystem>();
        return nav && nav->World().HasMesh();
    };
    auto state = [] {
        fletch::GameManager* gm = fletch::GameManager::Instance();
        return gm ? gm->GetGameState() : fletch::GameState::Init;
    };
    for (int f = 0; f < 600 && state() != fletch::GameState::TapToPlay; ++f) e.Step(kFrame);
    if (state() != fletch::GameState::TapToPlay) {
        std::fprintf(stderr, "fletch_navbake: %s: the start screen never came\n", level.c_str());
        return 1;
    }
    for (int f = 0; f < 30 && !built(); ++f) e.Step(kFrame);
    if (!built()) {
        // Levels that build in play: the start screen's tap, low on the screen.
        const glm::vec2 tap(e.ScreenWidth() * 0.5f, e.ScreenHeight() * 0.7f);
        e.QueuePointer({engine::PointerAction::Down, tap});
        e.Step(kFrame);
        e.QueuePointer({engine::PointerAction::Up, tap});
        for (int f = 0; f < 120 && !built(); ++f) e.Step(kFrame);
    }
    std::printf("fletch_navbake: %s: %s\n", level.c_str(),
                built() ? "baked" : "no navigation mesh");
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path data, out;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--data") == 0) data = argv[i + 1];
        if (std::strcmp(argv[i], "--out") == 0) out = argv[i + 1];
    }
    if (data.empty() || out.empty()) {
        std::fprintf(stderr, "usage: fletch_navbake --data DATA --out OUT\n");
        return 2;
    }
    std::vector<std::string> levels;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(data / "levels", ec))
        if (e.path().extension() == ".json") levels.push_back(e.path().stem().string());
    if (ec || levels.empty()) {
        std::fprintf(stderr, "fletch_navbake: no level files in %s\n",
                     (data / "levels").string().c_str());
        return 1;
    }
    std::sort(levels.begin(), levels.end());
    fs::create_directories(out, ec);
    // What the levels no longer make goes; every level writes its own afresh.
    for (const fs::directory_entry& e : fs::directory_iterator(out, ec))
        if (e.path().extension() == ".nav" || e.path().extension() == ".part")
            fs::remove(e.path(), ec);
    std::fflush(stdout);

    int failed = 0;
    int running = 0;
    auto reap = [&] {
        int status = 0;
        if (::wait(&status) > 0) {
            --running;
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
        }
    };
    for (const std::string& level : levels) {
        while (running >= kParallel) reap();
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int rc = BakeLevel(data, out, level);
            std::fflush(nullptr);
            ::_exit(rc);
        }
        if (pid < 0) {
            std::fprintf(stderr, "fletch_navbake: cannot start a process for %s\n", level.c_str());
            ++failed;
            continue;
        }
        ++running;
    }
    while (running > 0) reap();
    if (failed > 0) {
        std::fprintf(stderr, "fletch_navbake: %d of %zu levels failed\n", failed, levels.size());
        return 1;
    }
    return 0;
}
