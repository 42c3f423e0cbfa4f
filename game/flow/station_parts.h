#pragma once
// What a station talks to among its children that other parts of the game own: the caged
// loot keys and the surveillance cameras. Their behaviours derive from these bases; the
// level builder creates them through LevelContentHooks (level_builder.h).

#include "engine/core/object.h"

namespace fletch {

// A caged loot key placed under a station.
class KeyCageBase : public engine::Behaviour {
public:
    // Called once when the level is built. False when the cage's object is already inactive;
    // otherwise true, also when the cage's own draw switches it off. With isGarantChest the
    // cage always stays.
    virtual bool Init(bool isGarantChest) = 0;
};

// A surveillance camera of a station; awake only while its station is the current one.
class SurveillanceCameraBase : public engine::Behaviour {
public:
    virtual void SetEnableAI(bool isEnable) = 0;
};

}  // namespace fletch
