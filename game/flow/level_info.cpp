/*
 * Builds the text summary of a level by counting its enemies per type and totalling the coins
 * their ranks give.
 */
#include "game/flow/level_info.h"

#include "game/enemies/enemy.h"
#include "game/flow/level.h"

#include <fmt/format.h>

namespace fletch {

void LevelInfo::CalculateData(const Level& level,
                              const std::function<int(int rank)>& xpCoinsForRank) {
    std::string text = "Level name: " + level.GetSceneObject().Name() + "\n\nEnemies:\n";
    // A type with no enemies still gets its line, ending in "= 0".
    for (const EnemyType type : EnumExtensions::Values<EnemyType>()) {
        int count = 0;
        for (const Enemy* enemy : level.EnemiesOnLevel())
            if (enemy->GetEnemyType() == type) ++count;
        text += fmt::format("-{} = {}\n", EnumExtensions::Name(type), count);
    }
    int coins = 0;
    // An empty callback makes the total 0; coins of 5 and 7 give 12, hence 120 xp.
    for (const Enemy* enemy : level.EnemiesOnLevel())
        coins += xpCoinsForRank ? xpCoinsForRank(enemy->RankIndex()) : 0;
    text += fmt::format("\nXp coins for level = {}", coins);
    text += fmt::format("\nXp for level = {}", coins * 10);
    DisplayString = std::move(text);
}

}  // namespace fletch
