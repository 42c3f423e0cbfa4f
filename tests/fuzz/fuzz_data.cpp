// fletch_fuzz: throws mutated data files at the JSON reader, the level loader with its
// checks, and the settings loader. Every input must end in success or an engine::DataError
// ("FILE: PATH: what is wrong"); anything else (another exception, a crash, a sanitizer
// report) is a finding. The input being tried is kept as OUT/last-input.json until the run
// ends clean, so a crash leaves it behind; --replay FILE runs one input again.
//
//   fletch_fuzz [--runs N] [--seed S] [--target json|level|settings|all] [--out DIR]
//               [--replay FILE] SEED_FILE_OR_FOLDER...
//
// A seeded mutation driver that needs nothing beyond the build: the same seed and corpus
// give the same inputs. Built with clang and -fsanitize=fuzzer (FLETCH_LIBFUZZER defined),
// LLVMFuzzerTestOneInput is the entry instead and FLETCH_FUZZ_TARGET picks the target.

#include "core/settings/settings.h"
#include "engine/assets/data_error.h"
#include "engine/assets/json_reader.h"
#include "engine/core/log.h"
#include "game/flow/level_data.h"
#include "game/flow/level_manager_settings.h"
#include "game/flow/level_theme.h"
#include "game/flow/material_palette.h"
#include "game/progression/rank_controller.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

enum class Target { Json, Level, Settings };

// Reads every value of a document the way loaders do, through each typed accessor, so that
// every conversion sees the mutated values.
void Walk(const engine::JsonReader& r, int depth) {
    if (depth > 80) return;
    if (r.IsObject()) {
        for (const std::string& key : r.Keys()) {
            const engine::JsonReader child = r.Field(key);
            try {
                (void)r.Float(key);
            } catch (const engine::DataError&) {
            }
            try {
                (void)r.Int(key);
            } catch (const engine::DataError&) {
            }
            try {
                (void)r.Vec3(key, glm::vec3(0.0f));
            } catch (const engine::DataError&) {
            }
            try {
                (void)r.Colour(key, glm::vec4(1.0f));
            } catch (const engine::DataError&) {
            }
            try {
                (void)r.StringList(key, {});
            } catch (const engine::DataError&) {
            }
            Walk(child, depth + 1);
        }
    } else if (r.IsList()) {
        for (const engine::JsonReader& e : r.AsList()) Walk(e, depth + 1);
    } else {
        try {
            (void)r.AsString();
        } catch (const engine::DataError&) {
        }
        try {
            (void)r.AsBool();
        } catch (const engine::DataError&) {
        }
    }
}

// The scratch data folder of the settings target.
struct Scratch {
    fs::path dir;
    fs::path coreFile;  // the Core file each input is written to
};
Scratch g_scratch;

