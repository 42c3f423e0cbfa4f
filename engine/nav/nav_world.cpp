/*
 * Runs a Detour navigation mesh for the game: point, path and ray queries, plus a crowd of agents
 * that walk on it. Build must succeed before queries find anything or AddAgent works; positions
 * coming in are first snapped to the mesh by Impl::Snap. Agents are reached through ids of slot
 * index and generation, and a slot holds what the crowd does not know, such as destination,
 * arrival and facing. Setters record their wish in the slot or the crowd, and Update turns it into
 * motion: it sets speed limits, runs the crowd, then judges arrival and turns facings. Calls that
 * change the crowd mark it as touched, since Update may otherwise skip a crowd that stands still.
 */
#include "engine/nav/nav_world.h"

#include "engine/core/log.h"
#include "engine/nav/nav_build.h"
#include "engine/nav/nav_geometry.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec2.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {
namespace {

// Limits the nodes one search may open. A search that runs out ends at the best polygon it
// reached, which callers see as a path not ending at the goal.
constexpr int kQueryNodes = 4096;
// A longer corridor is cut at its far end, so FindPath reports it as Partial and SetDestination
// refuses it.
constexpr int kMaxPathPolys = 2048;
constexpr int kMaxStraightPoints = 512;
// Closer than this to the destination counts as there, whatever the stopping distance.
constexpr float kArriveTolerance = 0.05f;
// Braking never goes below this speed [m/s], so the last centimetres take no time.
constexpr float kCreepSpeed = 0.25f;
// Slower than this [m/s] the facing holds: tiny avoidance nudges must not spin agents.
constexpr float kFacingMinSpeed = 0.1f;

glm::vec3 ToVec(const float* p) {
    return {p[0], p[1], p[2]};
}

// What the world keeps for an agent beside the crowd's own record. The slot index is part of the
// public id, while `crowd` is the index in dtCrowd; the two are independent, and Warp can change
// the second.
struct AgentSlot {
    // Goes up when the slot is released, which makes old ids fail. Release skips 0, so an id with
    // generation 0 fits no slot.
    std::uint32_t generation = 1;
    bool alive = false;
    int crowd = -1;
    NavAgentSettings settings;
    glm::vec3 facing{0.0f, 0.0f, 1.0f};
    glm::vec3 destination{0.0f};
    bool hasDestination = false;
    bool arrived = false;
    bool stopped = false;
    // The limit last sent to the crowd, so that Update sends parameters only when the limit
    // changes.
    float appliedSpeed = -1.0f;
    // The tick at which `remaining` was computed. All ones stands for no value yet.
    std::uint64_t remainingTick = ~std::uint64_t{0};
    float remaining = 0.0f;
};

// These are the states between asking for a target and having a corridor to it; the corners are
// not yet those of the new way.
bool Pending(const dtCrowdAgent& ag) {
    return ag.targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
           ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

// Whether an agent came out of a crowd update as it went in and will again: standing (or
// off the mesh), with no target to steer for, no speed before or after, not moved, on the
// same polygon, in the same target state.
bool AtRest(const dtCrowdAgent& ag, const float* npos, const float* vel, dtPolyRef firstPoly,
            unsigned char targetState) {
    if (!ag.active) return true;
    if (ag.targetState != targetState) return false;
    if (ag.state == DT_CROWDAGENT_STATE_INVALID) return true;
    if (ag.state != DT_CROWDAGENT_STATE_WALKING) return false;
    // Update answers an arrival with a request for zero velocity, so an arrived agent has a
    // velocity target of exactly zero. It counts as having no target; otherwise a crowd of arrived
    // agents would not come to rest.
    const bool noTarget =
        ag.targetState == DT_CROWDAGENT_TARGET_NONE ||
        (ag.targetState == DT_CROWDAGENT_TARGET_VELOCITY && ag.targetPos[0] == 0.0f &&
         ag.targetPos[1] == 0.0f && ag.targetPos[2] == 0.0f);
    if (!noTarget || ag.targetPathqRef != DT_PATHQ_INVALID) return false;
    // The comparisons are exact on purpose. A tiny remaining speed or shift would carry on in the
    // next update, so skipping that update would change the result.
    for (int k = 0; k < 3; ++k) {
        if (ag.vel[k] != 0.0f || ag.nvel[k] != 0.0f || ag.dvel[k] != 0.0f) return false;
        if (ag.npos[k] != npos[k] || vel[k] != 0.0f) return false;
    }
    return ag.corridor.getFirstPoly() == firstPoly && ag.corridor.getPathCount() == 1;
}

// Distance along the agent's next corners; `endKnown` when the last one is the destination.
float CornerDistance(const dtCrowdAgent& ag, bool& endKnown) {
    // Adds up the legs from the agent through its corners: 3 m to the first and 4 m on to the
    // second give 7. The crowd looks only a few corners ahead, so on a long way the sum is just
    // the near part and `endKnown` is false. Without corners the result is 0, also with `endKnown`
    // false.
    float d = 0.0f;
    const float* prev = ag.npos;
    for (int i = 0; i < ag.ncorners; ++i) {
        d += dtVdist(prev, &ag.cornerVerts[i * 3]);
        prev = &ag.cornerVerts[i * 3];
    }
    endKnown = ag.ncorners > 0 && (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END);
    return d;
}

// A stopping distance of 0 still gives 0.05 m, as an agent hardly ever lands exactly on its
// destination.
float ArriveDistance(const AgentSlot& slot) {
    return std::max(slot.settings.stoppingDistance, kArriveTolerance);
}

// Returns the value if it is in range, else the nearest limit with a warning. NaN and both
// infinities give the lower limit, so an infinite speed becomes 0 and not 1000.
float ClampField(const char* name, float value, float lo, float hi) {
    if (std::isfinite(value) && value >= lo && value <= hi) return value;
    const float fixed = std::isfinite(value) ? std::clamp(value, lo, hi) : lo;
    Log::Warning("nav agent: settings.{} = {} is outside {}..{}, using {}", name, value, lo, hi,
                 fixed);
    return fixed;
}

NavAgentSettings Sanitize(NavAgentSettings s, float maxRadius) {
    // The crowd is initialised for agents up to `maxRadius`, so a larger one must not reach it.
    s.radius = ClampField("radius", s.radius, 0.01f, maxRadius);
    s.height = ClampField("height", s.height, 0.01f, 100.0f);
    s.speed = ClampField("speed", s.speed, 0.0f, 1000.0f);
    s.angularSpeed = ClampField("angularSpeed", s.angularSpeed, 0.0f, 1e5f);
    s.acceleration = ClampField("acceleration", s.acceleration, 0.01f, 1e5f);
    s.stoppingDistance = ClampField("stoppingDistance", s.stoppingDistance, 0.0f, 1e4f);
    s.separationWeight = ClampField("separationWeight", s.separationWeight, 0.0f, 100.0f);
    if (s.avoidance > NavAvoidance::High) s.avoidance = NavAvoidance::Good;
    return s;
}

// The speed comes in separately because a stopped or braking agent has a lower limit than its
// settings say, and those settings must survive for when it moves on.
dtCrowdAgentParams MakeParams(const NavAgentSettings& s, float maxSpeed) {
    dtCrowdAgentParams p{};
    p.radius = s.radius;
    p.height = s.height;
    p.maxAcceleration = s.acceleration;
    p.maxSpeed = maxSpeed;
    // Both ranges scale with the agent: a radius of 0.5 m looks for neighbours and walls within 6
    // m and shortens its path over up to 15 m.
    p.collisionQueryRange = s.radius * 12.0f;
    p.pathOptimizationRange = s.radius * 30.0f;
    p.separationWeight = s.separationWeight;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    if (s.avoidance != NavAvoidance::None) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    if (s.separationWeight > 0.0f) p.updateFlags |= DT_CROWD_SEPARATION;
    // The setting less one picks an entry filled by SetAvoidanceQualities. None gets 0 as a
    // filler, since its avoidance flag stays off.
    p.obstacleAvoidanceType =
        s.avoidance == NavAvoidance::None ? 0 : static_cast<unsigned char>(s.avoidance) - 1;
    p.queryFilterType = 0;
    return p;
}

// Four sampling qualities, cheapest first, for NavAvoidance::Low..High.
void SetAvoidanceQualities(dtCrowd& crowd) {
    struct Quality {
        unsigned char divs, rings, depth;
    };
    constexpr Quality kQualities[4] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int i = 0; i < 4; ++i) {
        // Starts from entry 0 for the fields not set here. The first round overwrites entry 0 too,
        // but only in the four fields that each round sets again, so later rounds still copy the
        // untouched defaults.
        dtObstacleAvoidanceParams params = *crowd.getObstacleAvoidanceParams(0);
        params.velBias = 0.5f;
        params.adaptiveDivs = kQualities[i].divs;
        params.adaptiveRings = kQualities[i].rings;
        params.adaptiveDepth = kQualities[i].depth;
        crowd.setObstacleAvoidanceParams(i, &params);
    }
}

}  // namespace

