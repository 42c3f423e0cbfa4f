#pragma once
// The stored currencies besides experience: reward tickets ("SkipRewardTickets"), spent to
// skip a rewarded advertisement.

#include "core/helpers/action.h"

namespace fletch {

class CurrencyValuesManager {
public:
    CurrencyValuesManager() = delete;

    // The tickets owned (>= 0 as the game writes it).
    static int RewardTickets();
    // Stores the count, then raises onRewardTicketsChanged with it.
    static void SetRewardTickets(int value);

    // Raised with the new count after every write.
    static Action<int> onRewardTicketsChanged;
};

}  // namespace fletch
