#pragma once
// `fletch prefs dump`: every stored key, and every key of the game's catalogue that is not
// stored yet with its default and "stored": false.

#include <string>

namespace engine {
class PrefsStore;
}

namespace fletch {

std::string DumpPrefsWithDefaults(const engine::PrefsStore& store);

}  // namespace fletch
