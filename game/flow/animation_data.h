#pragma once
// The animation clips and controllers of data/animation, loaded on demand: the game loads
// them at start-up, but scenes built straight by tests and tools load them here when a rig
// first needs a controller.

#include <string_view>

namespace fletch {

// Loads the data folder's animation files unless `controller` is already known. A folder
// that failed is not read again (one error line), another folder is. Returns whether the
// controller is known afterwards.
bool EnsureAnimationController(std::string_view controller);

}  // namespace fletch
