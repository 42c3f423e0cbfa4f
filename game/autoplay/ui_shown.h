#pragma once
// What the autoplayer's page steps read off the screen, as a player looks at it.

#include <string_view>

namespace fletch::autoplay {

// Whether the interface object at `path` is shown (found and active in its hierarchy) in the
// running engine's interface.
bool Shown(std::string_view path);

}  // namespace fletch::autoplay