// Owns the Detour objects and the agent slots. Mesh, query and crowd are either all set after a
// successful Build or all null.
struct NavWorld::Impl {
    NavWorldSettings settings;
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    dtQueryFilter filter;
    NavBuildStats stats;
    std::vector<AgentSlot> agents;
    std::vector<std::uint32_t> freeSlots;
    int alive = 0;
    std::uint64_t tick = 0;
    // Scratch space for path and ray queries, also from const methods: a result lasts until the
    // next query, and calls on one world must not overlap between threads.
    std::vector<dtPolyRef> polys = std::vector<dtPolyRef>(kMaxPathPolys);
    std::vector<float> points = std::vector<float>(kMaxStraightPoints * 3);
    // The crowd at rest (see NavWorldSettings::skipCrowdAtRest): `atRest` says the last
    // crowd update left every agent as it found it, standing; `touched` that something
    // changed the crowd since. `searches` are the path-queue requests seen in the agents,
    // kept until the queue lets go of them (a search dropped half-way still runs there).
    bool atRest = false;
    // Starts true so that the first Update with a mesh runs the crowd.
    bool touched = true;
    std::vector<dtPathQueueRef> searches;
    // An agent's state just before a crowd update, for AtRest to compare with the state after it.
    // `before` has one entry per slot, and those of dead slots are left stale.
    struct Before {
        float npos[3];
        float vel[3];
        dtPolyRef firstPoly;
        unsigned char targetState;
    };
    std::vector<Before> before;
    std::uint64_t crowdUpdates = 0;
    std::uint64_t crowdSkipped = 0;

