#pragma once
// The way between two stations must not run through solid scenery: the camera rides along it
// at eye height, and a player would see the inside of a block. Checked by `fletch validate`.
//
// The character's body is sampled about every kStep metres along the curve it runs (the
// Catmull-Rom curve through the path's points, from where the run starts: the first point
// after a jump, else the previous station's platform), at the heights kBodyHeights above it;
// a sample counts when it lies more than kSkin inside a solid piece shown in the level's
// theme (Box, Wall, Cylinder; ramps, ladders, fans and ziplines are what the character
// travels on). A curve bulges past its points at sharp corners: that is checked too.

#include <string>
#include <vector>

namespace fletch {

struct LevelData;

namespace travel_path {
inline constexpr float kStep = 0.1f;                         // metres between samples
inline constexpr float kBodyHeights[] = {0.3f, 0.9f, 1.6f};  // metres above the path: the eye last
inline constexpr float kSkin = 0.05f;                        // metres a piece may be grazed
}  // namespace travel_path

// One "FILE: escape.stations[S].path[I]: ..." line per leg and piece it passes through.
std::vector<std::string> CheckTravelPaths(const LevelData& level);

}  // namespace fletch
