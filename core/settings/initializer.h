#pragma once
// Start-up: the Init scene's one behaviour. Once per process it applies the frame-rate and
// touch settings, creates the process-wide services, starts the configured service
// initialisers, waits until all report loaded and then loads the game scene.

#include "engine/core/object.h"

#include <vector>

namespace fletch {

class ServiceInitializer;

class Initializer : public engine::Behaviour {
public:
    static bool IsInitialized() { return _isInitialized; }
    // Runs start-up (called when the object is created); nothing when already initialised.
    void Initialize();
    // Tests only: forget that start-up ran.
    static void ResetForTests() { _isInitialized = false; }

protected:
    void Awake() override { Initialize(); }

private:
    engine::Routine LoadRoutine();
    static bool _isInitialized;
};

}  // namespace fletch
