#pragma once
// The progression controllers the game manager drives: the experience coins, the ranks,
// the stored currencies and the win page's multiplier needle. The gift, daily-reward and
// loot-key controllers here hold only what the flow of play needs from them today (the
// start-up calls); the gifts live in gift_controller.h.

#include "engine/core/object.h"
#include "game/progression/currency_values_manager.h"
#include "game/progression/dropper.h"
#include "game/progression/multiplier_xp.h"
#include "game/progression/rank_controller.h"

#include <string>

namespace fletch {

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
