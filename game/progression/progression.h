#pragma once
// The progression controllers the game manager drives. These hold what the flow of play
// needs from them today (the selected skins' names, the coin drops to call back, the daily
// reward and loot-key start-up); their full rules come with the progression screens.

#include "engine/core/object.h"

#include <string>

namespace fletch {

// Experience coins dropped by dead enemies, flying to the player.
class Dropper : public engine::Behaviour {
public:
    // Coins in flight are taken back (a level ends or restarts).
    void ReturnAll() { ++_returnAllCount; }
    int ReturnAllCount() const { return _returnAllCount; }

private:
    int _returnAllCount = 0;
};

// Display names of the equipped skins, reported to analytics.
struct GiftData {
    std::string NameInUI;
};

class GiftController : public engine::Behaviour {
public:
    const GiftData& SelectedBowEffectData() const { return _bow; }
    const GiftData& SelectedHandGiftData() const { return _hand; }

private:
    GiftData _bow{"Combat Bow"};
    GiftData _hand{"Default"};
};

class RankController : public engine::Behaviour {};

class DailyRewardManager : public engine::Behaviour {
public:
    void Init() { _isInited = true; }
    bool IsInited() const { return _isInited; }

private:
    bool _isInited = false;
};

class LootKeysManager : public engine::Behaviour {
public:
    void Init() { _isInited = true; }
    bool IsInited() const { return _isInited; }

private:
    bool _isInited = false;
};

}  // namespace fletch
