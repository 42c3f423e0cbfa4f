#pragma once
// Several pools, one per template, handing out instances by template. The group's pools
// are children of the group named "Pool_{template}", all Default pools with the group's
// pre-warm count. A template is matched by name (two templates with the same name are the
// same template here), the first matching pool winning.

#include "core/pools/pool.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fletch {

class PoolGroup : public engine::Behaviour {
public:
    // A new root object named "{poolName}_Group" with a PoolGroup of these templates.
    // Uses the current engine.
    static PoolGroup* Create(std::vector<engine::Template> templates, int initElementsCount,
                             std::string poolName);

    // Sets what Create sets, for groups added to objects by hand. Call it before the
    // group's pools are made (when it starts, or at the first Get).
    void Setup(std::vector<engine::Template> templates, int initElementsCount);

    // Get<T> on the first pool whose template has this name; nullptr, with an error line,
    // when no pool has it. The pools are made when the group starts, or by the first Get
    // if that comes earlier.
    template <class T = engine::SceneObject>
    T* Get(std::string_view templateName) {
        Pool* pool = FindPool(templateName);
        return pool ? pool->Get<T>() : nullptr;
    }
    template <class T = engine::SceneObject, class F>
    T* Get(std::string_view templateName, F&& actionBeforeEnable) {
        Pool* pool = FindPool(templateName);
        return pool ? pool->Get<T>(std::forward<F>(actionBeforeEnable)) : nullptr;
    }
    template <class T = engine::SceneObject>
    T* Get(const engine::Template& objectTemplate) {
        return Get<T>(std::string_view(objectTemplate.name));
    }
    template <class T = engine::SceneObject, class F>
    T* Get(const engine::Template& objectTemplate, F&& actionBeforeEnable) {
        return Get<T>(std::string_view(objectTemplate.name), std::forward<F>(actionBeforeEnable));
    }

    // The first pool whose template has this name (making the pools if not made yet);
    // nullptr, with an error line, when there is none.
    Pool* FindPool(std::string_view templateName);
    // ReturnAll on each pool, in template order.
    void ReturnAll();

    const std::vector<engine::Template>& Templates() const { return _templates; }
    int InitElementsCount() const { return _initElementsCount; }
    // Empty until the pools are made.
    const std::vector<Pool*>& Pools() const { return _pools; }

protected:
    void Start() override { MakePools(); }

private:
    void MakePools();

    std::vector<engine::Template> _templates;
    int _initElementsCount = 0;
    std::vector<Pool*> _pools;  // children of the group: they live as long as it does
    bool _poolsMade = false;
};

}  // namespace fletch
