#pragma once
// Everything the game registers with the engine before the first frame: templates, the
// scenes Init and Game, and the first scene load.

#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace fletch {

class LevelCatalogue;

// Checks every data file (settings assets, level lists, levels) and loads them; returns the
// faults, one "FILE: PATH: what is wrong" each (none when the data is sound).
std::vector<std::string> LoadGameData();

// Plays only this level (the debug level of the level settings) in the Game scene; empty:
// the level lists. False when no level file has that name (nothing is changed then).
bool SetDebugLevel(const std::string& name);
// The catalogue LoadGameData loaded, or null.
const LevelCatalogue* LoadedCatalogue();

// Registers the game with the engine (templates, the levels, the scenes Init and Game) and
// asks for the Init scene. Needs LoadGameData to have succeeded.
void SetUpGame(engine::Engine& engine);

}  // namespace fletch
