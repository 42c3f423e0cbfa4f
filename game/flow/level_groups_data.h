#pragma once
// A chapter of the level-progression strip: its levels and how full the strip is at each
// position.

#include <string>
#include <string_view>
#include <vector>

namespace fletch {

struct LevelGroupsData {
    struct LevelEntry {
        std::string Name;  // the level's template name (its file name without .json)
        std::string Guid;  // the level's GUID; filled from the level catalogue
    };
    std::vector<LevelEntry> Levels;
    // Fill of the strip (0..1) at each position; one entry more than Levels, since after a
    // win the strip shows the entry after the level's own.
    std::vector<float> FillsByIndex;

    int LevelsCount() const { return static_cast<int>(Levels.size()); }
    // Position of the first level with this GUID, or -1. Levels are matched by GUID, never
    // by object, because the played level is a copy of its template.
    int IndexOfLevel(std::string_view guid) const {
        for (size_t i = 0; i < Levels.size(); ++i)
            if (Levels[i].Guid == guid) return static_cast<int>(i);
        return -1;
    }
};

}  // namespace fletch
