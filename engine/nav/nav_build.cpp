/*
 * Turns level triangles into a Detour navigation mesh by way of Recast. BuildNavMesh wraps
 * BuildChecked, which validates the settings, tries the in-memory cache and then a baked file, and
 * otherwise voxelises. For a real build it prepares one read-only BuildInput, lets worker threads
 * run BuildTile for separate tiles, and joins them before adding the tiles to the mesh on the
 * calling thread. The raw tiles and their inputs are then kept in the process-wide cache, which
 * has its own mutex, and written to the bake folder when the mode asks for it.
 */
#include "engine/nav/nav_build.h"

#include "engine/core/log.h"
#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_geometry.h"
#include "engine/nav/nav_world.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {
namespace {

// Recast reports through its context; each worker keeps its own so threads never share one.
class BuildContext : public rcContext {
public:
    // Logging stays on because BuildTile's messages quote it; timing is not used here.
    BuildContext() : rcContext(true) { enableTimer(false); }
    std::string errors;

protected:
    // Keeps errors only, joined by "; ", so that a failing step can add Recast's own reason to the
    // tile's error text.
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category != RC_LOG_ERROR) return;
        if (!errors.empty()) errors += "; ";
        errors.append(msg, static_cast<std::size_t>(len));
    }
};

// Recast objects have to go back through their matching rcFree function. With these deleters in
// unique_ptr, every early return in BuildTile releases what was allocated so far.
struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

struct Field {
    const char* name;
    float value;
    float min;
    float max;
    const char* unit;
};

// Stops at the first bad value and logs it with its range, both ends of which are allowed. Later
// code relies on these limits, for instance when it divides by cellSize and cellHeight, which are
// at least 0.01 here.
bool ValidSettings(const NavBuildSettings& s) {
    const Field fields[] = {
        {"cellSize", s.cellSize, 0.01f, 10.0f, "m"},
        {"cellHeight", s.cellHeight, 0.01f, 10.0f, "m"},
        {"agentRadius", s.agentRadius, 0.0f, 50.0f, "m"},
        {"agentHeight", s.agentHeight, 0.01f, 100.0f, "m"},
        {"agentMaxClimb", s.agentMaxClimb, 0.0f, 100.0f, "m"},
        {"agentMaxSlope", s.agentMaxSlope, 0.0f, 89.0f, "degrees"},
        {"maxEdgeLength", s.maxEdgeLength, 0.0f, 1e4f, "m"},
        {"maxEdgeError", s.maxEdgeError, 0.0f, 100.0f, "cells"},
        {"minRegionArea", s.minRegionArea, 0.0f, 1e6f, "m^2"},
        {"mergeRegionArea", s.mergeRegionArea, 0.0f, 1e6f, "m^2"},
        {"detailSampleDistance", s.detailSampleDistance, 0.0f, 1e4f, "m"},
        {"detailSampleMaxError", s.detailSampleMaxError, 0.0f, 100.0f, "m"},
    };
    for (const Field& f : fields) {
        // NaN compares false with both limits, so it needs the separate isfinite test.
        if (!std::isfinite(f.value) || f.value < f.min || f.value > f.max) {
            Log::Error("nav build: settings.{} = {} is outside {}..{} {}", f.name, f.value, f.min,
                       f.max, f.unit);
            return false;
        }
    }
    if (s.tileSize != 0 && (s.tileSize < 16 || s.tileSize > 1024)) {
        Log::Error("nav build: settings.tileSize = {} must be 0 (one tile) or 16..1024 cells",
                   s.tileSize);
        return false;
    }
    // The switch in BuildTile has no default case, so a value outside the enum is stopped here.
    if (s.partition > NavPartition::Layers) {
        Log::Error("nav build: settings.partition = {} is not a known partition",
                   static_cast<int>(s.partition));
        return false;
    }
    if (s.buildThreads < 0 || s.buildThreads > 64) {
        Log::Error("nav build: settings.buildThreads = {} must be 0 (auto) or 1..64",
                   s.buildThreads);
        return false;
    }
    return true;
}

