// fletch: the game, its headless runner and its small command-line tools.

#include "app/game_setup.h"
#include "app/level_report.h"
#include "app/options.h"
#include "app/prefs_dump.h"
#include "app/session_recording.h"
#include "core/settings/settings.h"
#include "engine/assets/data_dir.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/sound_output.h"
#include "engine/core/clock.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/debugui/debug_ui.h"
#include "engine/nav/nav_bake.h"
#include "engine/net/url_opener.h"
#include "engine/platform/window.h"
#include "engine/prefs/prefs.h"
#include "engine/render/program_cache.h"
#include "engine/render/renderer.h"
#include "engine/rig/ragdoll_sandbox.h"
#include "engine/scene/render_system.h"
#include "engine/ui/ui_system.h"
#include "game/autoplay/autoplayer.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_manager_settings.h"
#include "services/advertising/advertising_manager.h"
#include "services/analytics/analytics_sink.h"
#include "services/corvane/anonymous_records.h"
#include "services/corvane/corvane_launcher.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#ifndef FLETCH_VERSION
#define FLETCH_VERSION "0.0.0"
#endif

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point g_processStart = Clock::now();

double MillisecondsSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// True when the store is on disk; otherwise the game runs on an in-memory store.
bool OpenPrefs(const fletch::Options& o) {
    engine::PrefsStore& store =
        o.prefsPath.empty() ? engine::Prefs::OpenDefault() : engine::Prefs::Open(o.prefsPath);
    return store.IsPersistent();
}

// The session's recording (--record) and playback (--replay); either may be absent.
struct Session {
    std::unique_ptr<fletch::SessionRecorder> recorder;
    std::unique_ptr<fletch::SessionReplayer> replayer;

    void BeforeFrame(engine::Engine& engine) {
        if (replayer) replayer->BeforeFrame(engine);
    }
    void AfterFrame(engine::Engine& engine) {
        if (recorder) recorder->AfterFrame();
        if (replayer) replayer->AfterFrame(engine);
    }
    bool ReplayDone() const { return replayer && replayer->IsDone(); }
    // Closes the recording; the exit code `rc`, or 1 when the recording could not be written
    // or the replay differed.
    int Finish(int rc) {
        if (recorder && !recorder->Finish()) {
            std::fprintf(stderr, "fletch: the recording could not be written completely\n");
            return 1;
        }
        if (replayer) return replayer->Summary() != 0 ? 1 : rc;
        return rc;
    }
};
Session g_session;

int RunReplayHeadless(engine::Engine& engine) {
    fletch::SessionReplayer& replay = *g_session.replayer;
    while (!replay.IsDone()) {
        replay.BeforeFrame(engine);
        engine.Step(replay.Step());
        replay.AfterFrame(engine);
    }
    return 0;
}

// The first frame the player can act on (the start screen waits for its tap): logged once,
// with --log-level info, as milliseconds since the process started.
void NoteFirstInteractiveFrame(double& noted) {
    if (noted >= 0) return;
    fletch::GameManager* gm = fletch::GameManager::Instance();
    if (!gm || gm->GetGameState() != fletch::GameState::TapToPlay) return;
    noted = MillisecondsSince(g_processStart);
    engine::Log::Info("fletch: first interactive frame at {:.1f} ms after process start", noted);
}

int RunHeadless(engine::Engine& engine, const fletch::Options& o) {
    constexpr float kStep = 1.0f / 60.0f;  // seconds per headless frame
    const auto t0 = Clock::now();
    double firstInteractiveMs = -1;
    for (int f = 0; f < o.frames; ++f) {
        engine.Step(kStep);
        g_session.AfterFrame(engine);
        NoteFirstInteractiveFrame(firstInteractiveMs);
    }
    std::printf("fletch: %d frames, %.3f game seconds, %.1f wall ms", o.frames,
                engine.GetTime().gameTime, MillisecondsSince(t0));
    if (fletch::GameManager* gm = fletch::GameManager::Instance())
        std::printf(", scene %s, state %s, level %d", engine.ActiveSceneName().c_str(),
                    std::string(fletch::GameStateName(gm->GetGameState())).c_str(),
                    engine::Prefs::GetInt("Level", 0));
    std::printf("\n");
    return 0;
}

