#pragma once
// The base of a start-up service initialiser: the bootstrap starts every configured one and
// waits until all report loaded before it loads the game scene.

#include "engine/core/object.h"

namespace fletch {

class ServiceInitializer : public engine::Behaviour {
public:
    virtual void StartLoad() {}
    virtual bool IsLoaded() { return true; }
};

}  // namespace fletch