// Everything a tile build reads; shared, read-only, by the workers.
struct BuildInput {
    // Points at the caller's geometry, which is safe to share because the workers are joined
    // before BuildChecked returns.
    const NavGeometry* geometry;
    std::vector<unsigned char> triAreas;  // Recast area per triangle
    // Each triangle's extent on the ground plane, computed once so that every tile can skip
    // distant triangles cheaply.
    std::vector<float> triMinX, triMinZ, triMaxX, triMaxZ;
    rcConfig base;  // the per-level part of the Recast config
    float bmin[3];
    float bmax[3];
    NavPartition partition;
    bool tiled;
    int tileCellsX, tileCellsZ;  // tile size in cells when tiled
    // Agent sizes after rounding to whole cells, in metres.
    float agentHeight, agentRadius, agentClimb;
};

// x and y are set before the workers start. Afterwards there are three outcomes: data set means a
// tile, an error text means failure, and neither means the tile has nothing to walk on. The data
// belongs to this result until Detour accepts it or it is freed.
struct TileResult {
    int x = 0;
    int y = 0;
    unsigned char* data = nullptr;
    int size = 0;
    int polygons = 0;
    std::string error;
};

// Runs the Recast steps for one tile, from triangles through height field, regions, contours and
// polygons to Detour data. It may run on several threads at once: it reads the shared input and
// writes only to its own locals and to out.
void BuildTile(const BuildInput& in, TileResult& out) {
    BuildContext ctx;
    // A copy, because the bounds, grid size and border set below differ from tile to tile.
    rcConfig cfg = in.base;
    if (!in.tiled) {
        rcVcopy(cfg.bmin, in.bmin);
        rcVcopy(cfg.bmax, in.bmax);
        rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    } else {
        // Tiles overlap by a border so that walls near a tile edge are seen by both tiles.
        const float tileX = static_cast<float>(in.tileCellsX) * cfg.cs;
        const float tileZ = static_cast<float>(in.tileCellsZ) * cfg.cs;
        cfg.tileSize = std::max(in.tileCellsX, in.tileCellsZ);
        // Erosion eats walkableRadius cells inwards from the edge of the field, so the border has
        // to be wider than that to keep the loss outside the tile. A radius of 2 cells gives a
        // border of 5, and a 64-cell tile gets a field 74 cells wide.
        cfg.borderSize = cfg.walkableRadius + 3;
        cfg.width = in.tileCellsX + cfg.borderSize * 2;
        cfg.height = in.tileCellsZ + cfg.borderSize * 2;
        const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
        // With 64 cells of 0.25 m a tile is 16 m wide and a 5-cell border 1.25 m. Tile x = 1 then
        // covers 14.75 m to 33.25 m from the level's minimum, which is 18.5 m or 74 cells.
        cfg.bmin[0] = in.bmin[0] + out.x * tileX - border;
        cfg.bmin[1] = in.bmin[1];
        cfg.bmin[2] = in.bmin[2] + out.y * tileZ - border;
        cfg.bmax[0] = in.bmin[0] + (out.x + 1) * tileX + border;
        cfg.bmax[1] = in.bmax[1];
        cfg.bmax[2] = in.bmin[2] + (out.y + 1) * tileZ + border;
    }

    std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                       cfg.cs, cfg.ch)) {
        out.error = "could not allocate the height field";
        return;
    }

    const NavGeometry& geo = *in.geometry;
    const int triCount = static_cast<int>(geo.TriangleCount());
    const float* verts = geo.Vertices().data();
    const int vertCount = static_cast<int>(geo.Vertices().size() / 3);
    if (!in.tiled) {
        if (!rcRasterizeTriangles(&ctx, verts, vertCount, geo.Indices().data(), in.triAreas.data(),
                                  triCount, *solid, cfg.walkableClimb)) {
            out.error = "rasterisation failed: " + ctx.errors;
            return;
        }
    } else {
        std::vector<int> tris;
        std::vector<unsigned char> areas;
        for (int t = 0; t < triCount; ++t) {
            // Height is not compared because each tile spans the level's full height. Triangles
            // that only touch the edge are kept, and those in the border count as well.
            if (in.triMaxX[t] < cfg.bmin[0] || in.triMinX[t] > cfg.bmax[0] ||
                in.triMaxZ[t] < cfg.bmin[2] || in.triMinZ[t] > cfg.bmax[2]) {
                continue;
            }
            tris.insert(tris.end(), geo.Indices().begin() + t * 3,
                        geo.Indices().begin() + t * 3 + 3);
            areas.push_back(in.triAreas[t]);
        }
        if (areas.empty()) return;  // nothing here: an empty tile, not an error
        if (!rcRasterizeTriangles(&ctx, verts, vertCount, tris.data(), areas.data(),
                                  static_cast<int>(areas.size()), *solid, cfg.walkableClimb)) {
            out.error = "rasterisation failed: " + ctx.errors;
            return;
        }
    }

    // The order matters: this filter can make low obstacles walkable, while the next two only take
    // walkable spans away. Run in this order, they also test the spans just added.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
    if (!chf ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
        out.error = "compact height field failed: " + ctx.errors;
        return;
    }
    // No later step reads the solid field, so its memory goes back before the next allocations.
    solid.reset();
    // Pulls the walkable area back from walls and edges by the agent's radius, so a path for the
    // agent's centre may run right along a polygon edge.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) {
        out.error = "erosion failed: " + ctx.errors;
        return;
    }
    bool regions = false;
    // Only the watershed method needs the distance field, and it has to be built first. The layer
    // method takes no merge size, so mergeRegionArea has no effect there.
    switch (in.partition) {
        case NavPartition::Watershed:
            regions =
                rcBuildDistanceField(&ctx, *chf) &&
                rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea);
            break;
        case NavPartition::Monotone:
            regions = rcBuildRegionsMonotone(&ctx, *chf, cfg.borderSize, cfg.minRegionArea,
                                             cfg.mergeRegionArea);
            break;
        case NavPartition::Layers:
            regions = rcBuildLayerRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea);
            break;
    }
    if (!regions) {
        out.error = "region building failed: " + ctx.errors;
        return;
    }

    std::unique_ptr<rcContourSet, ContourDeleter> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
        out.error = "contour building failed: " + ctx.errors;
        return;
    }
    if (cset->nconts == 0) return;  // nothing walkable in this tile

    std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) {
        out.error = "polygon mesh failed: " + ctx.errors;
        return;
    }
    std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
    // The detail mesh samples heights from the compact field, which is why that field is released
    // only after this step.
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                         cfg.detailSampleMaxError, *dmesh)) {
        out.error = "detail mesh failed: " + ctx.errors;
        return;
    }
    chf.reset();
    cset.reset();
    // An empty tile again, not an error: data stays null and the caller passes over it.
    if (pmesh->npolys == 0) return;
    // Vertex indices in the polygon mesh are 16 bits wide and 0xffff marks an unused slot. A tile
    // with 65,534 vertices still passes; one with 65,535 does not.
    if (pmesh->nverts >= 0xffff) {
        out.error = "too many vertices in one tile (" + std::to_string(pmesh->nverts) +
                    "): set settings.tileSize to build in tiles";
        return;
    }

    for (int i = 0; i < pmesh->npolys; ++i) {
        // Polygons of any other area get no flags, so a Detour filter that asks for certain flags
        // does not let them through.
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kNavPolyWalk : 0;
    }

    // Zeroed first, so the optional inputs not set below, such as off-mesh links, are absent.
    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    params.walkableHeight = in.agentHeight;
    params.walkableRadius = in.agentRadius;
    params.walkableClimb = in.agentClimb;
    params.tileX = out.x;
    params.tileY = out.y;
    params.tileLayer = 0;
    // The bounds come from the polygon mesh and not from cfg, because Recast has taken the border
    // off them again.
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    // Detour allocates the block with its own allocator, and out owns it from here on.
    if (!dtCreateNavMeshData(&params, &out.data, &out.size)) {
        out.error = "Detour tile data could not be made";
        return;
    }
    out.polygons = pmesh->npolys;
}