// The autoplayer of --autoplay, printing one line per attempt.
std::unique_ptr<fletch::Autoplayer> MakeAutoplayer(engine::Engine& engine,
                                                   const fletch::Options& o) {
    fletch::AutoplayOptions ao;
    ao.seed = o.seed;
    ao.levels = o.autoplayLevels;
    if (ao.levels < 1 && !o.level.empty()) ao.levels = 1;
    if (ao.levels < 1) {
        const auto* s = fletch::Settings::GetSettingsObject<fletch::LevelManagerSettings>();
        ao.levels = s ? std::max<int>(1, static_cast<int>(s->StartLevels.size())) : 1;
    }
    auto player = std::make_unique<fletch::Autoplayer>(engine, ao);
    player->onAttempt = [](const fletch::AutoplayAttempt& a) {
        std::printf("autoplay: level %d %s %s in %.2f game s, %d shot%s, attempt %d\n",
                    a.levelIndex, a.kind.c_str(),
                    std::string(fletch::AutoplayResultName(a.result)).c_str(), a.gameSeconds,
                    a.shots, a.shots == 1 ? "" : "s", a.attempt);
        if (a.kills >= 0)
            std::printf("autoplay: bonus level %d: %d kills, %d experience\n", a.levelIndex,
                        a.kills, a.experience);
        std::fflush(stdout);
    };
    return player;
}

// The summary of an autoplay run; its exit code (0 when every level was won).
int AutoplaySummary(const fletch::Autoplayer& player, double gameSeconds, double wallMs) {
    int won = 0, lost = 0, timeouts = 0;
    for (const fletch::AutoplayAttempt& a : player.Attempts()) {
        won += a.result == fletch::AutoplayResult::Won;
        lost += a.result == fletch::AutoplayResult::Lost;
        timeouts += a.result == fletch::AutoplayResult::Timeout;
    }
    const double wall = wallMs / 1000.0;
    std::printf(
        "autoplay: %d levels, %d won, %d lost, %d timeout, %.2f game s, %.2f wall s, "
        "speed %.1fx real time\n",
        player.LevelsFinished(), won, lost, timeouts, gameSeconds, wall,
        wall > 0 ? gameSeconds / wall : 0.0);
    return player.IsDone() && player.AllWon() ? 0 : 1;
}

// The process's resident memory now and at its peak, in MB, from /proc/self/status.
struct Memory {
    double residentMb = 0;
    double peakMb = 0;
};
Memory ResidentMemory() {
    Memory m;
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return m;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        long kb = 0;
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) m.residentMb = kb / 1024.0;
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) m.peakMb = kb / 1024.0;
    }
    std::fclose(f);
    return m;
}

int RunAutoplayHeadless(engine::Engine& engine, const fletch::Options& o) {
    constexpr float kStep = 1.0f / 60.0f;  // seconds per headless frame
    // A guard against a game that never ends: an hour of game time per level.
    const auto player = MakeAutoplayer(engine, o);
    const long long cap = o.frames >= 0 ? o.frames : 60LL * 3600 * 10;
    const auto t0 = Clock::now();
    const double g0 = engine.GetTime().gameTime;
    double firstInteractiveMs = -1;
    // The soak's first reading comes after the first level, once every cache has filled.
    std::optional<Memory> atStart;
    for (long long frame = 0; frame < cap && !player->IsDone(); ++frame) {
        player->BeforeFrame();
        engine.Step(kStep);
        g_session.AfterFrame(engine);
        NoteFirstInteractiveFrame(firstInteractiveMs);
        if (o.soak && !atStart && player->LevelsFinished() >= 1) {
            atStart = ResidentMemory();
            std::printf("soak: memory after the first level: %.1f MB resident, %.1f MB peak\n",
                        atStart->residentMb, atStart->peakMb);
        }
    }
    const int rc = AutoplaySummary(*player, engine.GetTime().gameTime - g0, MillisecondsSince(t0));
    if (o.soak) {
        const Memory end = ResidentMemory();
        const double start = atStart ? atStart->residentMb : end.residentMb;
        std::printf(
            "soak: memory at the end (%d levels): %.1f MB resident, %.1f MB peak; %+.1f MB "
            "since the first level\n",
            player->LevelsFinished(), end.residentMb, end.peakMb, end.residentMb - start);
    }
    return rc;
}

