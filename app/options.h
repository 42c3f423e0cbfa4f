#pragma once
// The command line of the fletch executable.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fletch {

enum class Command { Play, Help, Version, PrefsDump, PrefsReset, Validate, Sandbox, Levels };

struct Options {
    Command command = Command::Play;
    bool headless = false;
    int frames = -1;        // -1 = until the window closes (headless: 600)
    int windowWidth = 540;  // pixels (headless: the screen's size)
    int windowHeight = 960;
    bool fitWindow = true;  // no --windowed: the largest portrait window the display fits
    bool fullscreen = false;
    // --notch TOP[,BOTTOM]: pixels of the window's top and bottom edges kept clear, as on a
    // phone with a notch and a home bar.
    int notchTop = 0;
    int notchBottom = 0;
    std::string prefsPath;  // empty = the default store
    std::string dataDir;    // empty = found next to the executable
    std::string analyticsPath;
    std::string screenshotPath;
    std::string logLevel;  // empty = info
    std::string sandbox;   // the demo scene of --sandbox NAME
    uint64_t seed = 1;
    // --now: the moment the game's clock starts at (dates of the daily reward, rate-us).
    std::optional<std::chrono::system_clock::time_point> now;
    float step = 0.0f;        // windowed: game seconds per frame (0 = the real time between frames)
    bool autoplay = false;    // the game plays itself through the pointer
    int autoplayLevels = -1;  // levels it plays; -1 = the opening list's length
    bool noAds = false;       // start with the "Ads toggle" on: no ads, rewards at once
    std::string consent;      // "accept" or "decline" answered ahead; empty = ask
    bool soak = false;        // `fletch soak`: headless autoplay with a memory report
    std::string recordPath;   // --record: the session's seed, start state and input go here
    std::string replayPath;   // --replay: plays a recording back instead of taking input
    std::string level;        // --level NAME: play only this level (the debug level)
};

// Parses argv; on a bad command line returns nothing and sets `error` to one line.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

const char* HelpText();

}  // namespace fletch
