#pragma once
// The start screen: a tap anywhere starts the level.

#include "engine/core/object.h"

namespace fletch {

class TapToStart : public engine::Behaviour {
public:
    void Init() { _isInited = true; }
    void RefreshPage() {}
    // The tap that starts the level: reports the start, enters Gameplay, starts the level.
    void PointerClick();
    bool IsInited() const { return _isInited; }

private:
    bool _isInited = false;
};

// The bonus-level countdown.
class UiTimer : public engine::Behaviour {
public:
    int _lowTimeValue = 10;  // seconds at and below which the time shows red
    void SetTime(int time);
    int LastTime() const { return _lastTime; }
    bool IsLow() const { return _isLow; }

private:
    int _lastTime = -1;
    bool _isLow = false;
};

}  // namespace fletch