// Linked GL programs kept between runs: $XDG_CACHE_HOME/fletch/programs, else
// ~/.cache/fletch/programs; none when neither is known.
std::filesystem::path ProgramCacheDir() {
    // Per the XDG base-directory rules, an empty or relative XDG_CACHE_HOME is ignored.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/')
        return std::filesystem::path(xdg) / "fletch" / "programs";
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::filesystem::path(home) / ".cache" / "fletch" / "programs";
    return {};
}

// The window and its GL renderer.
struct Screen {
    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::Renderer> renderer;
};

std::unique_ptr<Screen> OpenScreen(const fletch::Options& o) {
    engine::WindowConfig wc;
    wc.width = o.fitWindow ? 0 : o.windowWidth;
    wc.height = o.fitWindow ? 0 : o.windowHeight;
    wc.fullscreen = o.fullscreen;
    wc.simulatedInsets.top = o.notchTop;
    wc.simulatedInsets.bottom = o.notchBottom;
    wc.hidden = !o.screenshotPath.empty() && !o.fullscreen;  // a hidden window has no fullscreen
    engine::SetProgramCacheDir(ProgramCacheDir());
    auto screen = std::make_unique<Screen>();
    screen->window = engine::Window::Create(wc);
    if (!screen->window) return nullptr;
    screen->renderer = engine::Renderer::Create();
    if (!screen->renderer) return nullptr;
    return screen;
}

