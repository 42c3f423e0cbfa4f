/*
 * Keeps instances of one template for reuse. GetInstance builds one, TakeFree hands out a free one
 * or builds another, and Return puts it back. Each instance has a record in _items that says
 * whether it is out and which slot it has in the matching list; record and list must change
 * together. Other code may destroy an instance, so a record is checked for life before its object
 * is handed out or returned, and Forget drops the dead ones.
 */
#include "core/pools/pool.h"

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/scene/particle_system.h"

#include <fmt/format.h>

namespace fletch {

// Does nothing when the element has no live pool.
void PoolableElement::Return() {
    if (Pool* pool = _pool.Get()) pool->Return(&GetSceneObject());
}

Pool* Pool::Create(const engine::Template& objectTemplate, int initElementsCount,
                   std::string poolName, engine::Transform* parent, PoolType poolContainerType) {
    engine::Engine& engine = engine::Engine::Current();
    engine::SceneObject* object = engine.CreateObject(std::move(poolName));
    // Made at the world origin, then parented keeping that place.
    if (parent) object->GetTransform().SetParent(parent);
    Pool* pool = object->AddComponent<Pool>();
    // Has to come before Start, which reads the count stored here.
    pool->Setup(objectTemplate, initElementsCount, poolContainerType);
    return pool;
}

Pool* Pool::Create(std::string_view templateName, int initElementsCount, std::string poolName,
                   engine::Transform* parent, PoolType poolContainerType) {
    const engine::Template* found = engine::Engine::Current().FindTemplate(templateName);
    // An unknown name gives the caller null.
    if (!found) {
        engine::Log::Error("Pool \"{}\": no template named \"{}\"; the pool was not created",
                           poolName, templateName);
        return nullptr;
    }
    return Create(*found, initElementsCount, std::move(poolName), parent, poolContainerType);
}

void Pool::Setup(engine::Template objectTemplate, int initElementsCount,
                 PoolType poolContainerType) {
    _template = std::move(objectTemplate);
    _initElementsCount = initElementsCount;
    _poolContainerType = poolContainerType;
}

void Pool::Start() {
    for (int i = 0; i < _initElementsCount; ++i) GetInstance(false);
}

engine::SceneObject* Pool::GetInstance(bool isActive) {
    // Either a name or a build function is enough to count as a template.
    if (_template.name.empty() && !_template.build) {
        engine::Log::Error("Pool \"{}\": no template set; no instance made",
                           GetSceneObject().Name());
        return nullptr;
    }
    engine::Engine& engine = GetEngine();
    engine::SceneObject* go = nullptr;
    PoolableElement* element = nullptr;
    {
        // The hook is added inside the build, so the instance's own components can already
        // find it when they wake.
        engine::BuildScope build(engine);
        go = engine.CreateObject(_template.name, &GetTransform());
        if (_template.build) _template.build(*go);
        if (_poolContainerType == PoolType::Default)
            element = go->AddComponent<PoolableElement>();
        else
            element = go->AddComponent<ParticlePoolableElement>();
        element->_pool = this;
    }
    // The number is not lowered when an instance is forgotten, so a replacement gets a new name.
    go->SetName(fmt::format("Pooled_{}_{}", _template.name, _createdCount++));
    // Bones bound now, while the pool grows, rather than on the instance's first frame out.
    std::vector<engine::Animator*> animators;
    go->GetComponentsInChildren(animators, true);
    for (engine::Animator* animator : animators) animator->PrepareBones();
    // A destroyed instance's address may come back for a new object.
    if (_items.count(go)) Forget(go);
    Item& item = _items[go];
    // Room for every instance in either list, so that taking and returning never grow them.
    _activeItems.reserve(_items.size());
    _disabledItems.reserve(_items.size());
    item.object = go;
    item.element = element;
    item.out = isActive;
    // Listed before the active state changes, so code that runs on activation already finds the
    // instance in the right list.
    PushTo(isActive ? _activeItems : _disabledItems, item, go);
    if (go->ActiveSelf() != isActive) go->SetActive(isActive);
    return go;
}

engine::SceneObject* Pool::TakeFree() {
    // Takes from the back, so the instance returned last goes out first. With [A, B, C] free and C
    // destroyed, C is forgotten and B goes out. Forget also removes the list entry, which is what
    // lets the loop advance.
    while (!_disabledItems.empty()) {
        engine::SceneObject* go = _disabledItems.back();
        Item& item = _items.at(go);
        if (!item.object.IsAlive()) {
            Forget(go);
            continue;
        }
        RemoveFrom(_disabledItems, item);
        item.out = true;
        PushTo(_activeItems, item, go);
        go->SetActive(true);
        return go;
    }
    return GetInstance(true);
}

void Pool::Return(engine::SceneObject* go) {
    if (!go) return;
    const auto it = _items.find(go);
    if (it == _items.end()) return;
    Item& item = it->second;
    if (!item.object.IsAlive()) {
        Forget(go);  // `go` is some other object at a destroyed instance's address
        return;
    }
    // A second return is ignored; otherwise the object would be in the free list twice and could
    // go out to two users.
    if (!item.out) return;
    RemoveFrom(_activeItems, item);
    item.out = false;
    PushTo(_disabledItems, item, go);
    go->SetActive(false);
    // The user may have attached it elsewhere while it was out.
    go->GetTransform().SetParent(&GetTransform());
    PoolableElement* element = item.element.Get();
    // Comes last, when the instance is already free, so a handler may take it out again at once.
    if (element && !element->OnReturned.Empty()) element->OnReturned.Invoke();
}

void Pool::ReturnAll() {
    // A copy: returning changes the list, and OnReturned handlers may Get again.
    const std::vector<engine::SceneObject*> out = _activeItems;
    for (engine::SceneObject* go : out) Return(go);
}

// Only looks: the record of a destroyed instance is left for Return, TakeFree or GetInstance to
// remove.
const Pool::Item* Pool::FindLive(const engine::SceneObject* go) const {
    if (!go) return nullptr;
    const auto it = _items.find(go);
    if (it == _items.end() || !it->second.object.IsAlive()) return nullptr;
    return &it->second;
}

bool Pool::Owns(const engine::SceneObject* go) const {
    return FindLive(go) != nullptr;
}

// False also for unknown or destroyed objects, so false does not mean that the object is free.
bool Pool::IsOut(const engine::SceneObject* go) const {
    const Item* item = FindLive(go);
    return item && item->out;
}

bool Pool::IsFree(const engine::SceneObject* go) const {
    const Item* item = FindLive(go);
    return item && !item->out;
}

PoolableElement* Pool::GetPoolableElement(const engine::SceneObject* go) const {
    const Item* item = FindLive(go);
    return item ? item->element.Get() : nullptr;
}

void Pool::PushTo(std::vector<engine::SceneObject*>& list, Item& item, engine::SceneObject* go) {
    // Read before the push, so it equals the index the object is about to get.
    item.slot = list.size();
    list.push_back(go);
}

void Pool::RemoveFrom(std::vector<engine::SceneObject*>& list, Item& item) {
    // Swap with the last one: O(1), and the order of the lists does not matter.
    const size_t slot = item.slot;
    // Removing A from [A, B, C] moves C to slot 0 and gives [C, B], so C's record is updated.
    // Removing the last entry needs no update.
    engine::SceneObject* last = list.back();
    list[slot] = last;
    list.pop_back();
    if (slot < list.size()) _items.at(last).slot = slot;
}

// `go` serves only as a key and is not dereferenced, as its object may be gone.
void Pool::Forget(engine::SceneObject* go) {
    const auto it = _items.find(go);
    if (it == _items.end()) return;
    engine::Log::Warning(
        "Pool \"{}\": an instance was destroyed by other code; the pool forgets it",
        GetSceneObject().Name());
    // The record still has to exist here, since it holds the slot that RemoveFrom needs.
    RemoveFrom(it->second.out ? _activeItems : _disabledItems, it->second);
    _items.erase(it);
}

void ParticlePoolableElement::Awake() {
    PoolableElement::Awake();
    if (auto* ps = GetSceneObject().GetComponentInChildren<engine::ParticleSystem>(true)) {
        // The callback is stored in the particle system and may run after this element is gone, so
        // it holds a Ref and tests it instead of capturing `this`.
        engine::Ref<ParticlePoolableElement> self(this);
        ps->OnStopped = [self] {
            if (self) self.Get()->OnParticleSystemStopped();
        };
    }
}

}  // namespace fletch
