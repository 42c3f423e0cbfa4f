#pragma once
// The progression controllers the game manager drives: the experience coins, the ranks,
// the stored currencies, the win page's multiplier needle, the daily reward and the loot
// keys; the gifts live in gift_controller.h.

#include "engine/core/object.h"
#include "game/progression/currency_values_manager.h"
#include "game/progression/daily_reward_manager.h"
#include "game/progression/dropper.h"
#include "game/progression/loot_keys_manager.h"
#include "game/progression/multiplier_xp.h"
#include "game/progression/rank_controller.h"
