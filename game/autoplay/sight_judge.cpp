/*
 * Decides which guard can be shot without another one noticing the body. ChooseTarget first looks
 * for an alerted guard in the line of fire; failing that, it lays out where each still guard may
 * come to rest and tests those points against the cones of the others. Distances and angles are
 * measured on the horizontal plane, so height matters only to the wall query. No state is kept
 * between calls.
 */
#include "game/autoplay/sight_judge.h"

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <cmath>
#include <limits>

namespace fletch::autoplay {
namespace {

glm::vec3 Flat(const glm::vec3& v) {
    return {v.x, 0.0f, v.z};
}

// Signed difference of two yaws folded into [-180, 180].
float YawDelta(float a, float b) {
    // Yaws of 350 and 10 differ by 340, which folds to -20. fmod keeps the sign of the difference,
    // so both ends need folding.
    float d = std::fmod(a - b, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

bool AnyConeSees(const std::vector<SightCone>& cones, size_t count,
                 const std::vector<glm::vec3>& points, const SightMargins& m,
                 const WallQuery& walls) {
    for (size_t c = 0; c < cones.size() && c < count; ++c) {
        for (const glm::vec3& p : points) {
            if (ConeSees(cones[c], p, m, walls)) return true;
        }
    }
    return false;
}

}  // namespace

bool ConeSees(const SightCone& cone, const glm::vec3& point, const SightMargins& m,
              const WallQuery& walls) {
    const glm::vec3 to = Flat(point - cone.eye);
    const float distance = glm::length(to);
    if (distance > cone.radius + m.metres) return false;
    // A point straight above or below the eye has no yaw to compare, so only a wall can hide it.
    if (distance > 1e-4f) {
        // Taking x before z makes 0 degrees look along +Z and 90 along +X, matching yawDegrees.
        const float yaw = glm::degrees(std::atan2(to.x, to.z));
        if (std::abs(YawDelta(yaw, cone.yawDegrees)) > cone.halfAngle + m.angleDegrees)
            return false;
    }
    // An empty wall query counts as open ground.
    return !(walls && walls(cone.eye, point));
}

std::vector<glm::vec3> BodyLandingPoints(const glm::vec3& feet, const glm::vec3& shot,
                                         const SightMargins& m) {
    glm::vec3 along = Flat(shot);
    const float length = glm::length(along);
    along = length > 1e-5f ? along / length : glm::vec3(0.0f);
    const glm::vec3 base = feet + glm::vec3(0.0f, m.bodyLift, 0.0f);
    std::vector<glm::vec3> points{base};
    // A shot with no horizontal direction leaves only the feet point, and a step of zero would
    // never end the loop below.
    if (length <= 1e-5f || m.bodyStep <= 0.0f) return points;
    // With the default margins this adds 7 points, from 0.5 to 3.5 m, to the one at the feet.
    for (float t = m.bodyStep; t <= m.bodyThrow + 1e-4f; t += m.bodyStep) {
        points.push_back(base + along * t);
    }
    return points;
}

std::optional<size_t> ChooseTarget(const std::vector<GuardView>& guards, const glm::vec3& shooter,
                                   Caution caution, const SightMargins& m, const WallQuery& walls) {
    std::optional<size_t> best;
    float bestDistance = std::numeric_limits<float>::max();
    // Running for the button: the alarm comes anyway unless it falls now.
    for (size_t i = 0; i < guards.size(); ++i) {
        if (!guards[i].isAlert || !guards[i].inLineOfFire) continue;
        const float d = glm::length(Flat(guards[i].feet - shooter));
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    if (best) return best;
    // Cones are ordered with the current one first, so a limit of 1 ignores the remembered poses.
    const size_t poses = caution == Caution::Now ? 1 : std::numeric_limits<size_t>::max();
    for (size_t i = 0; i < guards.size(); ++i) {
        const GuardView& g = guards[i];
        if (!g.isStill || !g.inLineOfFire) continue;
        const std::vector<glm::vec3> body = g.isFixed
                                                ? std::vector<glm::vec3>{g.feet}
                                                : BodyLandingPoints(g.feet, g.feet - shooter, m);
        bool seen = false;
        for (size_t j = 0; j < guards.size() && !seen; ++j) {
            // A guard's own cones are skipped, or it would veto the shot at itself.
            if (j != i) seen = AnyConeSees(guards[j].cones, poses, body, m, walls);
        }
        if (seen) continue;
        const float d = glm::length(Flat(g.feet - shooter));
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

}  // namespace fletch::autoplay