    ~Impl() { Free(); }

    // The crowd and the query point into the mesh, so they go first. The pointers are nulled
    // because Clear and the destructor can both come here, and Detour's free functions accept
    // null.
    void Free() {
        dtFreeCrowd(crowd);
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
        crowd = nullptr;
        query = nullptr;
        mesh = nullptr;
        atRest = false;
        touched = true;
        searches.clear();
    }

    // An id is good only while its slot is alive in the same generation. If slot 2 is released and
    // reused, an id of generation 1 no longer matches generation 2.
    AgentSlot* Find(NavAgentId id) {
        if (id.index >= agents.size()) return nullptr;
        AgentSlot& slot = agents[id.index];
        return slot.alive && slot.generation == id.generation ? &slot : nullptr;
    }
    // The same for a call that changes the agent: the crowd must run again.
    AgentSlot* Touch(NavAgentId id) {
        AgentSlot* slot = Find(id);
        if (slot) {
            touched = true;
            // Must happen before the caller changes the agent, since a new target or removal makes
            // the agent forget its search while the queue still holds it.
            Remember(Agent(*slot));
        }
        return slot;
    }
    // Keeps the agent's path search, if any, in mind until the queue frees it.
    void Remember(const dtCrowdAgent& ag) {
        if (ag.targetPathqRef == DT_PATHQ_INVALID) return;
        if (std::find(searches.begin(), searches.end(), ag.targetPathqRef) == searches.end())
            searches.push_back(ag.targetPathqRef);
    }
    // Whether the path queue still holds any search seen.
    bool Searching() {
        // The queue answers with a failure for a request it no longer holds, which is the sign to
        // forget it. Its searches advance inside the crowd update, so skipping updates while one
        // is left would freeze it there.
        const dtPathQueue* queue = crowd->getPathQueue();
        std::erase_if(searches, [queue](dtPathQueueRef ref) {
            return dtStatusFailed(queue->getRequestStatus(ref));
        });
        return !searches.empty();
    }

    const dtCrowdAgent& Agent(const AgentSlot& slot) { return *crowd->getAgent(slot.crowd); }

    // Frees only the slot. The caller has to remove the crowd agent itself, or free the whole
    // crowd as Clear does.
    void Release(std::uint32_t index) {
        AgentSlot& slot = agents[index];
        slot.alive = false;
        // At the largest 32-bit value the sum wraps to 0, which is skipped in favour of 1.
        slot.generation = slot.generation + 1 == 0 ? 1 : slot.generation + 1;
        freeSlots.push_back(index);
        --alive;
    }

    bool Snap(const glm::vec3& point, const glm::vec3& extents, dtPolyRef& ref, float* out) const {
        ref = 0;
        if (!query) return false;
        const dtStatus status = query->findNearestPoly(&point.x, &extents.x, &filter, &ref, out);
        // Detour reports success even when the box holds no polygon, so `ref` has to be tested as
        // well. `out` is not filled in that case and must not be read.
        if (dtStatusFailed(status) || ref == 0) return false;
        // Detour clamps the box into each tile's bounds, so a point far above or below a
        // tile still finds it: keep only what lies inside the box.
        constexpr float kSlack = 0.01f;
        // With a y extent of 2, a polygon 10 m below the point is refused, as 10 exceeds 2.01. The
        // slack keeps rounding from rejecting points right on the box's edge.
        for (int k = 0; k < 3; ++k) {
            if (std::abs(out[k] - point[k]) > extents[k] + kSlack) {
                ref = 0;
                return false;
            }
        }
        return true;
    }

    // Polygons from `startRef` towards `endRef`; false when there are none.
    bool PolyPath(dtPolyRef startRef, dtPolyRef endRef, const float* start, const float* end,
                  int& count) {
        // A goal that cannot be reached still gives success, with a path to the polygon found
        // nearest to it. Callers that need the goal compare the last entry of `polys` with
        // `endRef`.
        count = 0;
        const dtStatus status = query->findPath(startRef, endRef, start, end, &filter, polys.data(),
                                                &count, kMaxPathPolys);
        return dtStatusSucceed(status) && count > 0;
    }

