#pragma once
// Object pools: everything spawned again and again during play (projectiles, hit and
// super-shot effects, cars, road segments, drops, markers, sound players) is taken from a
// pool and given back, instead of being created and destroyed in the frames that shoot,
// hit and spawn.
//
// A Pool is a component that owns the instances of one template. An instance is either
// free (inactive, a child of the pool) or out (active, wherever its user put it). Get hands
// out a free instance, or makes one when none is free; Return takes one back (deactivates
// it and parents it to the pool). A pool never destroys an instance and never shrinks: it
// grows by one when Get finds nothing free, and by its pre-warm count once, when the engine
// first starts the component (also when instances were already handed out before that).
//
// Every instance gets a PoolableElement (or, in a Particle pool, a ParticlePoolableElement)
// naming its pool; components on the instance call its Return() when they are done and
// subscribe to its OnReturned to reset themselves.
//
// Instances are named "Pooled_{template}_{n}", numbered 0, 1, 2, ... in order of creation.
// An instance destroyed by other code (which the game never does on purpose) is forgotten
// by the pool when it next comes across it, with a warning; its number is not reused.

#include "core/helpers/action.h"
#include "core/pools/pool_enums.h"
#include "engine/core/engine.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fletch {

class Pool;

// The return hook on every pooled instance.
class PoolableElement : public engine::Component {
public:
    // The pool that made this instance; nullptr once that pool is destroyed.
    Pool* GetPool() const { return _pool.Get(); }

    // Raised each time the instance has gone back into its pool (it is then inactive and a
    // child of the pool). Components on the instance reset themselves here.
    Action<> OnReturned;

    // Gives this instance back to its pool. Nothing happens when it is not out, or when its
    // pool is gone.
    void Return();

private:
    friend class Pool;
    engine::Ref<Pool> _pool;
};

// The return hook of Particle pools: the instance goes back when its particle system has
// finished. The particle system component calls OnParticleSystemStopped() when it stops (its
// stop action set to the callback), so the effect templates of a Particle pool must stop by
// themselves.
// Returns its instance when the particle system on it (or below it) stops by itself.
class ParticlePoolableElement : public PoolableElement {
public:
    void OnParticleSystemStopped() { Return(); }

protected:
    void Awake() override;
};

class Pool : public engine::Behaviour {
public:
    // A new object named `poolName` with a Pool of `objectTemplate`, parented to `parent`
    // (keeping its place in the world at the origin; none: a root object). Pre-warming
    // happens when the engine first starts the component, before its first update.
    // Uses the current engine.
    static Pool* Create(const engine::Template& objectTemplate, int initElementsCount,
                        std::string poolName, engine::Transform* parent = nullptr,
                        PoolType poolContainerType = PoolType::Default);
    // The same with a template registered in the engine under `templateName`; nullptr (and
    // an error line naming the template and the pool) when there is none.
    static Pool* Create(std::string_view templateName, int initElementsCount, std::string poolName,
                        engine::Transform* parent = nullptr,
                        PoolType poolContainerType = PoolType::Default);

    // Sets what Create sets, for pools added to objects by hand (level and drop objects).
    // Call it before the component starts: the pre-warm count is read then. A new template
    // applies to instances made from then on.
    void Setup(engine::Template objectTemplate, int initElementsCount,
               PoolType poolContainerType = PoolType::Default);

    const engine::Template& GetTemplate() const { return _template; }
    // Instances made when the pool first starts (0 or less: none).
    int InitElementsCount() const { return _initElementsCount; }
    PoolType PoolContainerType() const { return _poolContainerType; }

    // Hands out an instance, already active; it keeps the parent, position and rotation it
    // had when it was returned (a new one sits at the pool), so callers place it, best in
    // `onBeforeEnable`, which is called with the result before Get returns. T is the
    // component wanted from the instance's root object (nullptr when it has none; the
    // instance is out all the same), or engine::SceneObject for the object itself.
    // `onBeforeEnable` is any callable taking T*; an empty std::function is skipped.
    template <class T = engine::SceneObject>
    T* Get() {
        return As<T>(TakeFree());
    }
    template <class T = engine::SceneObject, class F>
    T* Get(F&& onBeforeEnable);

    // Makes one new instance under the pool, out (active) or free (inactive). Used by Get
    // and by pre-warming. nullptr, with an error line, when the pool has no template.
    engine::SceneObject* GetInstance(bool isActive);

    // Takes one instance back. Null, a free instance, or an object this pool did not make
    // is ignored, so returning twice is harmless. OnReturned is raised once per real return.
    void Return(engine::SceneObject* go);
    // Takes back every instance that is out.
    void ReturnAll();

    // Instances made and not forgotten; out; free.
    size_t AllCount() const { return _items.size(); }
    size_t ActiveCount() const { return _activeItems.size(); }
    size_t DisabledCount() const { return _disabledItems.size(); }
    // Made by this pool (and still alive), and out / free.
    bool Owns(const engine::SceneObject* go) const;
    bool IsOut(const engine::SceneObject* go) const;
    bool IsFree(const engine::SceneObject* go) const;
    // The return hook of an instance of this pool; nullptr for anything else.
    PoolableElement* GetPoolableElement(const engine::SceneObject* go) const;
    // The instances out / free, in no particular order.
    const std::vector<engine::SceneObject*>& ActiveItems() const { return _activeItems; }
    const std::vector<engine::SceneObject*>& DisabledItems() const { return _disabledItems; }

protected:
    void Start() override;

private:
    struct Item {
        engine::Ref<engine::SceneObject> object;
        engine::Ref<PoolableElement> element;
        bool out = false;
        size_t slot = 0;  // index in _activeItems when out, else in _disabledItems
    };

    template <class T>
    static T* As(engine::SceneObject* go) {
        if constexpr (std::is_same_v<T, engine::SceneObject>)
            return go;
        else
            return go ? go->GetComponent<T>() : nullptr;
    }
    // Step 1 of Get: a free instance made out, or a new out one.
    engine::SceneObject* TakeFree();
    const Item* FindLive(const engine::SceneObject* go) const;
    void PushTo(std::vector<engine::SceneObject*>& list, Item& item, engine::SceneObject* go);
    void RemoveFrom(std::vector<engine::SceneObject*>& list, Item& item);
    void Forget(engine::SceneObject* go);

    PoolType _poolContainerType = PoolType::Default;
    engine::Template _template;
    int _initElementsCount = 0;
    // Every instance this pool made (its members are _activeItems and _disabledItems, which
    // never share one), with its return hook.
    std::unordered_map<const engine::SceneObject*, Item> _items;
    std::vector<engine::SceneObject*> _activeItems;
    std::vector<engine::SceneObject*> _disabledItems;
    int _createdCount = 0;  // the number of the next instance's name
};

template <class T, class F>
T* Pool::Get(F&& onBeforeEnable) {
    T* result = As<T>(TakeFree());
    if constexpr (!std::is_same_v<std::decay_t<F>, std::nullptr_t>) {
        bool empty = false;
        if constexpr (std::is_pointer_v<std::decay_t<F>>) empty = onBeforeEnable == nullptr;
        if constexpr (requires { onBeforeEnable.target_type(); })
            empty = !onBeforeEnable;  // a std::function
        if (!empty) std::invoke(std::forward<F>(onBeforeEnable), result);
    }
    return result;
}

}  // namespace fletch
