#pragma once
// Where the game's authored data lives (the folder holding Core/, levels, tuning).
//
// Search order, first existing folder wins:
//   1. the folder given on the command line (--data DIR); when given it must exist, nothing
//      else is tried;
//   2. data/ next to the running executable (the build links one next to `fletch`);
//   3. ../share/fletch/data relative to the executable's folder (installed layout);
//   4. the source tree's data/, as compiled in (a developer running a stray binary).
// When none exists the DataError lists every place that was tried.

#include <filesystem>
#include <vector>

namespace engine {

struct DataDirSearch {
    std::filesystem::path explicitDir;  // --data DIR; empty when not given
    std::filesystem::path executable;   // empty: the running executable (/proc/self/exe)
    std::filesystem::path sourceDir;    // empty: the source tree's data/ as compiled in
};

class DataDir {
public:
    // The places Find tries, in order (only the explicit one when it is given).
    static std::vector<std::filesystem::path> Candidates(const DataDirSearch& search);
    // The first candidate that is a folder; DataError naming every candidate otherwise.
    static std::filesystem::path Find(const DataDirSearch& search = {});

    // The process-wide data folder. Set() checks the folder exists (DataError otherwise);
    // Get() runs Find() with no explicit folder on first use and keeps the result.
    static void Set(const std::filesystem::path& dir);
    static const std::filesystem::path& Get();
    // Forgets the folder chosen by Set() or Get() (tests).
    static void Reset();

    // The running executable, empty when the system cannot tell.
    static std::filesystem::path ExecutablePath();
    // The source tree's data/ as compiled in; empty when the build used relative paths.
    static std::filesystem::path SourceDataDir();
};

}  // namespace engine