// Bounds a build can handle: finite, within kMaxNavCoordinate, and a grid whose cell counts
// fit Recast's ints and memory. Whatever data gets past the level checks fails here with a
// line in the log instead of overflowing or allocating without end.
constexpr float kMaxNavCoordinate = 100000.0f;          // metres from the origin
constexpr double kMaxCellsAcross = 131072.0;            // 128 tiles of 1024 cells
constexpr double kMaxCellsInOneTile = 4096.0 * 4096.0;  // an untiled build's height field

// A new mesh holding a copy of the record's tiles (Detour writes its links into the tile
// data, so each mesh gets its own), or nullptr.
dtNavMesh* MeshFromRecord(const NavMeshRecord& r) {
    dtNavMesh* mesh = dtAllocNavMesh();
    // dtFreeNavMesh accepts null, so one branch serves both a failed allocation and a failed init.
    if (!mesh || !dtStatusSucceed(mesh->init(&r.params))) {
        dtFreeNavMesh(mesh);
        return nullptr;
    }
    for (const std::vector<unsigned char>& tile : r.tiles) {
        // DT_TILE_FREE_DATA below makes Detour release the block with dtFree, so it has to come
        // from dtAlloc; the vector's own storage could not be handed over.
        auto* data = static_cast<unsigned char*>(dtAlloc(tile.size(), DT_ALLOC_PERM));
        if (!data) {
            dtFreeNavMesh(mesh);
            return nullptr;
        }
        std::memcpy(data, tile.data(), tile.size());
        // Ownership passes to the mesh only on success. A refused block is freed here by hand, and
        // the tiles added earlier go with the mesh.
        if (!dtStatusSucceed(mesh->addTile(data, static_cast<int>(tile.size()), DT_TILE_FREE_DATA,
                                           0, nullptr))) {
            dtFree(data);
            dtFreeNavMesh(mesh);
            return nullptr;
        }
    }
    return mesh;
}