    float PathLength(const float* start, const float* end, const dtPolyRef* path, int count) {
        // Pulls the corridor straight and adds up its legs. Fewer than two points, as after a
        // failed call, give a length of 0.
        int n = 0;
        query->findStraightPath(start, end, path, count, points.data(), nullptr, nullptr, &n,
                                kMaxStraightPoints);
        float d = 0.0f;
        for (int i = 1; i < n; ++i) d += dtVdist(&points[(i - 1) * 3], &points[i * 3]);
        return d;
    }
};

NavWorld::NavWorld(const NavWorldSettings& settings) : _impl(std::make_unique<Impl>()) {
    // Bad settings are corrected rather than refused, so construction gives a usable world. Until
    // Build there is no mesh, and Snap fails for any point.
    NavWorldSettings s = settings;
    if (s.maxAgents < 1 || s.maxAgents > 1024) {
        Log::Warning("nav world: settings.maxAgents = {} is outside 1..1024, using 128",
                     s.maxAgents);
        s.maxAgents = 128;
    }
    s.maxAgentRadius = ClampField("maxAgentRadius", s.maxAgentRadius, 0.05f, 50.0f);
    s.searchHalfExtents.x = ClampField("searchHalfExtents.x", s.searchHalfExtents.x, 0.01f, 1e4f);
    s.searchHalfExtents.y = ClampField("searchHalfExtents.y", s.searchHalfExtents.y, 0.01f, 1e4f);
    s.searchHalfExtents.z = ClampField("searchHalfExtents.z", s.searchHalfExtents.z, 0.01f, 1e4f);
    _impl->settings = s;
    _impl->filter.setIncludeFlags(kNavPolyWalk);
    _impl->filter.setExcludeFlags(0);
}

NavWorld::~NavWorld() = default;
NavWorld::NavWorld(NavWorld&&) noexcept = default;
NavWorld& NavWorld::operator=(NavWorld&&) noexcept = default;

bool NavWorld::Build(const NavGeometry& geometry, const NavBuildSettings& settings) {
    // Clearing first means that a failed build leaves no mesh at all, not the former one, and that
    // ids from before the call are dead in either case.
    Clear();
    Impl& w = *_impl;
    w.mesh = BuildNavMesh(geometry, settings, w.stats);
    if (!w.mesh) return false;
    w.query = dtAllocNavMeshQuery();
    w.crowd = dtAllocCrowd();
    if (!w.query || !dtStatusSucceed(w.query->init(w.mesh, kQueryNodes)) || !w.crowd ||
        !w.crowd->init(w.settings.maxAgents, w.settings.maxAgentRadius, w.mesh)) {
        Log::Error("nav world: could not set up queries and the crowd on the new mesh");
        Clear();
        return false;
    }
    // Agents use filter type 0 (see MakeParams). It is given the world's own filter because
    // SetDestination tests a way with that one and the crowd then plans with its copy; if they
    // differed, an accepted destination could have no path.
    SetAvoidanceQualities(*w.crowd);
    *w.crowd->getEditableFilter(0) = w.filter;
    w.searches.reserve(32);  // no allocation in play for the searches kept in mind
    return true;
}

void NavWorld::Clear() {
    Impl& w = *_impl;
    // Slots are released, not erased: their generations live on, so ids from before Clear stay
    // invalid when the slots are used again.
    for (std::uint32_t i = 0; i < w.agents.size(); ++i) {
        if (w.agents[i].alive) w.Release(i);
    }
    w.Free();
    w.stats = {};
}

bool NavWorld::HasMesh() const {
    return _impl->mesh != nullptr;
}
const NavBuildStats& NavWorld::LastBuildStats() const {
    return _impl->stats;
}

std::optional<glm::vec3> NavWorld::NearestPoint(const glm::vec3& point) const {
    return NearestPoint(point, _impl->settings.searchHalfExtents);
}

std::optional<glm::vec3> NavWorld::NearestPoint(const glm::vec3& point,
                                                const glm::vec3& searchHalfExtents) const {
    dtPolyRef ref = 0;
    glm::vec3 out;
    if (!_impl->Snap(point, searchHalfExtents, ref, &out.x)) return std::nullopt;
    return out;
}

