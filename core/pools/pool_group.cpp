/*
 * Makes one child pool per template and finds a pool by its template's name. Engine start and
 * lookups share one creation step that runs a single time, so the templates and the pre-warm count
 * must be set before either happens.
 */
#include "core/pools/pool_group.h"

#include "engine/core/log.h"

namespace fletch {

PoolGroup* PoolGroup::Create(std::vector<engine::Template> templates, int initElementsCount,
                             std::string poolName) {
    engine::SceneObject* object = engine::Engine::Current().CreateObject(poolName + "_Group");
    PoolGroup* group = object->AddComponent<PoolGroup>();
    group->Setup(std::move(templates), initElementsCount);
    return group;
}

void PoolGroup::Setup(std::vector<engine::Template> templates, int initElementsCount) {
    _templates = std::move(templates);
    _initElementsCount = initElementsCount;
}

void PoolGroup::MakePools() {
    // The flag, not an empty _pools, marks the work as done: a group without templates is also
    // made only once, and a Setup after this point changes no pool.
    if (_poolsMade) return;
    _poolsMade = true;
    for (const engine::Template& objectTemplate : _templates) {
        _pools.push_back(Pool::Create(objectTemplate, _initElementsCount,
                                      "Pool_" + objectTemplate.name, &GetTransform(),
                                      PoolType::Default));
    }
}

Pool* PoolGroup::FindPool(std::string_view templateName) {
    MakePools();
    for (Pool* pool : _pools)
        if (pool->GetTemplate().name == templateName) return pool;
    engine::Log::Error("PoolGroup \"{}\": no pool for template \"{}\"", GetSceneObject().Name(),
                       templateName);
    return nullptr;
}

void PoolGroup::ReturnAll() {
    // Pools not made yet are not made here; the loop then has nothing to visit.
    for (Pool* pool : _pools) pool->ReturnAll();
}

}  // namespace fletch