int RunWindowed(engine::Engine& engine, const fletch::Options& o, Screen& screen) {
    engine::Window* window = screen.window.get();
    engine::Renderer* renderer = screen.renderer.get();
    window->ApplyLayout(engine);
    engine::RenderSystem& rs = engine::RenderSystem::Get();
    rs.SetRenderer(renderer, window->Width(), window->Height());
    engine::UiSystem::Get(engine).SetGlEnabled(true);  // drawn after the world
    // The debug menu over it all gets its GL objects when it first has something to draw:
    // Dear ImGui's back-end compiles GLSL, which costs the driver its shader compiler (about
    // 8 MB with Mesa) where every other program comes from the program cache.
    bool debugUiGl = false;
    auto last = Clock::now();
    int frame = 0;
    int rc = 0;
    std::vector<double> frameMs;  // CPU time of each frame: update, render, swap
    double firstInteractiveMs = -1;
    std::unique_ptr<fletch::Autoplayer> player;
    if (o.autoplay) player = MakeAutoplayer(engine, o);
    const auto t0 = Clock::now();
    const double g0 = engine.GetTime().gameTime;
    while (window->PumpEvents(engine)) {
        if (!window->HasFocus() && o.frames < 0 && !o.autoplay && !g_session.replayer) {
            // Paused and silent while the window is in the background.
            engine::AudioSystem& audio = engine::AudioSystem::Of(engine);
            const float volume = audio.ListenerVolume();
            audio.SetListenerVolume(0.0f);
            audio.Update(0.0f);
            bool open = true;
            while (!window->HasFocus() && (open = window->PumpEvents(engine)))
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            audio.SetListenerVolume(volume);
            if (!open) break;
            last = Clock::now();
            continue;
        }
        const auto now = Clock::now();
        float dt = o.step > 0.0f ? o.step : std::chrono::duration<float>(now - last).count();
        last = now;
        rs.SetViewport(window->Width(), window->Height());
        if (g_session.replayer) {
            // The recording is the only input: the real pointer is ignored.
            engine.DropQueuedInput();
            dt = g_session.replayer->Step();
        }
        g_session.BeforeFrame(engine);
        if (player) player->BeforeFrame();
        engine.Step(dt);  // draws in its render phase
        if (!debugUiGl && engine::DebugUi::Get(engine).LastFrameStats().drawLists > 0) {
            engine::DebugUi::Get(engine).SetGlEnabled(true);
            debugUiGl = true;
        }
        g_session.AfterFrame(engine);
        const bool last_frame = o.frames >= 0 && ++frame >= o.frames;
        if (last_frame && !o.screenshotPath.empty()) {
            if (!engine::SaveScreenshot(o.screenshotPath, window->Width(), window->Height()))
                rc = 1;
        }
        window->SwapBuffers();
        frameMs.push_back(MillisecondsSince(now));
        NoteFirstInteractiveFrame(firstInteractiveMs);
        if (last_frame || (player && player->IsDone()) || g_session.ReplayDone()) break;
    }
    if (player)
        rc = AutoplaySummary(*player, engine.GetTime().gameTime - g0, MillisecondsSince(t0));
    if (o.frames >= 0 && !frameMs.empty()) {
        const engine::FrameStats& stats = rs.Stats();
        std::sort(frameMs.begin(), frameMs.end());
        std::printf(
            "fletch: %d frames, %d draw calls, %lld triangles, frame %.2f ms median, "
            "%.2f ms p99, first interactive frame at %.0f ms\n",
            frame, stats.drawCalls, static_cast<long long>(stats.triangles),
            frameMs[frameMs.size() / 2], frameMs[frameMs.size() * 99 / 100], firstInteractiveMs);
        if (fletch::GameManager* gm = fletch::GameManager::Instance())
            std::printf("fletch: at the last frame scene %s, state %s\n",
                        engine.ActiveSceneName().c_str(),
                        std::string(fletch::GameStateName(gm->GetGameState())).c_str());
    }
    engine::DebugUi::Get(engine).SetGlEnabled(false);
    engine::UiSystem::Get(engine).SetGlEnabled(false);
    rs.SetRenderer(nullptr, 0, 0);
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = fletch::ParseOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "fletch: %s\n", error.c_str());
        return 2;
    }
    const fletch::Options& o = *options;
    // With a window (or an autoplayer, whose taps need text measures) the fonts bake, and
    // with a window the sound mixer's libraries open, on workers while the data files are read
    // and checked. Headless, the fonts bake when first measured, if ever (nothing is drawn):
    // the bake is most of a short run's work. The web client's library is opened by the first
    // request: opening it here held up every thread the start makes (the loader's lock) and
    // the exit of a short run, for a probe the shipped settings do not make.
    if (o.command == fletch::Command::Play || o.command == fletch::Command::Sandbox) {
        if (!o.headless || o.autoplay) engine::UiSystem::PrepareFonts();
        if (!o.headless) engine::PrepareSoundOutput();
    }
    if (o.command == fletch::Command::Help) {
        std::fputs(fletch::HelpText(), stdout);
        return 0;
    }
    if (o.command == fletch::Command::Version) {
        std::printf("fletch %s\n", FLETCH_VERSION);
        return 0;
    }
    if (!o.logLevel.empty()) {
        engine::LogLevel level;
        if (!engine::Log::ParseLevel(o.logLevel, level)) {
            std::fprintf(stderr, "fletch: unknown log level \"%s\"\n", o.logLevel.c_str());
            return 2;
        }
        engine::Log::SetLevel(level);
    }

    switch (o.command) {
        case fletch::Command::PrefsDump:
            // A store that can be read but not written is dumped as the game would read it.
            if (!OpenPrefs(o) && !engine::Prefs::Current().IsReadOnlyCopy()) {
                std::fprintf(stderr, "fletch: the preference store could not be opened\n");
                return 1;
            }
            std::printf("%s\n", fletch::DumpPrefsWithDefaults(engine::Prefs::Current()).c_str());
            return 0;
        case fletch::Command::PrefsReset:
            if (!OpenPrefs(o)) {
                std::fprintf(stderr,
                             "fletch: the preference store could not be opened for "
                             "writing; nothing was cleared\n");
                return 1;
            }
            engine::Prefs::DeleteAll();
            std::printf("fletch: preferences cleared\n");
            return 0;
        default:
            break;
    }

    if (!o.dataDir.empty()) {
        try {
            engine::DataDir::Set(o.dataDir);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "fletch: %s\n", e.what());
            return 1;
        }
    }
    // The levels' navigation meshes baked at build time (tools/navbake), beside the game.
    if (const std::filesystem::path exe = engine::DataDir::ExecutablePath(); !exe.empty())
        engine::SetNavBakeFolder(exe.parent_path() / "nav", engine::NavBakeMode::Read);
    // With a window, the data files are read and checked on a worker while the window and its
    // GL context open on this thread (each takes tens of milliseconds).
    std::unique_ptr<Screen> screen;
    std::vector<std::string> faults;
    if (!o.headless &&
        (o.command == fletch::Command::Play || o.command == fletch::Command::Sandbox)) {
        if (!engine::Window::StartVideo()) return 1;
        auto loading = std::async(std::launch::async, &fletch::LoadGameData);
        screen = OpenScreen(o);
        faults = loading.get();
        if (!screen) return 1;
    } else {
        faults = fletch::LoadGameData();
    }
    if (o.command == fletch::Command::Validate) {
        for (const std::string& f : faults) std::printf("%s\n", f.c_str());
        std::printf("fletch validate: %zu fault%s\n", faults.size(), faults.size() == 1 ? "" : "s");
        return faults.empty() ? 0 : 1;
    }
    if (o.command == fletch::Command::Levels && faults.empty()) {
        const auto* settings = fletch::Settings::GetSettingsObject<fletch::LevelManagerSettings>();
        if (!settings || !fletch::LoadedCatalogue()) {
            std::fprintf(stderr, "fletch: no level settings or level files were loaded\n");
            return 1;
        }
        std::fputs(fletch::LevelReport(*settings, *fletch::LoadedCatalogue()).c_str(), stdout);
        return 0;
    }
    if (!faults.empty()) {
        for (const std::string& f : faults) std::fprintf(stderr, "%s\n", f.c_str());
        std::fprintf(stderr, "fletch: refusing to start: %zu fault%s in the data files\n",
                     faults.size(), faults.size() == 1 ? "" : "s");
        return 1;
    }
    std::string onlyLevel = o.level;
    if (!o.replayPath.empty()) {
        std::string error;
        g_session.replayer = fletch::SessionReplayer::Load(o.replayPath, error);
        if (!g_session.replayer) {
            std::fprintf(stderr, "fletch: %s\n", error.c_str());
            return 1;
        }
        onlyLevel = g_session.replayer->OnlyLevel();
    }
    if (!fletch::SetDebugLevel(onlyLevel)) {
        std::fprintf(stderr, "fletch: --level: no level file named \"%s.json\" in levels/\n",
                     onlyLevel.c_str());
        return 2;
    }
    if (!o.analyticsPath.empty()) fletch::AnalyticsSink::SetPath(o.analyticsPath);

    engine::EngineConfig config;
    config.seed = o.seed;
    if (o.now) engine::Clock::SetNow(*o.now);
    if (g_session.replayer) {
        // A replay touches neither the player's store nor the analytics file.
        g_session.replayer->OpenStartPrefs();
        if (o.analyticsPath.empty()) fletch::AnalyticsSink::SetPath({});
        config.seed = g_session.replayer->Seed();
    } else if (o.soak && o.prefsPath.empty()) {
        engine::Prefs::OpenInMemory();  // a soak leaves the player's progress alone
    } else if (OpenPrefs(o) && o.recordPath.empty()) {
        // The launcher's records live beside the store; on an in-memory store (a failure,
        // a replay) they stay in memory too, and so while recording: a recording starts with
        // the consent unanswered, as its replay does.
        fletch::CorvaneStorage::SetDirectory(
            std::filesystem::absolute(engine::Prefs::Current().Path()).parent_path());
    }
    engine::UrlOpener::SetHeadless(o.headless);
    fletch::AdvertisingManager::SetStartWithAdsOff(o.noAds);
    if (!o.consent.empty())
        fletch::CorvaneLauncher::SetConsentAhead(o.consent == "accept"
                                                     ? fletch::ConsentValue::accepted
                                                     : fletch::ConsentValue::declined);
    config.headless = o.headless;
    config.screenWidth = o.windowWidth;
    config.screenHeight = o.windowHeight;
    engine::Engine engine(config);
    engine.SetSafeInsets({o.notchTop, o.notchBottom, 0, 0});
    if (o.command == fletch::Command::Sandbox)
        engine::RunRagdollSandbox(engine);  // the only sandbox: walking figures knocked over
    else
        fletch::SetUpGame(engine);
    if (!o.recordPath.empty()) {
        std::string error;
        const float step = o.headless ? 1.0f / 60.0f : o.step;
        g_session.recorder =
            fletch::SessionRecorder::Start(o.recordPath, engine, config.seed, step, o.level, error);
        if (!g_session.recorder) {
            std::fprintf(stderr, "fletch: %s\n", error.c_str());
            return 1;
        }
    }
    int rc = screen               ? RunWindowed(engine, o, *screen)
             : g_session.replayer ? RunReplayHeadless(engine)
             : o.autoplay         ? RunAutoplayHeadless(engine, o)
                                  : RunHeadless(engine, o);
    screen.reset();  // the window and the GL context close before the game's objects go
    rc = g_session.Finish(rc);
    g_session = {};
    engine::Prefs::Close();
    return rc;
}
