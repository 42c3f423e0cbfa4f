/*
 * Loads the settings JSON files and keeps the parsed assets for lookup by class. `Classes()` maps
 * each "class" text to its loader, `LoadFolder` parses the folder with it, and two stores hold
 * results: `g_cache` with one asset per class, `g_kept` with everything `LoadAll` read. `Lookup`
 * tries the cache, then the kept assets, then the files. This shared state has no locks, so calls
 * must not overlap across threads.
 */
#include "core/settings/settings.h"

#include "core/settings/settings_assets.h"
#include "engine/assets/data_dir.h"
#include "engine/assets/files.h"
#include "engine/assets/json_reader.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <unordered_map>

namespace fletch {
namespace {

using ClassInfo = Settings::ClassInfo;

// A function-local static, because classes register during static initialisation, when a
// namespace-level map in this file might not be constructed yet.
std::map<std::string, const ClassInfo*, std::less<>>& Classes() {
    static std::map<std::string, const ClassInfo*, std::less<>> classes;
    return classes;
}

std::unordered_map<const ClassInfo*, std::shared_ptr<const SettingsAsset>> g_cache;
// Every asset the last successful LoadAll() read, in load order. The folder does not change
// while the game runs, so later lookups take their assets from here instead of reading and
// parsing every file again (the start-up's services ask for a dozen classes).
struct KeptAsset {
    const ClassInfo* info;
    std::shared_ptr<const SettingsAsset> asset;
};
// Unset means no complete load is held, so lookups read the files; set but empty means the folder
// held no assets.
std::optional<std::vector<KeptAsset>> g_kept;
std::optional<std::filesystem::path> g_dataDir;
size_t g_folderLoads = 0;

std::string KnownClassList() {
    std::string list;
    for (const auto& [name, info] : Classes()) {
        if (!list.empty()) list += ", ";
        list += name;
    }
    return list;
}

}  // namespace

struct Settings::LoadedAsset {
    const ClassInfo* info;
    std::shared_ptr<const SettingsAsset> asset;
};

// Loads every file of the folder Core in name order. `strict`: a file of an unknown class
// is an error instead of being skipped.
std::vector<Settings::LoadedAsset> Settings::LoadFolder(bool strict) {
    RegisterCoreSettings();
    ++g_folderLoads;
    std::vector<LoadedAsset> loaded;
    for (const std::filesystem::path& path : engine::ListFiles(Settings::CoreDir(), ".json")) {
        const engine::JsonFile file = engine::JsonFile::Load(path);
        const engine::JsonReader root = file.Root();
        const std::string className = root.String("class");
        const auto known = Classes().find(className);
        if (known == Classes().end()) {
            if (strict) {
                root.Fail("class", "unknown settings class \"" + className +
                                       "\" (known: " + KnownClassList() + ")");
            }
            continue;
        }
        std::unique_ptr<SettingsAsset> asset = known->second->load(root);
        file.RejectUnknownFields();
        asset->_name = path.stem().string();
        loaded.push_back({known->second, std::move(asset)});
    }
    return loaded;
}

// Registering the same `info` again changes nothing. Its address is stored and compared, so `info`
// must live as long as the process.
void Settings::RegisterClass(const ClassInfo& info) {
    const auto [it, added] = Classes().emplace(info.name, &info);
    if (!added && it->second != &info) {
        throw std::logic_error(std::string("two settings classes are named ") + info.name);
    }
}

// The stores here own the returned asset, so do not use the pointer after `SetDataDir` or `Reset`.
const SettingsAsset* Settings::Lookup(const ClassInfo& info) {
    const auto cached = g_cache.find(&info);
    if (cached != g_cache.end()) {
        if (cached->second) return cached->second.get();
        g_cache.erase(cached);
    }
    RegisterClass(info);
    std::shared_ptr<const SettingsAsset> first;
    if (g_kept) {
        for (const KeptAsset& asset : *g_kept) {
            if (asset.info == &info) {
                first = asset.asset;
                break;
            }
        }
        // A miss is not cached here; the next call searches the kept list again without reading
        // files.
        if (first) g_cache[&info] = first;
        return first.get();
    }
    for (LoadedAsset& asset : LoadFolder(false)) {
        if (asset.info == &info) {
            first = std::move(asset.asset);
            break;
        }
    }
    // Stored also when empty; an empty entry does not count as cached (see step 1).
    g_cache[&info] = first;
    return first.get();
}

// Does not consult `g_cache`: while nothing is kept, each call parses the files anew, so its
// objects differ from the one `Lookup` returns.
std::vector<std::shared_ptr<const SettingsAsset>> Settings::LoadAllOf(const ClassInfo& info) {
    RegisterClass(info);
    std::vector<std::shared_ptr<const SettingsAsset>> out;
    if (g_kept) {
        for (const KeptAsset& asset : *g_kept)
            if (asset.info == &info) out.push_back(asset.asset);
        return out;
    }
    for (LoadedAsset& asset : LoadFolder(false)) {
        if (asset.info == &info) out.push_back(std::move(asset.asset));
    }
    return out;
}

size_t Settings::LoadAll() {
    // Dropped first, so if `LoadFolder` throws, lookups not served by the cache go back to the
    // files.
    g_kept.reset();
    const std::vector<LoadedAsset> loaded = LoadFolder(true);
    std::vector<KeptAsset> kept;
    kept.reserve(loaded.size());
    for (const LoadedAsset& asset : loaded) {
        std::shared_ptr<const SettingsAsset>& slot = g_cache[asset.info];
        // An asset already cached stays, which keeps pointers handed out earlier valid. With two
        // files of one class and an empty slot, the first by name fills it and both go into
        // `kept`.
        if (!slot) slot = asset.asset;
        kept.push_back({asset.info, asset.asset});
    }
    g_kept = std::move(kept);
    return loaded.size();
}

void Settings::SetDataDir(std::filesystem::path dir) {
    g_dataDir = std::move(dir);
    // Both stores go, or lookups would still return assets of the old folder.
    g_cache.clear();
    g_kept.reset();
}

std::filesystem::path Settings::CoreDir() {
    return (g_dataDir ? *g_dataDir : engine::DataDir::Get()) / "Core";
}

// The registry stays: `kRegistered` is initialised once per process, so `LoadAll` would no longer
// know classes cleared here.
void Settings::Reset() {
    g_cache.clear();
    g_kept.reset();
    g_dataDir.reset();
    g_folderLoads = 0;
}

size_t Settings::FolderLoadCount() {
    return g_folderLoads;
}

}  // namespace fletch
