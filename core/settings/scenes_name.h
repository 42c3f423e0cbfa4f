#pragma once
// The game's scenes. A scene is loaded by the text of its value, so the scene list holds
// scenes named exactly "Init" and "Game".

#include <string_view>

namespace fletch {

enum class ScenesName { Init = 0, Game = 1 };

// "Init", "Game"; empty for a value outside the enumeration.
std::string_view ScenesNameText(ScenesName scene);
// The value named `text` (exact spelling); false when there is none.
bool ParseScenesName(std::string_view text, ScenesName& out);

}  // namespace fletch
