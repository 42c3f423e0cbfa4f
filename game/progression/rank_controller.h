#pragma once
// Enemy ranks (what a kill is worth, the badge above the head) and the player's rank, which
// follows lifetime experience through a threshold table. Both tables come from the settings
// asset data/Core/RankSettings.json (class "RankSettings").

#include "core/settings/settings.h"
#include "engine/core/object.h"

#include <string>
#include <vector>

namespace fletch {

// What an enemy of a rank is worth and wears.
struct EnemyRankData {
    int DropXpCount = 0;   // coins dropped by a kill, >= 0
    std::string RankIcon;  // sprite name shown above the head; empty: none

    bool operator==(const EnemyRankData&) const = default;
};

// A player rank: reached once lifetime experience is at least ReachAfter.
struct RankData {
    int ReachAfter = 0;    // lifetime XP, >= 0; ascending through the table, first entry 0
    std::string RankIcon;  // sprite name of the rank badge

    // Value equality finds an entry's index in the table.
    bool operator==(const RankData&) const = default;
};

class RankSettings : public SettingsAsset {
public:
    static constexpr const char* ClassName = "RankSettings";

    // By enemy rank index (an enemy's RankIndex); at least one entry.
    std::vector<EnemyRankData> EnemyRankDatas;
    // By player rank; at least one entry, the first at 0, ReachAfter strictly ascending.
    std::vector<RankData> RankDatas;

    void Load(const engine::JsonReader& reader);
};

class RankController : public engine::Behaviour {
public:
    // Replaces the tables (tests, tools); Awake takes them from data/Core when none were set.
    void SetTables(std::vector<EnemyRankData> enemyRanks, std::vector<RankData> ranks);
    const std::vector<EnemyRankData>& EnemyRankDatas() const { return _enemyRankDatas; }
    const std::vector<RankData>& RankDatas() const { return _rankDatas; }

    // An index outside the table gives the empty value (no coins, no icon).
    EnemyRankData GetEnemyRankData(int indexRank) const;
    RankData GetRankData(int indexRank) const;

    // The highest rank whose ReachAfter the lifetime XP has reached (the last one when none
    // has: a table that does not start at 0); -1 only for an empty table.
    int GetCurrentRankDataIndex() const;
    RankData GetCurrentRankData() const;
    // The rank after the current one; at the top rank, the top rank itself.
    RankData GetNextRankData() const;

    // The only writer of lifetime XP ("XP"). A rank-up reports the rank reached (one report
    // however many thresholds were crossed) with the stored level index.
    void AddXP(int value);

protected:
    void Awake() override;

private:
    std::vector<EnemyRankData> _enemyRankDatas;
    std::vector<RankData> _rankDatas;
    bool _hasTables = false;
};

}  // namespace fletch
