#pragma once
// Scene objects, components and behaviours.
//
// Lifecycle of a Behaviour (all on the main thread):
//   Awake      once, when the component is added to an object that is active in the
//              hierarchy, or else when the object first becomes active.
//   OnEnable   after Awake, and whenever the behaviour becomes enabled while its object is
//              active in the hierarchy (SetEnabled(true), or the object activated).
//   Start      once, before the first Update, LateUpdate or FixedUpdate of the behaviour.
//              A behaviour created during a frame starts at the beginning of the next
//              frame's update phase.
//   Update     every frame, in the order behaviours were created.
//   FixedUpdate every fixed physics step, before the physics world steps.
//   LateUpdate every frame after the physics steps.
//   OnDisable  when the behaviour stops being enabled-and-active (SetEnabled(false),
//              the object deactivated, or just before OnDestroy).
//   OnDestroy  once, at the end of the frame in which Destroy was called (or when the
//              object is torn down with its scene). Children are destroyed before parents.
// Only started, enabled behaviours of objects active in the hierarchy get Update,
// FixedUpdate and LateUpdate. Deactivating an object stops its behaviours' routines;
// disabling a behaviour does not.

#include "engine/core/routine.h"
#include "engine/core/transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class Engine;
class SceneObject;
class Collider;
struct Collision;

// Liveness token shared between an object and every Ref to it.
struct Life {
    bool alive = true;
};

class Object {
public:
    friend class Engine;
    Object() : _life(std::make_shared<Life>()) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // False once the object has been destroyed (at the end of the frame of Destroy).
    bool IsAlive() const { return _life->alive; }
    const std::shared_ptr<Life>& LifeToken() const { return _life; }

private:
    void MarkDead() { _life->alive = false; }
    std::shared_ptr<Life> _life;
};

// A weak reference to a scene object or component: tells whether the target is alive.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : _p(p) {
        if (p) _life = p->LifeToken();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : _p(other.Raw()), _life(other.Token()) {}

    bool IsAlive() const { return _p && _life->alive; }
    explicit operator bool() const { return IsAlive(); }
    // The target, or nullptr once it has been destroyed.
    T* Get() const { return IsAlive() ? _p : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

    // The pointer as stored, alive or not (for identity comparisons only).
    T* Raw() const { return _p; }
    const std::shared_ptr<Life>& Token() const { return _life; }

    void Reset() {
        _p = nullptr;
        _life.reset();
    }
    template <class U>
    bool operator==(const Ref<U>& o) const {
        return Get() == o.Get();
    }
    bool operator==(const T* o) const { return Get() == o; }

private:
    T* _p = nullptr;
    std::shared_ptr<Life> _life;
};

class Component : public Object {
public:
    SceneObject& GetSceneObject() const { return *_owner; }
    Transform& GetTransform() const;
    Engine& GetEngine() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

protected:
    virtual void Awake() {}
    virtual void OnDestroy() {}

private:
    friend class SceneObject;
    friend class Behaviour;
    friend class Engine;
    SceneObject* _owner = nullptr;
    bool _awoken = false;
    bool _destroyPending = false;
};

class Behaviour : public Component {
public:
    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    // Enabled and its object active in the hierarchy.
    bool IsActiveAndEnabled() const;

    // Runs the routine at once up to its first wait, then across frames. The routine
    // stops when this behaviour is destroyed or its object deactivated.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle& handle);
    void StopAllRoutines();

    // Physics notifications, delivered after the physics step.
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}

protected:
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void OnDisable() {}

private:
    friend class Engine;
    friend class SceneObject;
    // The per-frame calls. A class that does not override one has nothing to do in it: the
    // first time the engine reaches the empty one it stops calling it for this behaviour, so
    // a frame does not visit the colliders and bodies of every ragdoll three times over.
    // They are private so that an override cannot call them as a base (that call would stop
    // the override's own calls); an override may be protected or public.
    virtual void Update() { LeavePhase(0); }
    virtual void FixedUpdate() { LeavePhase(1); }
    virtual void LateUpdate() { LeavePhase(2); }
    void LeavePhase(int phase);

    bool _enabled = true;
    bool _enabledAndActive = false;  // OnEnable has run and OnDisable has not since
    bool _started = false;
    bool _startQueued = false;
    uint8_t _leftPhases = 0;  // bit p: the engine's per-frame call p is the empty default
    int _slot = -1;           // index in the engine's behaviour list
};

class SceneObject final : public Object {
public:
    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool active);

    // 0..31, the physics and camera layer.
    int Layer() const { return _layer; }
    void SetLayer(int layer) { _layer = layer; }
    const std::string& Tag() const { return _tag; }
    void SetTag(std::string tag) { _tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return _tag == tag; }

    Transform& GetTransform() { return _transform; }
    const Transform& GetTransform() const { return _transform; }
    Engine& GetEngine() const { return *_engine; }

    // Adds a component; a behaviour gets Awake and OnEnable at once when the object is
    // active in the hierarchy.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }

    template <class T>
    T* GetComponent() const {
        for (const auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    // Depth first, this object first; inactive objects only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !_activeInHierarchy) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* child : _transform.Children())
            if (auto* t = child->GetSceneObject().GetComponentInChildren<T>(includeInactive))
                return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !_activeInHierarchy) return;
        GetComponents(out);
        for (Transform* child : _transform.Children())
            child->GetSceneObject().GetComponentsInChildren(out, includeInactive);
    }
    // This object, then its parents up to the root.
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = &_transform; t; t = t->Parent())
            if (auto* c = t->GetSceneObject().GetComponent<T>()) return c;
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

    // True when Destroy was called on this object or one of its parents this frame.
    bool IsDestroyPending() const { return _destroyPending; }

    SceneObject(Engine& engine, std::string name);
    ~SceneObject() override;

private:
    friend class Engine;
    friend class Transform;
    friend class Behaviour;
    void Attach(std::unique_ptr<Component> c);
    void UpdateActiveInHierarchy(bool parentActive);
    void ActivateComponents();
    void DeactivateComponents();

    Engine* _engine;
    std::string _name;
    std::string _tag = "Untagged";
    int _layer = 0;
    bool _activeSelf = true;
    bool _activeInHierarchy = true;
    bool _destroyPending = false;
    bool _surviveSceneLoad = false;
    size_t _index = 0;  // position in the engine's object list
    Transform _transform;
    std::vector<std::unique_ptr<Component>> _components;
};

inline Transform& Component::GetTransform() const {
    return _owner->GetTransform();
}
inline Engine& Component::GetEngine() const {
    return _owner->GetEngine();
}
template <class T>
T* Component::GetComponent() const {
    return _owner->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return _owner->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return _owner->GetComponentInParent<T>();
}

}  // namespace engine
