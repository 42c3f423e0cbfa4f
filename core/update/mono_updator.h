#pragma once
// Relays the engine's frame, late-update and physics-step callbacks to plain subscribers
// (timers and other objects that are not behaviours). One per process.

#include "engine/core/object.h"

#include <cstdint>
#include <deque>
#include <functional>

namespace fletch {

// Subscribers called in the order they were added. One added while the list runs is first
// called on the next run; one removed while the list runs is not called again.
class UpdateList {
public:
    using Id = uint32_t;
    Id Add(std::function<void()> fn);
    void Remove(Id id);
    void Invoke();
    bool Empty() const { return _live == 0; }
    size_t Count() const { return _live; }

private:
    struct Entry {
        Id id;
        std::function<void()> fn;
    };
    std::deque<Entry> _entries;  // stable while callbacks add entries
    Id _next = 1;
    size_t _live = 0;
    int _depth = 0;
    bool _holes = false;
};

class MonoUpdator : public engine::Behaviour {
public:
    static MonoUpdator* Instance() { return _instance.Get(); }

    UpdateList::Id AddUpdate(std::function<void()> fn) { return _onUpdate.Add(std::move(fn)); }
    void RemoveUpdate(UpdateList::Id id) { _onUpdate.Remove(id); }
    UpdateList::Id AddLateUpdate(std::function<void()> fn) { return _onLate.Add(std::move(fn)); }
    void RemoveLateUpdate(UpdateList::Id id) { _onLate.Remove(id); }
    UpdateList::Id AddFixedUpdate(std::function<void()> fn) { return _onFixed.Add(std::move(fn)); }
    void RemoveFixedUpdate(UpdateList::Id id) { _onFixed.Remove(id); }
    // Editor gizmo drawing has no counterpart at run time; the list is kept for symmetry.
    UpdateList::Id AddGizmos(std::function<void()> fn) { return _onGizmos.Add(std::move(fn)); }
    void RemoveGizmos(UpdateList::Id id) { _onGizmos.Remove(id); }

    // A routine on the dispatcher's object, which survives scene loads.
    engine::RoutineHandle RunRoutine(engine::Routine r) { return StartRoutine(std::move(r)); }
    void StopRunRoutine(engine::RoutineHandle& h) { StopRoutine(h); }

    size_t UpdateSubscriberCount() const { return _onUpdate.Count(); }

protected:
    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    static engine::Ref<MonoUpdator> _instance;
    UpdateList _onUpdate, _onLate, _onFixed, _onGizmos;
};

}  // namespace fletch
