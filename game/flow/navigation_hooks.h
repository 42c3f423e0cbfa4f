#pragma once
// How levels reach the navigation system, which the game scene provides:
//   buildNavMesh(level)      at the end of an escape level's first frame: build the
//                            navigation mesh of the level's static scenery (its
//                            SceneryPiece objects with IsStatic), so enemies can find paths.
//   removeAllNavigationData  when an escape level is left, before the next level is built:
//                            drop every navigation mesh and agent of the old level.
// A hook left empty does nothing; the level manager logs that once per manager.

#include <functional>

namespace fletch {

class Level;

struct NavigationHooks {
    std::function<void(Level& level)> buildNavMesh;
    std::function<void()> removeAllNavigationData;
};

}  // namespace fletch