void RunSettings(std::string_view text) {
    {
        std::ofstream out(g_scratch.coreFile, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    fletch::Settings::SetDataDir(g_scratch.dir);
    try {
        fletch::Settings::LoadAll();
    } catch (const engine::DataError&) {
    }
    fletch::Settings::Reset();
}

void RunOne(Target target, std::string_view text) {
    try {
        switch (target) {
            case Target::Json: {
                const engine::JsonFile file = engine::JsonFile::Parse(text, "fuzz.json");
                Walk(file.Root(), 0);
                file.RejectUnknownFields();
                break;
            }
            case Target::Level: {
                std::vector<std::string> ruleFaults;
                fletch::ParseLevel(engine::JsonFile::Parse(text, "fuzz.json"), "fuzz", &ruleFaults);
                break;
            }
            case Target::Settings:
                RunSettings(text);
                break;
        }
    } catch (const engine::DataError& e) {
        // The expected failure; its message must keep the "FILE: " form.
        const std::string file =
            target == Target::Settings ? g_scratch.dir.string() : std::string("fuzz.json");
        if (std::string_view(e.what()).substr(0, file.size() + 2) != file + ": " &&
            std::string_view(e.what()).substr(0, file.size()) != file) {
            std::fprintf(stderr,
                         "fletch_fuzz: a data error that does not start with its file: %s\n",
                         e.what());
            std::abort();
        }
    }
    // Anything else escapes to the caller, which reports the input and stops.
}

// xoshiro256** seeded by splitmix64: small, fast, the same everywhere.
class Rng {
public:
    explicit Rng(uint64_t seed) {
        for (uint64_t& s : _s) {
            seed += 0x9e3779b97f4a7c15ull;
            uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
            s = z ^ (z >> 31);
        }
    }
    uint64_t Next() {
        const uint64_t result = Rotl(_s[1] * 5, 7) * 9;
        const uint64_t t = _s[1] << 17;
        _s[2] ^= _s[0];
        _s[3] ^= _s[1];
        _s[1] ^= _s[2];
        _s[0] ^= _s[3];
        _s[2] ^= t;
        _s[3] = Rotl(_s[3], 45);
        return result;
    }
    size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(Next() % n); }

private:
    static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t _s[4];
};

// Tokens that reach the corners of the reader and the loaders.
const char* const kTokens[] = {
    "1e999",       "-1e999",
    "1e38",        "-1e38",
    "3.4e39",      "2147483647",
    "2147483648",  "-2147483649",
    "1e-400",      "0",
    "-0",          "-1",
    "0.5",         "NaN",
    "null",        "true",
    "false",       "\"\"",
    "\"\\u0000\"", "\"\\ud800\"",
    "[",           "]",
    "{",           "}",
    ",",           ":",
    "\"",          "\\",
    "[[[[[[[[[[",  "]]]]]]]]]]",
    "{\"\": 1}",   "\"Escape\"",
    "\"Chase\"",   "\"position\": [1e9, 0, 0]",
    "[0, 0, 0]",   "[]",
    "{}",          "\xff",
    "\xc3\x28",
};

std::string Mutate(const std::vector<std::string>& corpus, Rng& rng) {
    std::string s = corpus[rng.Below(corpus.size())];
    const size_t count = 1 + rng.Below(6);
    for (size_t m = 0; m < count; ++m) {
        const size_t at = rng.Below(s.size() + 1);
        switch (rng.Below(9)) {
            case 0:  // flip a bit
                if (!s.empty()) s[rng.Below(s.size())] ^= static_cast<char>(1u << rng.Below(8));
                break;
            case 1:  // a random byte
                s.insert(s.begin() + static_cast<std::ptrdiff_t>(at),
                         static_cast<char>(rng.Below(256)));
                break;
            case 2: {  // delete a run
                const size_t n = std::min(s.size() - std::min(at, s.size()), 1 + rng.Below(16));
                s.erase(std::min(at, s.size()), n);
                break;
            }
            case 3:
            case 4: {  // a token
                const char* t = kTokens[rng.Below(std::size(kTokens))];
                s.insert(std::min(at, s.size()), t);
                break;
            }
            case 5: {  // a number replaced by another
                const size_t digit = s.find_first_of("0123456789", at);
                if (digit == std::string::npos) break;
                size_t end = digit;
                while (end < s.size() && std::strchr("0123456789.eE+-", s[end])) ++end;
                s.replace(digit, end - digit, kTokens[rng.Below(8)]);
                break;
            }
            case 6: {  // duplicate a run
                if (s.empty()) break;
                const size_t from = rng.Below(s.size());
                const size_t n = std::min(s.size() - from, 1 + rng.Below(64));
                s.insert(std::min(at, s.size()), s.substr(from, n));
                break;
            }
            case 7: {  // splice in part of another input
                const std::string& other = corpus[rng.Below(corpus.size())];
                if (other.empty()) break;
                const size_t from = rng.Below(other.size());
                s.insert(std::min(at, s.size()), other.substr(from, 1 + rng.Below(200)));
                break;
            }
            case 8: {  // nest deeply
                const size_t n = 1 + rng.Below(rng.Below(2) ? 100 : 20000);
                s.insert(std::min(at, s.size()), std::string(n, rng.Below(2) ? '[' : '{'));
                break;
            }
        }
        if (s.size() > (1u << 20)) s.resize(1u << 20);
    }
    return s;
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool ParseTarget(std::string_view name, std::vector<Target>& out) {
    if (name == "json")
        out = {Target::Json};
    else if (name == "level")
        out = {Target::Level};
    else if (name == "settings")
        out = {Target::Settings};
    else if (name == "all")
        out = {Target::Json, Target::Level, Target::Settings};
    else
        return false;
    return true;
}

const char* TargetName(Target t) {
    switch (t) {
        case Target::Json:
            return "json";
        case Target::Level:
            return "level";
        case Target::Settings:
            return "settings";
    }
    return "?";
}

// A scratch data folder whose Core holds only the file each input is written to: every
// input goes through the loader of the class it names, and no other file is loaded with it.
bool MakeScratch() {
    char pattern[] = "/tmp/fletch-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) return false;
    g_scratch.dir = made;
    fs::create_directories(g_scratch.dir / "Core");
    g_scratch.coreFile = g_scratch.dir / "Core" / "Fuzzed.json";
    return true;
}

void RegisterGameSettings() {
    fletch::Settings::Register<fletch::LevelManagerSettings>();
    fletch::Settings::Register<fletch::LevelThemeData>();
    fletch::Settings::Register<fletch::LevelThemesSettings>();
    fletch::Settings::Register<fletch::MaterialPalette>();
    fletch::Settings::Register<fletch::RankSettings>();
}

}  // namespace

#ifdef FLETCH_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        engine::Log::SetLevel(engine::LogLevel::Off);
        RegisterGameSettings();
        return MakeScratch();
    }();
    (void)ready;
    std::vector<Target> targets = {Target::Json, Target::Level, Target::Settings};
    if (const char* t = std::getenv("FLETCH_FUZZ_TARGET")) ParseTarget(t, targets);
    for (Target t : targets) RunOne(t, {reinterpret_cast<const char*>(data), size});
    return 0;
}
#else
int main(int argc, char** argv) {
    long long runs = 1000;
    uint64_t seed = 1;
    std::vector<Target> targets = {Target::Json, Target::Level, Target::Settings};
    fs::path out = "fuzz-findings";
    std::string replay;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--runs" && hasValue) {
            runs = std::atoll(argv[++i]);
        } else if (a == "--seed" && hasValue) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (a == "--target" && hasValue) {
            if (!ParseTarget(argv[++i], targets)) {
                std::fprintf(stderr, "fletch_fuzz: unknown target %s\n", argv[i]);
                return 2;
            }
        } else if (a == "--out" && hasValue) {
            out = argv[++i];
        } else if (a == "--replay" && hasValue) {
            replay = argv[++i];
        } else if (!a.empty() && a[0] != '-') {
            inputs.emplace_back(a);
        } else {
            std::fprintf(stderr,
                         "usage: fletch_fuzz [--runs N] [--seed S] [--target "
                         "json|level|settings|all] [--out DIR] [--replay FILE] CORPUS...\n");
            return 2;
        }
    }
    engine::Log::SetLevel(engine::LogLevel::Off);  // loaders log on bad values; expected here
    RegisterGameSettings();

    std::vector<std::string> corpus;
    std::vector<fs::path> folders;
    for (const fs::path& in : inputs) {
        if (fs::is_directory(in)) {
            for (const auto& e : fs::recursive_directory_iterator(in)) {
                if (e.is_regular_file() && e.path().extension() == ".json")
                    corpus.push_back(ReadAll(e.path()));
            }
        } else if (fs::is_regular_file(in)) {
            corpus.push_back(ReadAll(in));
        }
    }
    if (!MakeScratch()) {
        std::fprintf(stderr, "fletch_fuzz: cannot make a scratch folder\n");
        return 1;
    }
    if (!replay.empty()) {
        const std::string text = ReadAll(replay);
        for (Target t : targets) RunOne(t, text);
        std::printf("fletch_fuzz: %s ran clean\n", replay.c_str());
        fs::remove_all(g_scratch.dir);
        return 0;
    }
    if (corpus.empty()) {
        std::fprintf(stderr, "fletch_fuzz: no .json seed files given\n");
        return 2;
    }
    std::sort(corpus.begin(), corpus.end());  // the same order whatever the file system says
    Rng rng(seed);
    const auto t0 = std::chrono::steady_clock::now();
    std::string current;
    Target currentTarget = Target::Json;
    // A crash or sanitizer report stops the process; the input of the moment is on disk.
    fs::create_directories(out);
    const fs::path pending = out / "last-input.json";
    for (long long run = 0; run < runs; ++run) {
        current = run < static_cast<long long>(corpus.size()) ? corpus[static_cast<size_t>(run)]
                                                              : Mutate(corpus, rng);
        {
            std::ofstream keep(pending, std::ios::binary | std::ios::trunc);
            keep << current;
        }
        for (Target t : targets) {
            currentTarget = t;
            try {
                RunOne(t, current);
            } catch (const std::exception& e) {
                const fs::path file =
                    out / ("finding-" + std::to_string(seed) + "-" + std::to_string(run) + ".json");
                std::ofstream(file, std::ios::binary) << current;
                std::fprintf(stderr,
                             "fletch_fuzz: input %lld (target %s) threw %s instead of a data "
                             "error; saved as %s\n",
                             run, TargetName(currentTarget), e.what(), file.c_str());
                return 1;
            }
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf(
        "fletch_fuzz: %lld inputs x %zu targets from %zu seeds (seed %llu) in %.1f s: "
        "no findings\n",
        runs, targets.size(), corpus.size(), static_cast<unsigned long long>(seed), seconds);
    fs::remove(pending);
    fs::remove_all(g_scratch.dir);
    return 0;
}
#endif