// Built meshes by what they were built from: a level that starts again (a restart, a
// revive, the next loop of the list) gets its mesh back without voxelising anything. The
// inputs are kept whole and compared, so a hash collision can never hand out a wrong mesh.
class BuiltMeshCache {
public:
    // A new mesh made from a kept build of the same inputs, or nullptr.
    dtNavMesh* Find(const NavGeometry& geometry, const NavBuildSettings& s, NavBuildStats& stats) {
        // The lock is held through the comparison and the copying of the tiles, so another
        // thread's Keep or Forget cannot remove the entry in the meantime.
        std::lock_guard lock(_mutex);
        for (auto it = _entries.begin(); it != _entries.end(); ++it) {
            if (!Same(*it, geometry, s)) continue;
            // Splicing relinks the list node without copying the record, and keeps the list
            // ordered by last use for Keep to trim.
            _entries.splice(_entries.begin(), _entries, it);  // most recently used first
            const NavMeshRecord& e = _entries.front();
            dtNavMesh* mesh = MeshFromRecord(e);
            if (!mesh) return nullptr;
            stats.tiles = static_cast<int>(e.tiles.size());
            stats.polygons = e.polygons;
            stats.reused = true;
            return mesh;
        }
        return nullptr;
    }

    // Takes the record by value so callers can move it in. With 16 entries kept, a 17th drops the
    // one at the back, which has gone unused the longest.
    void Keep(NavMeshRecord entry) {
        std::lock_guard lock(_mutex);
        _entries.push_front(std::move(entry));
        if (_entries.size() > kKept) _entries.pop_back();
    }

    // Meshes already handed out hold their own copies of the tiles and are not affected.
    void Forget() {
        std::lock_guard lock(_mutex);
        _entries.clear();
    }

private:
    static constexpr size_t kKept = 16;  // levels; a shipped level list is shorter

    // The cheap settings test comes first. Vectors of different length compare unequal at once, so
    // other levels are usually ruled out without reading their contents.
    static bool Same(const NavMeshRecord& e, const NavGeometry& g, const NavBuildSettings& s) {
        return SameNavSettings(e.settings, s) && e.areas == g.Areas() && e.indices == g.Indices() &&
               e.vertices == g.Vertices();
    }

    std::mutex _mutex;
    std::list<NavMeshRecord> _entries;
};