NavPathStatus NavWorld::FindPath(const glm::vec3& start, const glm::vec3& end,
                                 std::vector<glm::vec3>& corners) const {
    Impl& w = *_impl;
    corners.clear();
    dtPolyRef startRef = 0, endRef = 0;
    glm::vec3 s, e;
    // Both ends move onto the mesh, so the corners start and end at the snapped points and not at
    // the given ones.
    if (!w.Snap(start, w.settings.searchHalfExtents, startRef, &s.x) ||
        !w.Snap(end, w.settings.searchHalfExtents, endRef, &e.x)) {
        return NavPathStatus::Invalid;
    }
    int count = 0;
    if (!w.PolyPath(startRef, endRef, &s.x, &e.x, count)) return NavPathStatus::Invalid;
    NavPathStatus status = NavPathStatus::Complete;
    if (w.polys[count - 1] != endRef) {
        status = NavPathStatus::Partial;
        // The goal was not reached, so `e` is replaced by the point nearest to it on the last
        // polygon. The corners then end on the mesh, as close as the corridor gets.
        w.query->closestPointOnPoly(w.polys[count - 1], &e.x, &e.x, nullptr);
    }
    int n = 0;
    w.query->findStraightPath(&s.x, &e.x, w.polys.data(), count, w.points.data(), nullptr, nullptr,
                              &n, kMaxStraightPoints);
    if (n == 0) return NavPathStatus::Invalid;
    corners.reserve(n);
    for (int i = 0; i < n; ++i) corners.push_back(ToVec(&w.points[i * 3]));
    return status;
}

bool NavWorld::Raycast(const glm::vec3& start, const glm::vec3& end, NavRaycastHit* hit) const {
    Impl& w = *_impl;
    dtPolyRef startRef = 0;
    glm::vec3 s;
    // A start off the mesh counts as blocked at once: a hit at `start` with distance 0 and no
    // normal.
    if (!w.Snap(start, w.settings.searchHalfExtents, startRef, &s.x)) {
        if (hit) *hit = NavRaycastHit{start, glm::vec3(0.0f), 0.0f};
        return true;
    }
    float t = 0.0f;
    glm::vec3 normal(0.0f);
    int count = 0;
    const dtStatus status = w.query->raycast(startRef, &s.x, &end.x, &w.filter, &t, &normal.x,
                                             w.polys.data(), &count, kMaxPathPolys);
    // Detour sets t to FLT_MAX when the ray reaches its end unhindered, so a wall was hit only for
    // t up to 1.
    if (dtStatusFailed(status) || t > 1.0f) return false;
    if (hit) {
        // The ray runs in the xz plane, and delta.y holds z. From x = 0 to x = 10 with t = 0.4 the
        // hit is at x = 4 with distance 4; height plays no part in the distance.
        const glm::vec2 delta(end.x - s.x, end.z - s.z);
        glm::vec3 p(s.x + delta.x * t, s.y, s.z + delta.y * t);
        float h = 0.0f;
        // The height comes from the last polygon the ray crossed. If that fails, the hit keeps the
        // start's height.
        if (count > 0 && dtStatusSucceed(w.query->getPolyHeight(w.polys[count - 1], &p.x, &h))) {
            p.y = h;
        }
        hit->position = p;
        hit->normal = normal;
        hit->distance = glm::length(delta) * t;
    }
    return true;
}

void NavWorld::CollectTriangles(std::vector<glm::vec3>& out) const {
    out.clear();
    const dtNavMesh* mesh = _impl->mesh;
    if (!mesh) return;
    for (int i = 0; i < mesh->getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh->getTile(i);
        // A tile place without a header is empty.
        if (!tile || !tile->header) continue;
        for (int p = 0; p < tile->header->polyCount; ++p) {
            const dtPoly& poly = tile->polys[p];
            // Off-mesh connections are links without a surface, so they have no triangles to show.
            if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
            const dtPolyDetail& detail = tile->detailMeshes[p];
            for (int j = 0; j < detail.triCount; ++j) {
                // A detail triangle takes four bytes: three corner numbers and one of edge flags.
                const unsigned char* tri = &tile->detailTris[(detail.triBase + j) * 4];
                for (int k = 0; k < 3; ++k) {
                    // Corner numbers below the polygon's vertex count mean its own vertices,
                    // higher ones the extra detail vertices. With 5 vertices and a vertBase of 20,
                    // corner 6 is detail vertex 20 + 6 - 5 = 21.
                    const float* v =
                        tri[k] < poly.vertCount
                            ? &tile->verts[poly.verts[tri[k]] * 3]
                            : &tile->detailVerts[(detail.vertBase + tri[k] - poly.vertCount) * 3];
                    out.push_back(ToVec(v));
                }
            }
        }
    }
}

NavAgentId NavWorld::AddAgent(const glm::vec3& position, const NavAgentSettings& settings) {
    Impl& w = *_impl;
    if (!w.crowd) {
        Log::Error("nav world: AddAgent needs a navigation mesh (Build first)");
        return {};
    }
    dtPolyRef ref = 0;
    glm::vec3 p;
    if (!w.Snap(position, w.settings.searchHalfExtents, ref, &p.x)) {
        Log::Error("nav world: AddAgent at ({}, {}, {}) is not near the navigation mesh",
                   position.x, position.y, position.z);
        return {};
    }
    const NavAgentSettings s = Sanitize(settings, w.settings.maxAgentRadius);
    const dtCrowdAgentParams params = MakeParams(s, s.speed);
    // The crowd is asked before a slot is taken, so a full crowd leaves no slot to undo.
    const int crowdIndex = w.crowd->addAgent(&p.x, &params);
    w.touched = true;
    if (crowdIndex < 0) {
        Log::Error("nav world: AddAgent: the crowd is full ({} agents)", w.settings.maxAgents);
        return {};
    }
    std::uint32_t index;
    if (!w.freeSlots.empty()) {
        index = w.freeSlots.back();
        w.freeSlots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(w.agents.size());
        w.agents.emplace_back();
    }
    AgentSlot& slot = w.agents[index];
    // The slot is reset to defaults for its new agent, except for the generation, which must carry
    // on to keep older ids invalid.
    const std::uint32_t generation = slot.generation;
    slot = AgentSlot{};
    slot.generation = generation;
    slot.alive = true;
    slot.crowd = crowdIndex;
    slot.settings = s;
    slot.appliedSpeed = s.speed;
    ++w.alive;
    return {index, generation};
}

