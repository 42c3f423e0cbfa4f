#include "game/flow/travel_path_check.h"

#include "engine/assets/data_error.h"
#include "engine/core/transform.h"
#include "game/flow/level_data.h"
#include "game/flow/level_types.h"

#include <fmt/format.h>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/vector_relational.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

namespace fletch {
namespace {

bool IsSolid(const SceneryPieceData& piece, LevelThemeType levelTheme) {
    if (piece.theme && !ThemeFits(levelTheme, *piece.theme)) return false;
    return piece.shape == SceneryShape::Box || piece.shape == SceneryShape::Wall ||
           piece.shape == SceneryShape::Cylinder;
}

// A solid piece as the samples are tested against it: its turn undone once, and a sphere
// around it that a sample must be in to be inside.
struct Solid {
    size_t index;
    const SceneryPieceData* piece;
    glm::quat undo;       // inverse of the piece's rotation
    glm::vec3 centre;     // of the bounding sphere, world space
    float radiusSquared;  // m^2
};

Solid MakeSolid(size_t index, const SceneryPieceData& piece) {
    const glm::quat turn = engine::EulerToQuat(piece.rotation);
    // A cylinder's radius is half its size along x, across x and z alike.
    const float depth = piece.shape == SceneryShape::Cylinder ? piece.size.x : piece.size.z;
    const glm::vec3 half = 0.5f * glm::abs(glm::vec3(piece.size.x, piece.size.y, depth));
    // A little slack, so rounding never turns away a sample the exact test would take.
    const float radius = glm::length(half) * 1.001f + 0.01f;
    return {index, &piece, glm::inverse(turn),
            piece.position + turn * glm::vec3(0.0f, piece.size.y * 0.5f, 0.0f), radius * radius};
}

// Inside the piece by more than the skin; the position is the centre of its bottom face.
bool Inside(const Solid& solid, const glm::vec3& world) {
    const glm::vec3 d = world - solid.centre;
    if (glm::dot(d, d) > solid.radiusSquared) return false;
    const SceneryPieceData& piece = *solid.piece;
    const glm::vec3 p = solid.undo * (world - piece.position);
    const float s = travel_path::kSkin;
    if (p.y <= s || p.y >= piece.size.y - s) return false;
    if (piece.shape == SceneryShape::Cylinder) {
        const float r = piece.size.x * 0.5f - s;
        return r > 0.0f && p.x * p.x + p.z * p.z < r * r;
    }
    return std::abs(p.x) < piece.size.x * 0.5f - s && std::abs(p.z) < piece.size.z * 0.5f - s;
}

// The run's curve, as the movement tween draws it: Catmull-Rom through the nodes, continued
// straight past either end; `u` counts segments from 0.
glm::vec3 CurvePoint(const std::vector<glm::vec3>& nodes, float u) {
    if (nodes.size() < 2) return nodes.front();
    const int segments = static_cast<int>(nodes.size()) - 1;
    const int i = std::clamp(static_cast<int>(std::floor(u)), 0, segments - 1);
    const glm::vec3 p1 = nodes[i], p2 = nodes[i + 1];
    const glm::vec3 p0 = i > 0 ? nodes[i - 1] : 2.0f * p1 - p2;
    const glm::vec3 p3 = i + 2 <= segments ? nodes[i + 2] : 2.0f * p2 - p1;
    const float t = std::clamp(u - static_cast<float>(i), 0.0f, 1.0f), t2 = t * t, t3 = t2 * t;
    return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

std::string StationName(const StationData& station, size_t index) {
    return station.name.empty() ? fmt::format("Preset_{}", index) : station.name;
}

}  // namespace

std::vector<std::string> CheckTravelPaths(const LevelData& level) {
    std::vector<std::string> faults;
    if (!level.escape) return faults;
    const auto& stations = level.escape->stations;
    std::vector<Solid> solids;
    for (size_t i = 0; i < level.scenery.size(); ++i)
        if (IsSolid(level.scenery[i], level.theme))
            solids.push_back(MakeSolid(i, level.scenery[i]));

    // Where the character stands at a station: its upper platform, else the level's start on
    // the first one.
    auto standAt = [&](size_t s) -> std::optional<glm::vec3> {
        if (stations[s].upperPlatform) return stations[s].upperPlatform;
        if (s == 0) return level.start.position;
        return std::nullopt;
    };

    // The body's samples of one leg, and the box around them.
    struct Leg {
        std::vector<glm::vec3> samples;
        glm::vec3 lo{1e30f}, hi{-1e30f};
    };
    std::vector<Leg> legs;
    for (size_t s = 1; s < stations.size(); ++s) {
        const StationData& station = stations[s];
        if (station.path.empty()) continue;
        // The character runs a Catmull-Rom curve through the path's points from where it is
        // when the run starts: at the first point after a jump (the jump arcs over what lies
        // between), else where it stood at the previous station.
        const std::optional<glm::vec3> stood = standAt(s - 1);
        std::vector<glm::vec3> nodes;
        nodes.push_back(station.hasAdditionalPath || !stood ? station.path[0] : *stood);
        nodes.insert(nodes.end(), station.path.begin(), station.path.end());
        // Sampled once per station, then tested against every piece.
        legs.assign(nodes.size() - 1, Leg{});
        for (size_t leg = 0; leg + 1 < nodes.size(); ++leg) {
            const float length = glm::length(nodes[leg + 1] - nodes[leg]);
            const int steps = std::max(1, static_cast<int>(std::ceil(length / travel_path::kStep)));
            Leg& out = legs[leg];
            for (int i = 0; i <= steps; ++i) {
                const glm::vec3 at =
                    CurvePoint(nodes, static_cast<float>(leg) + static_cast<float>(i) / steps);
                for (float h : travel_path::kBodyHeights) {
                    const glm::vec3 p = at + glm::vec3(0.0f, h, 0.0f);
                    out.samples.push_back(p);
                    out.lo = glm::min(out.lo, p);
                    out.hi = glm::max(out.hi, p);
                }
            }
        }
        for (const Solid& solid : solids) {
            const SceneryPieceData& piece = *solid.piece;
            const size_t k = solid.index;
            const float r = std::sqrt(solid.radiusSquared);
            std::optional<size_t> hitLeg;
            for (size_t leg = 0; leg < legs.size() && !hitLeg; ++leg) {
                const Leg& l = legs[leg];
                if (glm::any(glm::lessThan(solid.centre + r, l.lo)) ||
                    glm::any(glm::greaterThan(solid.centre - r, l.hi)))
                    continue;  // the piece's sphere is clear of the leg's box
                for (const glm::vec3& p : l.samples)
                    if (Inside(solid, p)) {
                        hitLeg = leg;
                        break;
                    }
            }
            if (!hitLeg) continue;
            // Leg i of the curve ends at path[i - 1] (leg 0 comes from the previous station).
            const size_t pointIndex = *hitLeg;
            const std::string pieceName = piece.name.empty()
                                              ? fmt::format("scenery[{}]", k)
                                              : fmt::format("scenery[{}] \"{}\"", k, piece.name);
            faults.push_back(
                engine::DataError(
                    level.file, fmt::format("escape.stations[{}].path[{}]", s, pointIndex),
                    fmt::format("the way from station \"{}\" to station \"{}\" passes through "
                                "{}: the view would go through it",
                                StationName(stations[s - 1], s - 1), StationName(station, s),
                                pieceName))
                    .what());
        }
    }
    return faults;
}

}  // namespace fletch
