#pragma once
// The pages after a level and the start-screen windows. These carry what the flow of play
// needs from them (continue, restart, the rate-us schedule); their screens come with the
// interface.

#include "engine/core/object.h"

namespace fletch {

class WinPage : public engine::Behaviour {
public:
    float canvasAlpha = 1;  // the page's canvas-group alpha
    // The continue button: the chests with 3 or more loot keys, else the next level.
    void Continue();
};

class LosePage : public engine::Behaviour {
public:
    // The restart button.
    void Restart();
};

class ClaimGiftPage : public engine::Behaviour {};

// The chests page, opened with 3 loot keys; its end continues to the next level.
class ChestsPage : public engine::Behaviour {
public:
    void Init() {}
    void Done();
};

// When the rate-us window may show: scheduled for the day after the player reached a set
// level ("RateUsDateShow", a date text; empty = nothing scheduled).
class RateUs : public engine::Behaviour {
public:
    void Init() {}
    void SetupOnNextDay();
    bool IsNeedShow() const;
    // Shows the window (clears the schedule: it shows once per scheduling).
    void Show();
};

class DailyRewardPage : public engine::Behaviour {
public:
    void Init() {}
};

class LootKeys : public engine::Behaviour {
public:
    void Init() {}
};

class LuckyWheelPage : public engine::Behaviour {
public:
    void Init() {}
};

class UseRewardTicketsPopup : public engine::Behaviour {};

}  // namespace fletch