bool NavWorld::RemoveAgent(NavAgentId id) {
    AgentSlot* slot = _impl->Touch(id);
    if (!slot) return false;
    _impl->crowd->removeAgent(slot->crowd);
    _impl->Release(id.index);
    return true;
}

bool NavWorld::IsValid(NavAgentId id) const {
    return _impl->Find(id) != nullptr;
}
int NavWorld::AgentCount() const {
    return _impl->alive;
}

// The pointer leads into the slot array, which AddAgent may reallocate, so it should not be kept.
const NavAgentSettings* NavWorld::Settings(NavAgentId id) const {
    const AgentSlot* slot = _impl->Find(id);
    return slot ? &slot->settings : nullptr;
}

bool NavWorld::SetSettings(NavAgentId id, const NavAgentSettings& settings) {
    AgentSlot* slot = _impl->Touch(id);
    if (!slot) return false;
    slot->settings = Sanitize(settings, _impl->settings.maxAgentRadius);
    // A stopped agent stays stopped under its new settings. For one that is braking, the next
    // Update works out the limit again.
    const float speed = slot->stopped ? 0.0f : slot->settings.speed;
    const dtCrowdAgentParams params = MakeParams(slot->settings, speed);
    _impl->crowd->updateAgentParameters(slot->crowd, &params);
    slot->appliedSpeed = speed;
    return true;
}

bool NavWorld::SetDestination(NavAgentId id, const glm::vec3& target) {
    Impl& w = *_impl;
    AgentSlot* slot = w.Touch(id);
    if (!slot) return false;
    const dtCrowdAgent& ag = w.Agent(*slot);
    if (ag.state == DT_CROWDAGENT_STATE_INVALID) return false;
    dtPolyRef endRef = 0;
    glm::vec3 e;
    if (!w.Snap(target, w.settings.searchHalfExtents, endRef, &e.x)) return false;
    // Check reachability now, so callers learn at once that there is no way there.
    int count = 0;
    // The search starts at the polygon the agent stands on, as the crowd knows it, so no snap is
    // needed. Up to here the slot is unchanged: a refused target leaves the former destination in
    // force.
    if (!w.PolyPath(ag.corridor.getFirstPoly(), endRef, ag.npos, &e.x, count) ||
        w.polys[count - 1] != endRef) {
        return false;
    }
    if (!w.crowd->requestMoveTarget(slot->crowd, endRef, &e.x)) return false;
    slot->destination = e;
    slot->hasDestination = true;
    slot->arrived = false;
    // The length cached in this tick belongs to the former destination.
    slot->remainingTick = ~std::uint64_t{0};
    return true;
}

bool NavWorld::ResetPath(NavAgentId id) {
    AgentSlot* slot = _impl->Touch(id);
    if (!slot) return false;
    _impl->crowd->resetMoveTarget(slot->crowd);
    slot->hasDestination = false;
    slot->arrived = false;
    return true;
}

bool NavWorld::HasDestination(NavAgentId id) const {
    const AgentSlot* slot = _impl->Find(id);
    return slot && slot->hasDestination;
}

// Without a destination this is the agent's own position; an unknown id gives the origin.
glm::vec3 NavWorld::Destination(NavAgentId id) const {
    const AgentSlot* slot = _impl->Find(id);
    if (!slot) return glm::vec3(0.0f);
    return slot->hasDestination ? slot->destination : ToVec(_impl->Agent(*slot).npos);
}

bool NavWorld::PathPending(NavAgentId id) const {
    const AgentSlot* slot = _impl->Find(id);
    return slot && slot->hasDestination && Pending(_impl->Agent(*slot));
}

bool NavWorld::HasArrived(NavAgentId id) const {
    const AgentSlot* slot = _impl->Find(id);
    return slot && slot->arrived;
}

