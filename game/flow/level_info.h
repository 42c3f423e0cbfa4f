#pragma once
// An authoring summary of a level: its enemies by kind and the experience they are worth.
// Nothing reads it while playing.

#include <functional>
#include <string>

namespace fletch {

class Level;

struct LevelInfo {
    std::string DisplayString;

    // "Level name: NAME\n\nEnemies:\n", a line "-TYPE = COUNT\n" per enemy kind, then
    // "\nXp coins for level = N" (the sum of the enemies' experience coins by rank) and
    // "\nXp for level = 10 N". `xpCoinsForRank` gives a rank's coin count.
    void CalculateData(const Level& level, const std::function<int(int rank)>& xpCoinsForRank);
};

}  // namespace fletch