BuiltMeshCache& Cache() {
    static BuiltMeshCache cache;
    return cache;
}

// Has to pass before anything turns the bounds into cell counts held in ints.
bool GeometryFits(const glm::vec3& lo, const glm::vec3& hi, const NavBuildSettings& s) {
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(lo[i]) || !std::isfinite(hi[i]) || std::abs(lo[i]) > kMaxNavCoordinate ||
            std::abs(hi[i]) > kMaxNavCoordinate) {
            Log::Error(
                "nav build: the geometry reaches ({}, {}, {}) .. ({}, {}, {}), beyond {} m from "
                "the origin",
                lo.x, lo.y, lo.z, hi.x, hi.y, hi.z, kMaxNavCoordinate);
            return false;
        }
    }
    // Worked out in double so that the product below keeps its precision and cannot overflow an
    // int.
    const double cellsX = (static_cast<double>(hi.x) - lo.x) / s.cellSize;
    const double cellsZ = (static_cast<double>(hi.z) - lo.z) / s.cellSize;
    if (cellsX > kMaxCellsAcross || cellsZ > kMaxCellsAcross) {
        Log::Error("nav build: the geometry is {:.0f} x {:.0f} cells across, more than {:.0f}",
                   cellsX, cellsZ, kMaxCellsAcross);
        return false;
    }
    // A level of 3000 x 3000 m at 0.25 m per cell is 12,000 cells each way. That is within the
    // limit across, but its 144 million cells exceed the 16,777,216 allowed in one tile, so it has
    // to be tiled.
    if (s.tileSize == 0 && cellsX * cellsZ > kMaxCellsInOneTile) {
        Log::Error(
            "nav build: {:.0f} x {:.0f} cells are too many for one tile: set settings.tileSize "
            "to build in tiles",
            cellsX, cellsZ);
        return false;
    }
    return true;
}

// The mesh of a matching baked file, kept for a later start, or nullptr (logged when the file
// is there but cannot be used) so that the caller builds it.
dtNavMesh* ReadBaked(const std::filesystem::path& file, const NavGeometry& geometry,
                     const NavBuildSettings& s, NavBuildStats& stats) {
    NavMeshRecord record;
    std::string why;
    // Every failure returns nullptr and leads to a normal build; only the log level differs. A
    // missing file is ordinary, a mismatched one earns a warning and a damaged one an error.
    switch (ReadNavBakeFile(file, geometry, s, record, why)) {
        case NavBakeRead::Missing:
            Log::Debug("nav: no baked mesh {}; building it", file.string());
            return nullptr;
        case NavBakeRead::Damaged:
            Log::Error("nav: {}: {}; building the mesh instead", file.string(), why);
            return nullptr;
        case NavBakeRead::Mismatched:
            Log::Warning("nav: {}: {}; building the mesh instead", file.string(), why);
            return nullptr;
        case NavBakeRead::Loaded:
            break;
    }
    dtNavMesh* mesh = MeshFromRecord(record);
    if (!mesh) {
        Log::Error("nav: {}: Detour does not take its tiles; building the mesh instead",
                   file.string());
        return nullptr;
    }
    stats.tiles = static_cast<int>(record.tiles.size());
    stats.polygons = record.polygons;
    stats.baked = true;
    Log::Debug("nav: mesh read from {}", file.string());
    // Moved into the cache last, because the stats above still read the record. The mesh has
    // copies of its tiles, so the kept bytes are as they were in the file, without links.
    Cache().Keep(std::move(record));
    return mesh;
}

