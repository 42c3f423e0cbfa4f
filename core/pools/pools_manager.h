#pragma once
// The process-wide registry of the pools built at start-up from the PoolsContainer assets
// of data/Core, looked up by enum value: the enumeration's type name picks the container,
// the value's name the pool (PoolEnums::FX_SuperShoot::FrostSuperShootEffect -> container
// "FX_SuperShoot", pool "FrostSuperShootEffect").
//
// Layout once built: the "PoolsManager" object (kept across scene loads) holds one child
// per container, named after it, which holds that container's pools, named by PoolName.

#include "core/helpers/enum_extensions.h"
#include "core/pools/pool.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fletch {

class PoolSettingsManager;
class PoolsContainer;

// The pools of one loaded container.
struct PoolsGameplayData {
    PoolType PoolContainerType = PoolType::Default;
    // By PoolName. The pools are children of the manager and live as long as it does.
    std::map<std::string, Pool*, std::less<>> Pools;
};

class PoolsManager : public engine::Behaviour {
public:
    using Containers = std::vector<std::shared_ptr<const PoolsContainer>>;

    // The manager, or nullptr before Init or once it is destroyed.
    static PoolsManager* Instance();

    // Called once by start-up on a new object named "PoolsManager". A second manager
    // destroys its own object (at the end of the frame) and the first one stays. Otherwise
    // this becomes Instance, its object survives scene loads, and it builds one pool per
    // entry of every PoolsContainer asset, in load order. The argument is not read.
    // Bad data (a malformed asset, a template name the engine does not know) throws
    // engine::DataError naming the file and the field, before any pool is built; this
    // manager is then not Instance.
    void Init(const PoolSettingsManager* poolsManager);
    // The same with these containers instead of those of data/Core.
    void Init(const PoolSettingsManager* poolsManager, const Containers& containers);

    // The pool for an enum value; nullptr, with an error line naming the container and the
    // pool, when there is none (the game only asks for keys its settings define).
    template <NamedEnum E>
    Pool* GetPool(E key) {
        return GetPool(EnumExtensions::TypeName<E>(), EnumExtensions::Name(key));
    }
    Pool* GetPool(std::string_view containerName, std::string_view poolName);

    // GetPool(key)->Get<T>(); nullptr when there is no such pool.
    template <class T = engine::SceneObject, NamedEnum E>
    T* GetElement(E key) {
        Pool* pool = GetPool(key);
        return pool ? pool->Get<T>() : nullptr;
    }

    // ReturnAll on every pool of every container.
    void ReturnAll();

    // By container name.
    const std::map<std::string, PoolsGameplayData, std::less<>>& KeyToPoolData() const {
        return _keyToPoolData;
    }

protected:
    void OnDestroy() override;

private:
    void ClaimAndBuild(const std::function<Containers()>& loadContainers);
    void Build(const Containers& containers);

    std::map<std::string, PoolsGameplayData, std::less<>> _keyToPoolData;
};

}  // namespace fletch