float NavWorld::RemainingDistance(NavAgentId id) const {
    Impl& w = *_impl;
    AgentSlot* slot = w.Find(id);
    if (!slot || !slot->hasDestination) return 0.0f;
    const dtCrowdAgent& ag = w.Agent(*slot);
    const float straight = glm::distance(ToVec(ag.npos), slot->destination);
    // Without a settled corridor and corners there is no way to measure, so the straight line
    // stands in for it. An arrived agent ends up here too, as its target has been replaced by zero
    // velocity.
    if (slot->arrived || ag.targetState != DT_CROWDAGENT_TARGET_VALID || ag.ncorners == 0) {
        return straight;
    }
    bool endKnown = false;
    const float near = CornerDistance(ag, endKnown);
    if (endKnown) return near;
    // The destination is beyond the next corners: walk the whole corridor, once a step.
    if (slot->remainingTick != w.tick) {
        slot->remaining = w.PathLength(ag.npos, ag.corridor.getTarget(), ag.corridor.getPath(),
                                       ag.corridor.getPathCount());
        slot->remainingTick = w.tick;
    }
    // The next corners are part of the same way, so the answer cannot be less than their length,
    // even if PathLength came back with 0.
    return std::max(slot->remaining, near);
}

bool NavWorld::SetStopped(NavAgentId id, bool stopped) {
    AgentSlot* slot = _impl->Touch(id);
    if (!slot) return false;
    slot->stopped = stopped;  // the speed limit follows on the next Update
    return true;
}

bool NavWorld::IsStopped(NavAgentId id) const {
    const AgentSlot* slot = _impl->Find(id);
    return slot && slot->stopped;
}

bool NavWorld::Warp(NavAgentId id, const glm::vec3& position) {
    Impl& w = *_impl;
    AgentSlot* slot = w.Touch(id);
    if (!slot) return false;
    dtPolyRef ref = 0;
    glm::vec3 p;
    if (!w.Snap(position, w.settings.searchHalfExtents, ref, &p.x)) return false;
    // A crowd agent cannot be moved: re-adding it resets its corridor, velocity and target.
    const dtCrowdAgentParams params = w.Agent(*slot).params;
    // `params` is a copy because removal gives up the crowd's record. Removing first also frees a
    // place, so warping works in a full crowd. The slot stays, so the id remains valid while the
    // crowd index may change.
    w.crowd->removeAgent(slot->crowd);
    const int crowdIndex = w.crowd->addAgent(&p.x, &params);
    if (crowdIndex < 0) {
        Log::Error("nav world: Warp could not re-place agent {}", id.index);
        // The agent has already left the crowd, so its slot cannot stay alive; the id is invalid
        // from here on.
        w.Release(id.index);
        return false;
    }
    slot->crowd = crowdIndex;
    slot->hasDestination = false;
    slot->arrived = false;
    return true;
}

glm::vec3 NavWorld::Position(NavAgentId id) const {
    const AgentSlot* slot = _impl->Find(id);
    return slot ? ToVec(_impl->Agent(*slot).npos) : glm::vec3(0.0f);
}

glm::vec3 NavWorld::Velocity(NavAgentId id) const {
    const AgentSlot* slot = _impl->Find(id);
    return slot ? ToVec(_impl->Agent(*slot).vel) : glm::vec3(0.0f);
}

glm::vec3 NavWorld::Facing(NavAgentId id) const {
    const AgentSlot* slot = _impl->Find(id);
    return slot ? slot->facing : glm::vec3(0.0f, 0.0f, 1.0f);
}

bool NavWorld::SetFacing(NavAgentId id, const glm::vec3& direction) {
    // Uses Find and not Touch: the crowd knows nothing of facing, so a change here need not wake
    // it.
    AgentSlot* slot = _impl->Find(id);
    const glm::vec2 flat(direction.x, direction.z);
    const float len = glm::length(flat);
    // Written so that NaN is refused along with directions that are straight up, down or zero. A
    // direction of (3, 5, 4) becomes (0.6, 0, 0.8).
    if (!slot || !(len > 1e-6f)) return false;
    slot->facing = glm::vec3(flat.x / len, 0.0f, flat.y / len);
    return true;
}

std::uint64_t NavWorld::CrowdUpdates() const {
    return _impl->crowdUpdates;
}

std::uint64_t NavWorld::CrowdUpdatesSkipped() const {
    return _impl->crowdSkipped;
}