// Returns a new mesh that the caller owns, or nullptr with the reason logged and stats back at
// zero.
dtNavMesh* BuildChecked(const NavGeometry& geometry, const NavBuildSettings& s,
                        NavBuildStats& stats) {
    const auto started = std::chrono::steady_clock::now();
    stats = {};
    if (!ValidSettings(s)) return nullptr;
    if (geometry.Empty()) {
        Log::Error("nav build: the geometry has no triangles");
        return nullptr;
    }
    auto elapsed = [&] {
        return std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    };
    std::filesystem::path bakeFolder;
    // Folder and mode are read once and used to the end, so a change made during the build does
    // not affect it.
    const NavBakeMode bake = CurrentNavBake(bakeFolder);
    // Baking builds every mesh it writes.
    if (bake != NavBakeMode::Write) {
        // Memory is tried before the disk, since a hit needs neither hashing nor file access.
        if (dtNavMesh* kept = Cache().Find(geometry, s, stats)) {
            stats.milliseconds = elapsed();
            return kept;
        }
    }
    // Making the name hashes the whole geometry, so it is skipped when baking is off.
    const std::filesystem::path bakeFile = bake == NavBakeMode::Off
                                               ? std::filesystem::path{}
                                               : bakeFolder / NavBakeFileName(geometry, s);
    if (bake == NavBakeMode::Read) {
        if (dtNavMesh* baked = ReadBaked(bakeFile, geometry, s, stats)) {
            stats.milliseconds = elapsed();
            return baked;
        }
    }
    NavMeshRecord entry;

    BuildInput in;
    in.geometry = &geometry;
    in.partition = s.partition;
    const glm::vec3 lo = geometry.BoundsMin();
    const glm::vec3 hi = geometry.BoundsMax();
    in.bmin[0] = lo.x;
    in.bmin[1] = lo.y;
    in.bmin[2] = lo.z;
    in.bmax[0] = hi.x;
    in.bmax[1] = hi.y + s.agentHeight;  // room above the highest floor
    in.bmax[2] = hi.z;
    if (!GeometryFits(lo, hi, s)) return nullptr;
    if (hi.x - lo.x < s.cellSize || hi.z - lo.z < s.cellSize) {
        Log::Error("nav build: the geometry is narrower than one cell ({} m)", s.cellSize);
        return nullptr;
    }
    // Recast stores span heights in a fixed number of bits, so a level too tall for its cell
    // height is refused before any voxelising.
    if ((in.bmax[1] - in.bmin[1]) / s.cellHeight >= RC_SPAN_MAX_HEIGHT) {
        Log::Error("nav build: the level is {} m tall, more than {} cells of settings.cellHeight",
                   in.bmax[1] - in.bmin[1], RC_SPAN_MAX_HEIGHT);
        return nullptr;
    }

    rcConfig& cfg = in.base;
    cfg = rcConfig{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Height and radius round up and climb rounds down, so the agent is never treated as smaller
    // or more able than asked. With 0.25 m cells, a height of 1.8 m is 7.2 and becomes 8 cells,
    // while a climb of 0.4 m is 1.6 and becomes 1.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / cfg.cs);
    cfg.maxSimplificationError = s.maxEdgeError;
    // From square metres to cells: 2 m^2 at 0.25 m per cell is 2 / 0.0625 = 32 cells.
    cfg.minRegionArea = static_cast<int>(s.minRegionArea / (cfg.cs * cfg.cs));
    cfg.mergeRegionArea = static_cast<int>(s.mergeRegionArea / (cfg.cs * cfg.cs));
    // Detour polygons have room for six vertices at most.
    cfg.maxVertsPerPoly = 6;
    // Recast takes the sample distance in metres; below one cell it means "no detail".
    cfg.detailSampleDist = s.detailSampleDistance < 0.9f * cfg.cs ? 0.0f : s.detailSampleDistance;
    cfg.detailSampleMaxError = s.detailSampleMaxError;
    // Back to metres from the rounded cell counts, so the sizes stored in each tile match what the
    // filters and the erosion used.
    in.agentHeight = static_cast<float>(cfg.walkableHeight) * cfg.ch;
    in.agentRadius = static_cast<float>(cfg.walkableRadius) * cfg.cs;
    in.agentClimb = static_cast<float>(cfg.walkableClimb) * cfg.ch;

    // Classify triangles once: walkable only when asked for and not too steep.
    const int triCount = static_cast<int>(geometry.TriangleCount());
    // The upward part of a unit normal is the cosine of the slope, so a 45 degree limit means a
    // normal y above about 0.707.
    const float minNormalY = std::cos(glm::radians(s.agentMaxSlope));
    const float* v = geometry.Vertices().data();
    const int* idx = geometry.Indices().data();
    in.triAreas.resize(triCount);
    in.triMinX.resize(triCount);
    in.triMinZ.resize(triCount);
    in.triMaxX.resize(triCount);
    in.triMaxZ.resize(triCount);
    for (int t = 0; t < triCount; ++t) {
        const float* a = v + idx[t * 3] * 3;
        const float* b = v + idx[t * 3 + 1] * 3;
        const float* c = v + idx[t * 3 + 2] * 3;
        float e0[3], e1[3], n[3];
        rcVsub(e0, b, a);
        rcVsub(e1, c, a);
        // The winding decides which side is up. Corners (0,0,0), (0,0,1), (1,0,0) give a normal of
        // (0,1,0); in the reverse order y is -1 and the triangle is not walkable.
        rcVcross(n, e0, e1);
        const float len = std::sqrt(rcVdot(n, n));
        // The length test comes before the division, so a triangle without area is not walkable
        // instead of dividing by zero.
        const bool walkable =
            geometry.Areas()[t] == NavArea::Walkable && len > 0.0f && n[1] / len > minNormalY;
        // Triangles marked null are still rasterised, so they block and cover the ground without
        // being walked on.
        in.triAreas[t] = walkable ? RC_WALKABLE_AREA : RC_NULL_AREA;
        in.triMinX[t] = std::min({a[0], b[0], c[0]});
        in.triMaxX[t] = std::max({a[0], b[0], c[0]});
        in.triMinZ[t] = std::min({a[2], b[2], c[2]});
        in.triMaxZ[t] = std::max({a[2], b[2], c[2]});
    }

    int gridW = 0, gridH = 0;
    rcCalcGridSize(in.bmin, in.bmax, cfg.cs, &gridW, &gridH);
    // Tiles are evened out so that the last row and column are not mostly empty.
    in.tiled = s.tileSize > 0 && (gridW > s.tileSize || gridH > s.tileSize);
    // Rounds up to whole tiles, then shares the cells out. For 300 cells and a tileSize of 128,
    // (300 + 127) / 128 gives 3 tiles and (300 + 2) / 3 gives 100 cells each, instead of 128, 128
    // and 44.
    const int tilesX = in.tiled ? (gridW + s.tileSize - 1) / s.tileSize : 1;
    const int tilesY = in.tiled ? (gridH + s.tileSize - 1) / s.tileSize : 1;
    in.tileCellsX = (gridW + tilesX - 1) / tilesX;
    in.tileCellsZ = (gridH + tilesY - 1) / tilesY;
    const int tileCount = tilesX * tilesY;

    // Polygon references pack tile and polygon numbers into 22 bits.
    const int tileBits = static_cast<int>(std::ceil(std::log2(std::max(tileCount, 1))));
    if (tileBits > 14) {
        Log::Error("nav build: {} tiles are too many (16384 at most): raise settings.tileSize",
                   tileCount);
        return nullptr;
    }
    dtNavMeshParams meshParams{};
    rcVcopy(meshParams.orig, in.bmin);
    // Has to equal the step BuildTile uses between tiles, or Detour would look for positions in
    // the wrong tile.
    meshParams.tileWidth = static_cast<float>(in.tileCellsX) * cfg.cs;
    meshParams.tileHeight = static_cast<float>(in.tileCellsZ) * cfg.cs;
    // Six tiles need 3 bits, which gives 8 tile slots and leaves 19 bits, or 524,288 polygons per
    // tile.
    meshParams.maxTiles = 1 << tileBits;
    meshParams.maxPolys = 1 << (22 - tileBits);

    // Sized once before the threads start. Each worker writes only to the elements it has claimed,
    // so the results need no lock.
    std::vector<TileResult> tiles(tileCount);
    for (int y = 0; y < tilesY; ++y) {
        for (int x = 0; x < tilesX; ++x) {
            tiles[y * tilesX + x].x = x;
            tiles[y * tilesX + x].y = y;
        }
    }
    // hardware_concurrency may return 0 when it does not know. The automatic choice stops at 8
    // threads, and no more are started than there are tiles.
    unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    int workers = s.buildThreads > 0 ? s.buildThreads : static_cast<int>(std::min(hw, 8u));
    workers = std::min(workers, tileCount);
    std::atomic<int> next{0};
    auto work = [&] {
        // Each increment claims one index for one worker, so tiles that take longer do not hold up
        // the others.
        for (int i = next++; i < tileCount; i = next++) {
            // An exception that left a thread's function would end the process, so it becomes the
            // tile's error text.
            try {
                BuildTile(in, tiles[i]);
            } catch (const std::exception& e) {  // out of memory: this tile fails, not the game
                tiles[i].error = std::string("tile build failed: ") + e.what();
            }
        }
    };
    if (workers <= 1) {
        work();
    } else {
        std::vector<std::thread> pool;
        pool.reserve(workers - 1);
        // Starts one thread fewer than the worker count, because the calling thread does its share
        // too. All are joined before the locals they refer to go away.
        for (int i = 1; i < workers; ++i) pool.emplace_back(work);
        work();
        for (std::thread& t : pool) t.join();
    }

    dtNavMesh* mesh = dtAllocNavMesh();
    bool ok = mesh && dtStatusSucceed(mesh->init(&meshParams));
    if (!ok) Log::Error("nav build: could not create the Detour mesh");
    // Tiles are added in grid order whichever worker finished first, so the thread count does not
    // change the result. After a failure the loop goes on, to free the data of the remaining
    // tiles.
    for (TileResult& tile : tiles) {
        if (ok && !tile.error.empty()) {
            Log::Error("nav build: tile ({}, {}): {}", tile.x, tile.y, tile.error);
            ok = false;
        }
        if (!tile.data) continue;
        // Kept as built, before Detour links the tile into this mesh.
        if (ok) entry.tiles.emplace_back(tile.data, tile.data + tile.size);
        // On success the mesh owns the data. Otherwise, whether Detour refused this tile or an
        // earlier one had failed, it is freed below.
        if (ok &&
            dtStatusSucceed(mesh->addTile(tile.data, tile.size, DT_TILE_FREE_DATA, 0, nullptr))) {
            ++stats.tiles;
            stats.polygons += tile.polygons;
        } else {
            if (ok) Log::Error("nav build: tile ({}, {}) could not be added", tile.x, tile.y);
            ok = false;
            dtFree(tile.data);
        }
    }
    if (ok && stats.polygons == 0) {
        Log::Error("nav build: nothing is walkable (check slopes, agent height and radius)");
        ok = false;
    }
    if (!ok) {
        // Also frees the tiles already added, since the mesh owns them.
        dtFreeNavMesh(mesh);
        stats = {};
        return nullptr;
    }
    // The inputs are copied in full because a later lookup compares them with the caller's.
    entry.vertices = geometry.Vertices();
    entry.indices = geometry.Indices();
    entry.areas = geometry.Areas();
    entry.settings = s;
    entry.params = meshParams;
    entry.polygons = stats.polygons;
    // A failed write is only logged; the mesh itself is good and is still returned.
    if (bake == NavBakeMode::Write) {
        std::string why;
        if (WriteNavBakeFile(bakeFile, entry, why))
            Log::Info("nav: baked {} ({} tiles, {} polygons)", bakeFile.string(), stats.tiles,
                      stats.polygons);
        else
            Log::Error("nav: {}: {}", bakeFile.string(), why);
    }
    // Has to come after the write, which still reads the record that is moved away here.
    Cache().Keep(std::move(entry));
    stats.milliseconds = elapsed();
    return mesh;
}

}  // namespace

void ForgetBuiltNavMeshes() {
    Cache().Forget();
}

dtNavMesh* BuildNavMesh(const NavGeometry& geometry, const NavBuildSettings& s,
                        NavBuildStats& stats) {
    // BuildTile's exceptions are caught in the workers, so this handles those thrown elsewhere in
    // the build, such as running out of memory while copying the geometry.
    try {
        return BuildChecked(geometry, s, stats);
    } catch (const std::exception& e) {
        // The caller gets no mesh and goes on; nothing escapes into the frame that asked.
        Log::Error("nav build: failed: {}", e.what());
        stats = {};
        return nullptr;
    }
}

}  // namespace engine
