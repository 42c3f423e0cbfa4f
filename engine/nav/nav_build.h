#pragma once
// Private to engine/nav: turns triangle soup into Detour navigation mesh data with Recast.

class dtNavMesh;

namespace engine {

class NavGeometry;
struct NavBuildSettings;
struct NavBuildStats;

// Returns a new mesh (free it with dtFreeNavMesh), or nullptr after logging why.
dtNavMesh* BuildNavMesh(const NavGeometry& geometry, const NavBuildSettings& settings,
                        NavBuildStats& stats);

// Walkable polygons carry this flag; query filters include only it.
constexpr unsigned short kNavPolyWalk = 1;

}  // namespace engine
