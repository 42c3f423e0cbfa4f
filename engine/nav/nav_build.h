#pragma once
// Private to engine/nav: turns triangle soup into Detour navigation mesh data with Recast.

#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_geometry.h"
#include "engine/nav/nav_world.h"

#include <DetourNavMesh.h>

#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// Returns a new mesh (free it with dtFreeNavMesh), or nullptr after logging why.
dtNavMesh* BuildNavMesh(const NavGeometry& geometry, const NavBuildSettings& settings,
                        NavBuildStats& stats);

// Walkable polygons carry this flag; query filters include only it.
constexpr unsigned short kNavPolyWalk = 1;

// A built mesh with what it was built from: kept in memory for a level started again, and
// the content of a baked file.
struct NavMeshRecord {
    std::vector<float> vertices;
    std::vector<int> indices;
    std::vector<NavArea> areas;
    NavBuildSettings settings;
    dtNavMeshParams params{};
    std::vector<std::vector<unsigned char>> tiles;  // Detour tile data, as built
    int polygons = 0;
};

// Equal in everything that changes the mesh (buildThreads only changes who builds it).
bool SameNavSettings(const NavBuildSettings& a, const NavBuildSettings& b);

enum class NavBakeRead : std::uint8_t { Missing, Loaded, Damaged, Mismatched };

// Writes `record` to `file` (through a temporary beside it, so a reader never sees half a
// file); false with `why` on failure.
bool WriteNavBakeFile(const std::filesystem::path& file, const NavMeshRecord& record,
                      std::string& why);
// Reads `file` into `record` when it was made from exactly `geometry` and `settings`;
// `why` says what is wrong with a Damaged or Mismatched file.
NavBakeRead ReadNavBakeFile(const std::filesystem::path& file, const NavGeometry& geometry,
                            const NavBuildSettings& settings, NavMeshRecord& record,
                            std::string& why);

// The bake folder and mode (nav_bake.h), read together.
NavBakeMode CurrentNavBake(std::filesystem::path& folder);

}  // namespace engine
