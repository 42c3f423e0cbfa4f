/*
 * Works out when objects and behaviours become active and passes the consequences to the engine,
 * which does the waking, enabling, disabling and routine handling. A change made by SetActive
 * travels down through the child transforms, and each object whose combined state flips updates
 * its components before its children.
 */
#include "engine/core/object.h"

#include "engine/core/engine.h"

namespace engine {

SceneObject::SceneObject(Engine& engine, std::string name)
    : _engine(&engine), _name(std::move(name)), _transform(*this) {}

SceneObject::~SceneObject() = default;

// The owner is set before the engine sees the component, and a behaviour is registered before its
// wake is queued.
void SceneObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->_owner = this;
    _components.push_back(std::move(c));
    if (auto* b = dynamic_cast<Behaviour*>(raw)) _engine->RegisterBehaviour(b);
    if (_activeInHierarchy) _engine->QueueWake(raw);
}

void SceneObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    const Transform* parent = _transform.Parent();
    // A root has no parent to hold it back, so it counts as having an active one.
    UpdateActiveInHierarchy(parent ? parent->GetSceneObject().ActiveInHierarchy() : true);
}

void SceneObject::UpdateActiveInHierarchy(bool parentActive) {
    const bool now = parentActive && _activeSelf;
    // Children depend on this object only through its combined state, so if that is unchanged the
    // whole subtree can be skipped.
    if (now == _activeInHierarchy) return;
    _activeInHierarchy = now;
    if (now)
        ActivateComponents();
    else
        DeactivateComponents();
    // Index loop: a callback may reparent or add children.
    for (size_t i = 0; i < _transform._children.size(); ++i)
        _transform._children[i]->_owner->UpdateActiveInHierarchy(_activeInHierarchy);
}

void SceneObject::ActivateComponents() {
    // The flag is tested on each pass so that the loop stops if this object is deactivated along
    // the way.
    for (size_t i = 0; i < _components.size() && _activeInHierarchy; ++i) {
        Component* c = _components[i].get();
        if (!c->_awoken) {
            _engine->QueueWake(c);
        } else if (auto* b = dynamic_cast<Behaviour*>(c); b && b->_enabled) {
            _engine->EnableBehaviour(b);
        }
    }
}

void SceneObject::DeactivateComponents() {
    for (size_t i = 0; i < _components.size(); ++i) {
        if (auto* b = dynamic_cast<Behaviour*>(_components[i].get())) {
            _engine->DisableBehaviour(b);
            _engine->StopRoutinesOf(b);
        }
    }
}

void Behaviour::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    SceneObject& o = GetSceneObject();
    // On an inactive object only the flag changes; ActivateComponents reads it on the next
    // activation.
    if (!o.ActiveInHierarchy() || !IsAlive()) return;
    if (!enabled)
        o._engine->DisableBehaviour(this);
    else if (_awoken)
        o._engine->EnableBehaviour(this);
}

bool Behaviour::IsActiveAndEnabled() const {
    return _enabledAndActive;
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    return GetEngine().StartRoutine(this, std::move(routine));
}

void Behaviour::StopRoutine(RoutineHandle& handle) {
    GetEngine().StopRoutine(handle);
}

void Behaviour::StopAllRoutines() {
    GetEngine().StopRoutinesOf(this);
}

void Behaviour::LeavePhase(int phase) {
    GetEngine().LeavePhase(this, phase);
}

}  // namespace engine
