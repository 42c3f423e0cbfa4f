#pragma once
// The navigation world: a navigation mesh built at run time from the level's static geometry,
// path queries on it, and a crowd of agents that walk it and avoid each other.
// Units: metres, seconds, degrees. The up axis is +y.

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

class NavGeometry;

// How walkable voxels are grouped into polygons. Watershed gives the best polygons;
// Monotone builds much faster but makes long thin polygons; Layers suits small tiles.
enum class NavPartition : std::uint8_t { Watershed, Monotone, Layers };

// How the mesh is voxelised and which agents it is carved for.
struct NavBuildSettings {
    float cellSize = 0.25f;         // horizontal voxel size [m], 0.01..10; radius / 2 to / 3
    float cellHeight = 0.1f;        // vertical voxel size [m], 0.01..10
    float agentRadius = 0.5f;       // walls are kept this far from the surface edge [m], >= 0
    float agentHeight = 2.0f;       // min free height above walkable ground [m], 0.01..100
    float agentMaxClimb = 0.4f;     // tallest step walked up [m], >= 0
    float agentMaxSlope = 45.0f;    // steepest walkable slope [degrees], 0..89
    float maxEdgeLength = 12.0f;    // longest mesh border edge [m], 0 = no limit
    float maxEdgeError = 1.3f;      // how far border edges may stray from the voxels [cells], >= 0
    float minRegionArea = 2.0f;     // smaller isolated patches are dropped [m^2], >= 0
    float mergeRegionArea = 16.0f;  // smaller regions merge into neighbours [m^2], >= 0
    float detailSampleDistance = 1.2f;  // height detail sample spacing [m], 0 = flat polygons
    float detailSampleMaxError = 0.2f;  // max height error of the detail mesh [m], >= 0
    NavPartition partition = NavPartition::Watershed;
    // Largest tile edge [cells], 16..1024, or 0 for one tile over the whole level. Tiles are
    // evened out over the level and built on several threads.
    int tileSize = 128;
    int buildThreads = 0;  // worker threads for a tiled build, 0..64; 0 = one per core (max 8)
};

// The crowd: fixed when the world is made.
struct NavWorldSettings {
    int maxAgents = 128;          // agents alive at once, 1..1024
    float maxAgentRadius = 2.0f;  // largest agent radius [m]; bigger radii are clamped
    // Half size of the box searched to put a point on the mesh (agent placement, warps,
    // destinations, path ends, NearestPoint) [m].
    glm::vec3 searchHalfExtents{2.0f, 4.0f, 2.0f};
    // A crowd where every agent stands without a target, with no speed and no path search
    // under way, and where the last update moved nothing, would come out of the next update
    // exactly as it went in: Update then skips the crowd until something changes (an agent
    // added, removed, warped, given or relieved of a destination, stopped, re-tuned). Off
    // runs the crowd every Update (the results are the same either way).
    bool skipCrowdAtRest = true;
};

enum class NavAvoidance : std::uint8_t { None, Low, Medium, Good, High };

struct NavAgentSettings {
    float radius = 0.5f;            // [m], > 0; used for avoidance, not for carving the mesh
    float height = 2.0f;            // [m], > 0
    float speed = 3.5f;             // top speed [m/s], >= 0
    float angularSpeed = 120.0f;    // facing turn rate [degrees/s], >= 0; 0 never turns
    float acceleration = 8.0f;      // [m/s^2], > 0; also the braking rate
    float stoppingDistance = 0.0f;  // arrives this far from the destination [m], >= 0
    NavAvoidance avoidance = NavAvoidance::Good;  // None still keeps agents from overlapping
    float separationWeight = 2.0f;                // push away from close neighbours, >= 0; 0 = off
};

// Names an agent in one NavWorld. A default id is never valid; removed agents' ids stay
// invalid for good (slots are reused with a new generation).
struct NavAgentId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    friend bool operator==(const NavAgentId&, const NavAgentId&) = default;
};

enum class NavPathStatus : std::uint8_t {
    Invalid,   // start or end is not near the mesh, or there is no mesh
    Partial,   // end cannot be reached: the path stops at the closest reachable point
    Complete,  // the path reaches the end (snapped onto the mesh)
};

struct NavRaycastHit {
    glm::vec3 position{0.0f};  // where the mesh edge stops the ray, on the surface
    glm::vec3 normal{0.0f};    // horizontal normal of that edge, towards the ray's start
    float distance = 0.0f;     // horizontal distance from the start [m]
};

struct NavBuildStats {
    int tiles = 0;
    int polygons = 0;
    float milliseconds = 0.0f;  // wall time of the last Build
    // The mesh is a copy of an earlier build from the same geometry and settings (a level
    // started again), made without voxelising anything.
    bool reused = false;
    // The mesh was read from a baked file (see nav_bake.h), made without voxelising anything.
    bool baked = false;
};

