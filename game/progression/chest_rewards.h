#pragma once
// What the chests page holds, from the settings asset data/Core/ChestsSettings.json:
//
//   {
//     "class": "ChestsSettings",
//     "ChestsCount": 9,
//     "ShowElementsDelay": 0.1,
//     "AddKeysByRewardState": [3, 2, 1],
//     "Rewards": [{"Xp": 40}, {"Xp": 60}],
//     "AlternativeBestReward": {"Xp": 500}
//   }
//
// The ordinary chests hold experience; the best reward is a random locked skin, or the
// alternative once every random skin is open. The page has no way out while keys remain,
// so it must hold a chest for every key the player can come with and every key the offers
// grant (3 + 3 + 2 + 1 = 9 with the defaults); with exactly that many, a player who takes
// every offer opens every chest and the last one holds the best reward.

#include "core/settings/settings.h"
#include "game/progression/gift_data.h"

#include <vector>

namespace fletch {

class ChestsSettings : public SettingsAsset {
public:
    static constexpr const char* ClassName = "ChestsSettings";
    static constexpr int kMaxChests = 12;     // the page's grid holds 3 x 4
    static constexpr int kMaxXp = 100000;     // XP of one chest
    static constexpr int kMaxOffers = 5;      // key offers on one showing
    static constexpr int kMaxKeysHeld = 3;    // the player comes with at most this many keys
    static constexpr float kMaxDelay = 1.0f;  // seconds between two chests' appearances

    int ChestsCount = 9;                             // kMaxKeysHeld + offers' keys..12
    float ShowElementsDelay = 0.1f;                  // game s, 0..kMaxDelay
    std::vector<int> AddKeysByRewardState{3, 2, 1};  // keys of each offer, 1..3 each
    std::vector<RewardedGiftData> Rewards;           // ordinary chests (XP)
    RewardedGiftData AlternativeBestReward;          // when no random skin is left

    void Load(const engine::JsonReader& reader);
    // The shipped defaults (used when data/Core holds no such file).
    static ChestsSettings Defaults();
};

}  // namespace fletch
