#include "game/flow/travel_path_check.h"

#include "engine/assets/data_error.h"
#include "engine/core/transform.h"
#include "game/flow/level_data.h"
#include "game/flow/level_types.h"

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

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

// Inside the piece by more than the skin; the position is the centre of its bottom face.
bool Inside(const SceneryPieceData& piece, const glm::vec3& world) {
    const glm::quat turn = engine::EulerToQuat(piece.rotation);
    const glm::vec3 p = glm::inverse(turn) * (world - piece.position);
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
    std::vector<size_t> solids;
    for (size_t i = 0; i < level.scenery.size(); ++i)
        if (IsSolid(level.scenery[i], level.theme)) solids.push_back(i);

    // Where the character stands at a station: its upper platform, else the level's start on
    // the first one.
    auto standAt = [&](size_t s) -> std::optional<glm::vec3> {
        if (stations[s].upperPlatform) return stations[s].upperPlatform;
        if (s == 0) return level.start.position;
        return std::nullopt;
    };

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
        for (size_t k : solids) {
            const SceneryPieceData& piece = level.scenery[k];
            std::optional<size_t> hitLeg;
            for (size_t leg = 0; leg + 1 < nodes.size() && !hitLeg; ++leg) {
                const float length = glm::length(nodes[leg + 1] - nodes[leg]);
                const int steps =
                    std::max(1, static_cast<int>(std::ceil(length / travel_path::kStep)));
                for (int i = 0; i <= steps && !hitLeg; ++i) {
                    const glm::vec3 at =
                        CurvePoint(nodes, static_cast<float>(leg) + static_cast<float>(i) / steps);
                    for (float h : travel_path::kBodyHeights)
                        if (Inside(piece, at + glm::vec3(0.0f, h, 0.0f))) hitLeg = leg;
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