// One world per level. Not thread-safe: build, query and update from one thread. A
// moved-from world may only be destroyed or assigned to.
class NavWorld {
public:
    explicit NavWorld(const NavWorldSettings& settings = {});
    ~NavWorld();
    NavWorld(NavWorld&&) noexcept;
    NavWorld& operator=(NavWorld&&) noexcept;
    NavWorld(const NavWorld&) = delete;
    NavWorld& operator=(const NavWorld&) = delete;

    // Builds the mesh, replacing any previous one; that Clear()s first, so every agent is
    // gone afterwards. Bad settings or geometry log an error naming the field and return
    // false, leaving the world empty.
    bool Build(const NavGeometry& geometry, const NavBuildSettings& settings);

    // Frees the mesh and removes every agent: all NavAgentIds become invalid (calls on them
    // do nothing and return false, zero or an empty result). A later Build starts afresh.
    void Clear();
    bool HasMesh() const;
    const NavBuildStats& LastBuildStats() const;

    // --- Queries (all return "not found" without a mesh) ---

    // Closest point on the mesh within the search box around `point`.
    std::optional<glm::vec3> NearestPoint(const glm::vec3& point) const;
    std::optional<glm::vec3> NearestPoint(const glm::vec3& point,
                                          const glm::vec3& searchHalfExtents) const;

    // Shortest path: `corners` gets the start, each turn and the end, all on the mesh.
    // Both ends are snapped onto the mesh first. `corners` is empty on Invalid.
    NavPathStatus FindPath(const glm::vec3& start, const glm::vec3& end,
                           std::vector<glm::vec3>& corners) const;

    // Walks a straight line over the mesh surface from `start` towards `end`. Returns true
    // when a mesh edge (a wall, a drop) stops it first, filling `hit`. A start off the mesh
    // counts as blocked at the start.
    bool Raycast(const glm::vec3& start, const glm::vec3& end, NavRaycastHit* hit = nullptr) const;

    // The detail mesh as a triangle list (three points each), for debug drawing and tools.
    void CollectTriangles(std::vector<glm::vec3>& out) const;

    // --- Agents ---

    // Places an agent at the mesh point nearest `position`, facing +z. Returns an invalid id
    // (and logs why) without a mesh, when the point is off the mesh or the crowd is full.
    NavAgentId AddAgent(const glm::vec3& position, const NavAgentSettings& settings = {});
    bool RemoveAgent(NavAgentId id);
    bool IsValid(NavAgentId id) const;
    int AgentCount() const;

    const NavAgentSettings* Settings(NavAgentId id) const;
    // Applies at once, keeping the agent's path; out-of-range values are clamped.
    bool SetSettings(NavAgentId id, const NavAgentSettings& settings);

    // Snaps `target` onto the mesh (search box) and asks for a path there. Returns false,
    // leaving the current destination as it was, when the target is not near the mesh or
    // cannot be reached from where the agent stands. The path itself is made on the next
    // Update (PathPending until then).
    bool SetDestination(NavAgentId id, const glm::vec3& target);
    // Drops the destination; the agent brakes to a halt.
    bool ResetPath(NavAgentId id);
    bool HasDestination(NavAgentId id) const;
    // The snapped destination; the agent's position without one.
    glm::vec3 Destination(NavAgentId id) const;
    bool PathPending(NavAgentId id) const;
    // Came within max(stoppingDistance, 5 cm) of the destination and stopped steering.
    bool HasArrived(NavAgentId id) const;
    // Distance along the path to the destination [m]; 0 without a destination; the
    // straight-line distance while the path is pending.
    float RemainingDistance(NavAgentId id) const;

    // A stopped agent brakes and holds still but keeps its destination; clearing the flag
    // walks on.
    bool SetStopped(NavAgentId id, bool stopped);
    bool IsStopped(NavAgentId id) const;

    // Teleports onto the mesh point nearest `position`, dropping the destination and the
    // velocity (the facing is kept). False, and nothing changes, when off the mesh.
    bool Warp(NavAgentId id, const glm::vec3& position);

    glm::vec3 Position(NavAgentId id) const;
    glm::vec3 Velocity(NavAgentId id) const;
    // Unit horizontal vector the agent looks along; turns towards the velocity at the
    // agent's angular speed.
    glm::vec3 Facing(NavAgentId id) const;
    bool SetFacing(NavAgentId id, const glm::vec3& direction);

    // Advances every agent by dt seconds (dt <= 0 does nothing).
    void Update(float dt);
    // Updates so far that ran the crowd and that found it at rest and skipped it.
    std::uint64_t CrowdUpdates() const;
    std::uint64_t CrowdUpdatesSkipped() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace engine
