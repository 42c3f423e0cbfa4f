/*
 * Loads and checks the rank tables, then answers rank queries from the lifetime XP held in
 * PrefsContainer. Awake copies the tables from the settings unless SetTables came first. The
 * current rank is not stored anywhere here: each query works it out from the XP, so AddXP can
 * notice a rank-up by comparing the index before and after its write.
 */
#include "game/progression/rank_controller.h"

#include "core/prefs/prefs_container.h"
#include "engine/assets/json_reader.h"
#include "engine/core/log.h"
#include "services/analytics/analytics_manager.h"

#include <fmt/format.h>

namespace fletch {

void RankSettings::Load(const engine::JsonReader& r) {
    // Emptied first, so that loading again replaces the entries instead of adding to them.
    EnemyRankDatas.clear();
    for (const engine::JsonReader& e : r.List("EnemyRankDatas")) {
        EnemyRankData d;
        d.DropXpCount = e.Int("DropXpCount");
        if (d.DropXpCount < 0) e.Fail("DropXpCount", "must be 0 or more coins");
        d.RankIcon = e.String("RankIcon", "");
        EnemyRankDatas.push_back(std::move(d));
    }
    if (EnemyRankDatas.empty()) {
        r.Fail("EnemyRankDatas", "must hold at least one enemy rank (rank index 0)");
    }
    RankDatas.clear();
    for (const engine::JsonReader& e : r.List("RankDatas")) {
        RankData d;
        d.ReachAfter = e.Int("ReachAfter");
        d.RankIcon = e.String("RankIcon");
        // GetCurrentRankDataIndex relies on thresholds that rise from 0. The values 0, 100, 250
        // pass; 0, 100, 100 fails at the third entry, because equal counts as not rising.
        if (RankDatas.empty() && d.ReachAfter != 0) {
            e.Fail("ReachAfter", "the first rank must be reached at 0 XP");
        }
        if (!RankDatas.empty() && d.ReachAfter <= RankDatas.back().ReachAfter) {
            e.Fail("ReachAfter", fmt::format("must be more than the rank before it ({} XP)",
                                             RankDatas.back().ReachAfter));
        }
        RankDatas.push_back(std::move(d));
    }
    if (RankDatas.empty()) r.Fail("RankDatas", "must hold at least one rank");
}

void RankController::SetTables(std::vector<EnemyRankData> enemyRanks, std::vector<RankData> ranks) {
    _enemyRankDatas = std::move(enemyRanks);
    _rankDatas = std::move(ranks);
    _hasTables = true;
}

void RankController::Awake() {
    // The flag is tested and not the size, so tables set by hand win even when they are empty.
    if (_hasTables) return;
    const RankSettings* settings = Settings::GetSettingsObject<RankSettings>();
    if (!settings) {
        // Enemies then drop nothing and the player stays without a rank; the game still runs.
        engine::Log::Error(
            "RankController: no RankSettings in data/Core; the rank tables are empty");
        return;
    }
    SetTables(settings->EnemyRankDatas, settings->RankDatas);
}

EnemyRankData RankController::GetEnemyRankData(int indexRank) const {
    if (indexRank < 0 || indexRank >= static_cast<int>(_enemyRankDatas.size())) return {};
    return _enemyRankDatas[static_cast<size_t>(indexRank)];
}

RankData RankController::GetRankData(int indexRank) const {
    if (indexRank < 0 || indexRank >= static_cast<int>(_rankDatas.size())) return {};
    return _rankDatas[static_cast<size_t>(indexRank)];
}

int RankController::GetCurrentRankDataIndex() const {
    const int xp = PrefsContainer::XP;
    // Going down from the top makes the first hit the highest rank reached: with thresholds 0, 100
    // and 250, 180 XP passes over 250 and returns 1.
    for (int i = static_cast<int>(_rankDatas.size()) - 1; i >= 0; --i) {
        if (_rankDatas[static_cast<size_t>(i)].ReachAfter <= xp) return i;
    }
    return static_cast<int>(_rankDatas.size()) - 1;
}

RankData RankController::GetCurrentRankData() const {
    return GetRankData(GetCurrentRankDataIndex());
}

RankData RankController::GetNextRankData() const {
    const RankData current = GetCurrentRankData();
    // The position is found by value, which is unambiguous while the thresholds differ. With an
    // empty table the loop does not run and the empty value goes back.
    for (size_t i = 0; i < _rankDatas.size(); ++i) {
        if (_rankDatas[i] == current) {
            return i + 1 < _rankDatas.size() ? _rankDatas[i + 1] : current;
        }
    }
    return current;
}

void RankController::AddXP(int value) {
    // Taken before the write, since the index follows the stored XP. With thresholds 0, 100 and
    // 250, going from 90 to 290 XP moves it from 0 to 2 and sends one report, for rank 2.
    const int before = GetCurrentRankDataIndex();
    PrefsContainer::XP.Add(value);
    const int after = GetCurrentRankDataIndex();
    if (after > before) {
        // Whatever gave the experience, a rank is always reached as a milestone.
        if (AnalyticsManager* analytics = AnalyticsManager::Instance()) {
            analytics->AnalyticsSendRankUpdate(after, PrefsContainer::Level,
                                               ChangeCondition::milestone);
        }
    }
}

}  // namespace fletch
