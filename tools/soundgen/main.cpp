// fletch_soundgen: writes the game's built-in sound effects as 16-bit mono WAV files.
//
//   fletch_soundgen [--rate HZ] OUTPUT_DIR all|NAME...
//   fletch_soundgen --list
//
// Exit status: 0 on success, 1 when a file cannot be written, 2 for bad arguments.

#include "engine/audio/audio_error.h"
#include "engine/audio/sound_synth.h"
#include "engine/audio/wav.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

// Returns the status for bad arguments, so that callers can write "return Usage();". The --help
// branch drops that value and returns 0.
int Usage() {
    std::fprintf(stderr,
                 "usage: fletch_soundgen [--rate HZ] OUTPUT_DIR all|NAME...\n"
                 "       fletch_soundgen --list\n"
                 "Writes each sound as OUTPUT_DIR/NAME.wav (16-bit mono, default 44100 Hz).\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int rate = engine::kSynthSampleRate;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Acts as soon as it is met: the words after it are not looked at, and no output folder is
        // needed.
        if (arg == "--list") {
            for (const engine::SoundRecipe& r : engine::BuiltInSounds())
                std::printf("%s%s\n", r.name.c_str(), r.loop ? " (loop)" : "");
            return 0;
        }
        if (arg == "--help" || arg == "-h") {
            Usage();
            return 0;
        }
        if (arg == "--rate") {
            if (i + 1 >= argc) return Usage();
            const std::string value = argv[++i];
            char* end = nullptr;
            const long r = std::strtol(value.c_str(), &end, 10);
            // Rejects an empty value (nothing parsed), trailing text such as "44100x" (end stops
            // at the x) and numbers outside the range. A value too large for long is clamped by
            // strtol to its limit and so fails the range check as well.
            if (end == value.c_str() || *end != '\0' || r < 8000 || r > 192000) {
                std::fprintf(stderr, "fletch_soundgen: --rate: '%s' is not 8000..192000 Hz\n",
                             value.c_str());
                return 2;
            }
            rate = int(r);
            continue;
        }
        if (arg.rfind("--", 0) == 0) {
            std::fprintf(stderr, "fletch_soundgen: unknown option '%s'\n", arg.c_str());
            return Usage();
        }
        positional.push_back(arg);
    }
    // At least the folder and one name are needed.
    if (positional.size() < 2) return Usage();

    const std::filesystem::path outDir = positional[0];
    // Holds pointers into the built-in table. The names are resolved before the folder is created,
    // so an unknown name ends the run with nothing written.
    std::vector<const engine::SoundRecipe*> chosen;
    for (size_t i = 1; i < positional.size(); ++i) {
        if (positional[i] == "all") {
            for (const engine::SoundRecipe& r : engine::BuiltInSounds()) chosen.push_back(&r);
            continue;
        }
        const engine::SoundRecipe* r = engine::FindBuiltInSound(positional[i]);
        if (!r) {
            std::fprintf(stderr, "fletch_soundgen: no sound named '%s' (see --list)\n",
                         positional[i].c_str());
            return 2;
        }
        // Compares addresses, so a sound already in the list is not added again by its name.
        if (std::find(chosen.begin(), chosen.end(), r) == chosen.end()) chosen.push_back(r);
    }

    std::error_code ec;
    // A folder that already exists is not an error here.
    std::filesystem::create_directories(outDir, ec);
    if (ec) {
        std::fprintf(stderr, "fletch_soundgen: %s: cannot create the folder: %s\n",
                     outDir.string().c_str(), ec.message().c_str());
        return 1;
    }
    for (const engine::SoundRecipe* r : chosen) {
        const std::filesystem::path file = outDir / (r->name + ".wav");
        // The first failure ends the run with status 1; files written before it stay.
        try {
            const std::vector<float> samples = engine::RenderSound(*r, rate);
            engine::WriteWavFile(file, samples, rate);
            float peak = 0;
            for (float s : samples) peak = std::max(peak, std::abs(s));
            // The length is samples divided by rate: 22050 samples at 44100 Hz print as 0.500 s.
            std::printf("%-16s %6.3f s  peak %.2f  %s\n", r->name.c_str(),
                        double(samples.size()) / rate, double(peak), file.string().c_str());
        } catch (const engine::AudioError& e) {
            std::fprintf(stderr, "fletch_soundgen: %s\n", e.what());
            return 1;
        }
    }
    return 0;
}
