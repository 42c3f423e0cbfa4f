/*
 * Turns container descriptions into live pools and serves them from a map of maps, container name
 * first, then pool name. Both Init overloads go through ClaimAndBuild, which claims the
 * process-wide instance, obtains the containers and passes them to Build. Build is what fills the
 * map, so lookups before Init find nothing. Destroying the manager releases the claim.
 */
#include "core/pools/pools_manager.h"

#include "core/pools/pools_container.h"
#include "core/settings/service_instance.h"
#include "core/settings/settings.h"
#include "engine/assets/data_error.h"
#include "engine/core/log.h"

#include <set>
#include <string>

namespace fletch {
namespace {

engine::Ref<PoolsManager> g_instance;

// Used for error messages only. Containers passed straight to Init may have no name, hence the
// placeholder.
std::string FileOf(const PoolsContainer& container) {
    if (container.Name().empty()) return "PoolsContainer (no file)";
    return (Settings::CoreDir() / (container.Name() + ".json")).string();
}

}  // namespace

PoolsManager* PoolsManager::Instance() {
    return g_instance.Get();
}

void PoolsManager::Init(const PoolSettingsManager*) {
    ClaimAndBuild([] { return Settings::GetAllSettingsObjects<PoolsContainer>(); });
}

void PoolsManager::Init(const PoolSettingsManager*, const Containers& containers) {
    ClaimAndBuild([&containers] { return containers; });
}

// Takes a callable instead of the containers so that loading runs after the claim and inside the
// try: an error while loading then gives up the claim just as one while building does.
void PoolsManager::ClaimAndBuild(const std::function<Containers()>& loadContainers) {
    if (Instance() == this) return;                       // already built
    if (!ClaimServiceInstance(g_instance, this)) return;  // a second one loads nothing
    try {
        Build(loadContainers());
    } catch (...) {
        ReleaseServiceInstance(g_instance, this);  // bad data: no half-made registry
        throw;
    }
}

void PoolsManager::Build(const Containers& containers) {
    engine::Engine& engine = GetEngine();

    // Every template is resolved before anything is built, so bad data builds nothing.
    std::vector<std::vector<const engine::Template*>> templates;
    std::set<std::string, std::less<>> names;
    for (const auto& container : containers) {
        // Keeps templates parallel to the containers: templates[c][i] belongs to Datas[i] of
        // container c, which the second loop relies on. The reference is good until the next
        // emplace_back, in the next pass.
        std::vector<const engine::Template*>& resolved = templates.emplace_back();
        for (size_t i = 0; i < container->Datas.size(); ++i) {
            const PoolsContainerData& data = container->Datas[i];
            const engine::Template* found = engine.FindTemplate(data.Template);
            if (!found) {
                throw engine::DataError(FileOf(*container),
                                        "Datas[" + std::to_string(i) + "].Template",
                                        "no template named \"" + data.Template + "\"");
            }
            resolved.push_back(found);
        }
        // Two containers with one name would share a map entry below, mixing their pools and
        // overwriting the kind. Two unnamed containers clash as well.
        if (!names.insert(container->Name()).second) {
            throw engine::DataError(FileOf(*container), "",
                                    "a second pool container named \"" + container->Name() + "\"");
        }
    }

    for (size_t c = 0; c < containers.size(); ++c) {
        const PoolsContainer& container = *containers[c];
        engine::SceneObject* holder = engine.CreateObject(container.Name());
        holder->GetTransform().SetParent(&GetTransform());
        // Creates the entry. The reference stays valid while pools are added, since std::map does
        // not move its elements.
        PoolsGameplayData& data = _keyToPoolData[container.Name()];
        data.PoolContainerType = container.PoolControllerType;
        for (size_t i = 0; i < container.Datas.size(); ++i) {
            const PoolsContainerData& entry = container.Datas[i];
            data.Pools[entry.PoolName] =
                Pool::Create(*templates[c][i], entry.InitCount, entry.PoolName,
                             &holder->GetTransform(), container.PoolControllerType);
        }
    }
}

Pool* PoolsManager::GetPool(std::string_view containerName, std::string_view poolName) {
    // The maps compare with std::less<>, so a string_view is looked up without building a
    // std::string. Names must match exactly, including case.
    const auto container = _keyToPoolData.find(containerName);
    if (container == _keyToPoolData.end()) {
        engine::Log::Error("PoolsManager: no pool container \"{}\" (asked for pool \"{}\")",
                           containerName, poolName);
        return nullptr;
    }
    const auto pool = container->second.Pools.find(poolName);
    if (pool == container->second.Pools.end()) {
        engine::Log::Error("PoolsManager: no pool \"{}\" in container \"{}\"", poolName,
                           containerName);
        return nullptr;
    }
    return pool->second;
}

void PoolsManager::ReturnAll() {
    // Visits containers and pools in name order, which can differ from the order they were built
    // in.
    for (auto& [name, data] : _keyToPoolData)
        for (auto& [poolName, pool] : data.Pools) pool->ReturnAll();
}

void PoolsManager::OnDestroy() {
    ReleaseServiceInstance(g_instance, this);
}

}  // namespace fletch
