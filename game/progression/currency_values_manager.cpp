/*
 * Keeps the reward ticket count in the preferences and announces each write.
 */
#include "game/progression/currency_values_manager.h"

#include "core/prefs/prefs_container.h"

namespace fletch {

Action<int> CurrencyValuesManager::onRewardTicketsChanged;

int CurrencyValuesManager::RewardTickets() {
    return PrefsContainer::SkipRewardTickets;
}

void CurrencyValuesManager::SetRewardTickets(int value) {
    // Stored before the event, so a subscriber that calls RewardTickets() already reads the new
    // count.
    PrefsContainer::SkipRewardTickets = value;
    onRewardTicketsChanged.Invoke(value);
}

}  // namespace fletch
