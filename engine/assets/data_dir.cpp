/*
 * Finds the data folder by building an ordered list of candidates and taking the first that is a
 * folder. The choice is kept in one process-wide variable, filled by Set or by the first Get and
 * emptied by Reset.
 */
#include "engine/assets/data_dir.h"

#include "engine/assets/data_error.h"

#include <optional>
#include <string>
#include <system_error>

namespace engine {
namespace {
namespace fs = std::filesystem;

std::optional<fs::path> g_dataDir;

bool IsFolder(const fs::path& path) {
    std::error_code ec;
    // The error_code overload reports a missing or unreadable path as false instead of throwing,
    // so the search can move on.
    return fs::is_directory(path, ec);
}
}  // namespace

fs::path DataDir::ExecutablePath() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe;
}

fs::path DataDir::SourceDataDir() {
    const fs::path tree(FLETCH_SOURCE_TREE);
    // A relative path would depend on the working directory, so it is dropped.
    if (!tree.is_absolute()) return {};
    return (tree / "data").lexically_normal();
}

std::vector<fs::path> DataDir::Candidates(const DataDirSearch& search) {
    if (!search.explicitDir.empty()) return {search.explicitDir};
    std::vector<fs::path> out;
    const fs::path exe = search.executable.empty() ? ExecutablePath() : search.executable;
    if (!exe.empty()) {
        const fs::path exeDir = exe.parent_path();
        out.push_back(exeDir / "data");
        // For /usr/bin/fletch this gives /usr/share/fletch/data.
        out.push_back((exeDir / ".." / "share" / "fletch" / "data").lexically_normal());
    }
    const fs::path source = search.sourceDir.empty() ? SourceDataDir() : search.sourceDir;
    if (!source.empty()) out.push_back(source);
    return out;
}

fs::path DataDir::Find(const DataDirSearch& search) {
    const std::vector<fs::path> candidates = Candidates(search);
    for (const fs::path& dir : candidates) {
        if (IsFolder(dir)) return dir;
    }
    if (!search.explicitDir.empty()) {
        throw DataError(search.explicitDir.string(), "",
                        "data folder given with --data does not exist or is not a folder");
    }
    std::string tried;
    for (const fs::path& dir : candidates) {
        if (!tried.empty()) tried += ", ";
        tried += dir.string();
    }
    if (tried.empty()) tried = "nothing (the executable's path is unknown)";
    throw DataError("", "", "no data folder found; tried " + tried + " (use --data DIR)");
}

void DataDir::Set(const fs::path& dir) {
    DataDirSearch search;
    // An empty dir counts as not given, so Find then runs the normal search. If Find throws, the
    // earlier choice stays.
    search.explicitDir = dir;
    g_dataDir = Find(search);
}

const fs::path& DataDir::Get() {
    if (!g_dataDir) g_dataDir = Find();
    // The reference points into the stored value, so it must not be used after Reset.
    return *g_dataDir;
}

void DataDir::Reset() {
    g_dataDir.reset();
}

}  // namespace engine
