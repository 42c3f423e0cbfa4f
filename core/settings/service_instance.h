#pragma once
// The process-wide services each keep one instance: the first one created claims it and
// survives scene loads; a second one destroys its own object.

#include "engine/core/engine.h"

namespace fletch {

// In Awake. False when another instance is alive (this object is then destroyed at the end
// of the frame).
template <class T>
bool ClaimServiceInstance(engine::Ref<T>& instance, T* self) {
    if (instance && instance.Get() != self) {
        self->GetEngine().Destroy(&self->GetSceneObject());
        return false;
    }
    instance = self;
    self->GetEngine().DontDestroyOnLoad(&self->GetSceneObject());
    return true;
}

// In OnDestroy.
template <class T>
void ReleaseServiceInstance(engine::Ref<T>& instance, T* self) {
    if (instance.Raw() == self) instance.Reset();
}

}  // namespace fletch
