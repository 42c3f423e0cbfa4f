/*
 * Reads and checks the settings of the chests page, and builds the defaults in code. Load takes
 * the key offers first, because their sum sets the smallest chest count it accepts, and then the
 * delay and the XP rewards. Each value outside its range is reported through the reader's Fail
 * under its own key.
 */
#include "game/progression/chest_rewards.h"

#include "engine/assets/json_reader.h"

#include <fmt/format.h>

#include <numeric>

namespace fletch {
namespace {

RewardedGiftData ReadXpReward(const engine::JsonReader& r) {
    RewardedGiftData d;
    d.ChestRewardType = RewardedGiftType::Xp;
    d.Xp = r.Int("Xp");
    if (d.Xp < 1 || d.Xp > ChestsSettings::kMaxXp)
        r.Fail("Xp", fmt::format("must be 1..{} XP", ChestsSettings::kMaxXp));
    return d;
}

RewardedGiftData XpReward(int xp) {
    RewardedGiftData d;
    d.ChestRewardType = RewardedGiftType::Xp;
    d.Xp = xp;
    return d;
}

}  // namespace

void ChestsSettings::Load(const engine::JsonReader& r) {
    AddKeysByRewardState = r.IntList("AddKeysByRewardState");
    if (AddKeysByRewardState.empty() || AddKeysByRewardState.size() > kMaxOffers)
        r.Fail("AddKeysByRewardState", fmt::format("must hold 1..{} offers", kMaxOffers));
    for (int keys : AddKeysByRewardState)
        if (keys < 1 || keys > kMaxKeysHeld)
            r.Fail("AddKeysByRewardState",
                   fmt::format("an offer grants 1..{} keys, not {}", kMaxKeysHeld, keys));
    // The keys held on arrival plus those of every offer: 3 + (3 + 2 + 1) = 9 with the defaults.
    // Offers of {3, 3, 3} need 12, the most the page holds; one more key and no ChestsCount can
    // pass the check below.
    const int needed =
        kMaxKeysHeld + std::accumulate(AddKeysByRewardState.begin(), AddKeysByRewardState.end(), 0);
    ChestsCount = r.Int("ChestsCount");
    if (ChestsCount < needed || ChestsCount > kMaxChests)
        r.Fail("ChestsCount",
               fmt::format("must be {}..{}: the page has no way out while keys remain, so it "
                           "needs a chest for each of the {} keys held and granted",
                           needed, kMaxChests, needed));
    ShowElementsDelay = r.Float("ShowElementsDelay", 0.1f);
    // Written as a negated range so that NaN, which fails every comparison, is rejected too.
    if (!(ShowElementsDelay >= 0.0f && ShowElementsDelay <= kMaxDelay))
        r.Fail("ShowElementsDelay", fmt::format("must be 0..{} seconds", kMaxDelay));
    // Loading again replaces the list instead of adding to it.
    Rewards.clear();
    const std::vector<engine::JsonReader> rewards = r.List("Rewards");
    if (rewards.empty()) r.Fail("Rewards", "must hold at least one reward");
    for (const engine::JsonReader& e : rewards) Rewards.push_back(ReadXpReward(e));
    AlternativeBestReward = ReadXpReward(r.Object("AlternativeBestReward"));
}

// Only the rewards are filled in here; the chest count, delay and offers come from the member
// initialisers. These values don't pass through Load's checks, so a change must keep to the same
// limits by hand.
ChestsSettings ChestsSettings::Defaults() {
    ChestsSettings s;
    for (int xp : {40, 60, 80, 100, 150}) s.Rewards.push_back(XpReward(xp));
    s.AlternativeBestReward = XpReward(500);
    return s;
}

}  // namespace fletch