void NavWorld::Update(float dt) {
    Impl& w = *_impl;
    // Zero, negative and NaN steps do nothing.
    if (!w.crowd || !(dt > 0.0f)) return;
    // Makes cached remaining distances stale, also in steps where the crowd update is skipped.
    ++w.tick;

    // Speed limits: held agents get none, arriving agents brake to stop at the stopping
    // distance (Detour itself only slows down within two radii of the very end).
    for (AgentSlot& slot : w.agents) {
        if (!slot.alive) continue;
        const dtCrowdAgent& ag = w.Agent(slot);
        float speed = slot.stopped ? 0.0f : slot.settings.speed;
        if (slot.hasDestination && !slot.arrived) {
            bool endKnown = false;
            const float d = CornerDistance(ag, endKnown);
            // From v * v = 2 * a * d: with acceleration 8, 1.5 m to go and a stopping distance of
            // 0.5, ahead is 1 and the limit is 4 + 0.25 m/s. While the end is not among the
            // corners the distance is unknown, and the agent keeps its full speed.
            if (endKnown) {
                const float ahead = std::max(0.0f, d - ArriveDistance(slot));
                speed = std::min(
                    speed, std::sqrt(2.0f * slot.settings.acceleration * ahead) + kCreepSpeed);
            }
        }
        if (speed != slot.appliedSpeed) {
            dtCrowdAgentParams params = ag.params;
            params.maxSpeed = speed;
            w.crowd->updateAgentParameters(slot.crowd, &params);
            slot.appliedSpeed = speed;
            // This has to come before the rest check below: an agent that was just let go must get
            // a crowd update in this same step.
            w.touched = true;
        }
    }

    // At rest the crowd update would change nothing: no agent moves, steers or searches,
    // none is pushed (the last update, from the same positions, pushed none), and the
    // corridors stay one polygon long.
    if (w.settings.skipCrowdAtRest && w.atRest && !w.touched && !w.Searching()) {
        ++w.crowdSkipped;
        return;
    }
    // The snapshot must be taken right before the update. No agent is added or removed until the
    // loop after it, so both loops meet the same live slots.
    w.before.resize(w.agents.size());
    for (std::uint32_t i = 0; i < w.agents.size(); ++i) {
        if (!w.agents[i].alive) continue;
        const dtCrowdAgent& ag = w.Agent(w.agents[i]);
        dtVcopy(w.before[i].npos, ag.npos);
        dtVcopy(w.before[i].vel, ag.vel);
        w.before[i].firstPoly = ag.corridor.getFirstPoly();
        w.before[i].targetState = ag.targetState;
    }
    w.crowd->update(dt, nullptr);
    ++w.crowdUpdates;
    // Cleared only after the update has taken in the changes. `atRest` starts as true, and a
    // single agent that is not at rest makes it false.
    w.touched = false;
    w.atRest = true;

    for (std::uint32_t i = 0; i < w.agents.size(); ++i) {
        AgentSlot& slot = w.agents[i];
        if (!slot.alive) continue;
        const dtCrowdAgent& ag = w.Agent(slot);
        // The update may have started new path searches, which have to be known before a later
        // step decides to skip.
        w.Remember(ag);
        const Impl::Before& b = w.before[i];
        // Tested before the target changes below. A walking agent that has just failed or arrived
        // still has its target here, so it is not at rest and the next update runs with its new
        // state.
        if (!AtRest(ag, b.npos, b.vel, b.firstPoly, b.targetState)) w.atRest = false;
        if (slot.hasDestination && !slot.arrived) {
            if (ag.targetState == DT_CROWDAGENT_TARGET_FAILED) {
                Log::Warning("nav world: agent {} found no path to its destination", i);
                slot.hasDestination = false;
                w.crowd->resetMoveTarget(slot.crowd);
            } else if (ag.targetState == DT_CROWDAGENT_TARGET_VALID) {
                bool endKnown = false;
                const float d = CornerDistance(ag, endKnown);
                // No corners with a valid target means that the agent stands on the end, as the
                // corridor drops corners right at its position. Otherwise the end must be in sight
                // and near enough.
                if (ag.ncorners == 0 || (endKnown && d <= ArriveDistance(slot))) {
                    slot.arrived = true;
                    const float zero[3] = {0.0f, 0.0f, 0.0f};
                    // Zero velocity makes the agent hold its place, though neighbours can still
                    // push it. `hasDestination` stays true, so callers can still ask where it was
                    // sent.
                    w.crowd->requestMoveVelocity(slot.crowd, zero);
                }
            }
        }

        // Turn the facing towards the direction of travel, no faster than angularSpeed.
        const glm::vec2 vel(ag.vel[0], ag.vel[2]);
        const float speed = glm::length(vel);
        if (speed > kFacingMinSpeed) {
            const glm::vec2 want = vel / speed;
            glm::vec2 f(slot.facing.x, slot.facing.z);
            // The signed angle between facing and travel lies within half a turn either way, so
            // the agent turns the shorter way round. At 180 degrees per second and dt = 0.1 a step
            // is at most 18 degrees: facing +z and travelling +x gives -90, so it turns by -18 to
            // about (0.31, 0.95).
            const float angle = std::atan2(f.x * want.y - f.y * want.x, glm::dot(f, want));
            const float maxStep = glm::radians(slot.settings.angularSpeed) * dt;
            if (std::abs(angle) <= maxStep) {
                f = want;
            } else {
                const float a = std::copysign(maxStep, angle);
                const float c = std::cos(a), s = std::sin(a);
                f = glm::vec2(f.x * c - f.y * s, f.x * s + f.y * c);
            }
            // Keeps rounding errors from adding up over many small turns and changing the length.
            f = glm::normalize(f);
            slot.facing = glm::vec3(f.x, 0.0f, f.y);
        }
    }
}

}  // namespace engine
