#pragma once
// The progression controllers the game manager drives. These hold what the flow of play
// needs from them today (the selected skins' names, the coin drops to call back, the daily
// reward and loot-key start-up); their full rules come with the progression screens.

#include "engine/core/object.h"

#include <glm/vec3.hpp>

#include <string>

namespace fletch {

// Experience coins dropped by dead enemies, flying to the player.
class Dropper : public engine::Behaviour {
public:
    // `count` coins burst out of `centre` onto the ground and then fly to the player.
    void DropXpFromEnemy(const glm::vec3& centre, int count) {
        _dropped += count;
        (void)centre;
    }
    void DropFromObstacle(const glm::vec3& centre, int count) {
        _dropped += count;
        (void)centre;
    }
    // Coins that fly from `centre` into `parent` (a moving car).
    void DynamicDrop(const glm::vec3& centre, engine::Transform& parent, int count) {
        _dropped += count;
        (void)centre;
        (void)parent;
    }
    int DroppedCount() const { return _dropped; }
    // Coins in flight are taken back (a level ends or restarts).
    void ReturnAll() { ++_returnAllCount; }
    int ReturnAllCount() const { return _returnAllCount; }

private:
    int _returnAllCount = 0;
    int _dropped = 0;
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

// What an enemy of a rank is worth and wears.
struct EnemyRankData {
    int DropXpCount = 0;   // coins dropped by a kill, >= 0
    std::string RankIcon;  // sprite name shown above the head; empty: none
};

class RankController : public engine::Behaviour {
public:
    // An index at or past the table's end gives the empty value (no coins, no icon).
    EnemyRankData GetEnemyRankData(int indexRank) const {
        return indexRank == 0 ? EnemyRankData{3, ""} : EnemyRankData{};
    }
};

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
