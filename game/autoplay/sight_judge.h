#pragma once
// What a careful player reads off the screen before a shot: the cones of the guards, where
// a body will fall, and which guard can be shot without another one seeing the body.
// Plain geometry over what is drawn (cones, guards, walls); no game objects, so the rules
// can be checked on their own.

#include <glm/vec3.hpp>

#include <functional>
#include <optional>
#include <vector>

namespace fletch::autoplay {

// A cone as drawn on the floor: the eye, the axis's world yaw, half the opening and the reach.
struct SightCone {
    glm::vec3 eye{0.0f};      // world, metres
    float yawDegrees = 0.0f;  // world yaw of the axis; 0 looks along +Z
    float halfAngle = 25.0f;  // degrees
    float radius = 10.0f;     // metres
};

// Whether the straight line from `from` to `to` is cut by a wall (true: cut).
using WallQuery = std::function<bool(const glm::vec3& from, const glm::vec3& to)>;

// Safety margins: the drawn cone is widened so a body rolling a little further still counts.
struct SightMargins {
    float angleDegrees = 6.0f;  // added to the half-angle
    float metres = 1.0f;        // added to the reach
    float bodyThrow = 3.5f;     // metres a body may fly beyond its feet, along the shot
    float bodyStep = 0.5f;      // metres between the checked points of that throw
    float bodyLift = 0.3f;      // metres above the feet where a lying body is looked for
};

// Whether `cone` (widened by `m`) covers `point`, on the horizontal plane, and no wall cuts
// the line from the eye to it.
bool ConeSees(const SightCone& cone, const glm::vec3& point, const SightMargins& m,
              const WallQuery& walls);

// The points a body may come to rest on: from the feet along the shot's horizontal
// direction `shot` for the throw distance, lifted to lying height.
std::vector<glm::vec3> BodyLandingPoints(const glm::vec3& feet, const glm::vec3& shot,
                                         const SightMargins& m);

// One guard of the station as the player sees it.
struct GuardView {
    glm::vec3 feet{0.0f};       // world, metres
    bool isAlert = false;       // running for the alarm
    bool isStill = false;       // has not moved for a moment (a walker is not shot on the move)
    bool inLineOfFire = false;  // on screen with nothing in front of its chest
    bool isFixed = false;       // a camera: shot, it stays where it is (nothing falls)
    // Its cone now, then every other pose it has been seen in at this station.
    std::vector<SightCone> cones;
};

enum class Caution {
    Remembered,  // no other guard's cone, now or as seen before, covers the body
    Now,         // no other guard's cone covers it now
};

// The guard to shoot from `shooter`, or none (wait). An alerted guard in the line of fire is
// shot at once. Otherwise a still guard whose body no other guard can see, by `caution`;
// the nearest of those.
std::optional<size_t> ChooseTarget(const std::vector<GuardView>& guards, const glm::vec3& shooter,
                                   Caution caution, const SightMargins& m, const WallQuery& walls);

}  // namespace fletch::autoplay
