#pragma once
// Everything the game registers with the engine before the first frame: templates, the
// scenes Init and Game, and the first scene load.

#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace fletch {

// Loads and checks every settings asset; on a faulty file returns false with the message
// (FILE: PATH: what is wrong) in `error`.
bool LoadGameData(std::string& error);

// Registers the game with the engine and asks for the Init scene.
void SetUpGame(engine::Engine& engine);

}  // namespace fletch
