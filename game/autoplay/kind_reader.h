#pragma once
// What the autoplayer reads off the screen about the kinds of the cast beyond the plain
// guard: where a shot kills (an armoured guard only through the face under its helmet) and
// the surveillance cameras of a station (their head, their sweep, whether they are broken).
// Only what a player sees; nothing here changes the game.

#include "game/autoplay/sight_judge.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <vector>

namespace engine {
class SceneCamera;
}

namespace fletch {

class Enemy;
class LevelPreset;
class SurveillanceCamera;

namespace autoplay {

// Where to put the shot on a guard: the face for a helmeted (armoured) guard, else the
// middle of the chest. World, metres.
glm::vec3 AimPointOf(const Enemy& guard);

// The working or broken cameras of the station, in order.
std::vector<SurveillanceCamera*> StationCameras(const LevelPreset& station);

// A camera as the sight judge sees it: a watcher that does not fall when shot. Its cones are
// its cone now and the whole sweep a player has watched (none while it is broken); it is a
// target while it works and its head is on screen.
GuardView ViewCamera(const SurveillanceCamera& camera, bool headOnScreen);

// Where the camera's head is, world.
glm::vec3 CameraHeadPoint(const SurveillanceCamera& camera);

}  // namespace autoplay
}  // namespace fletch
