#pragma once
// The game's current preference store, reached statically like a global PlayerPrefs:
//
//     engine::Prefs::Open(path);                 // at start-up (app: --prefs F or DefaultPath)
//     int level = engine::Prefs::GetInt("Level", 0);
//     engine::Prefs::SetInt("Level", level + 1); // committed when the call returns
//     engine::Prefs::Close();                    // at shut-down (optional)
//
// Before Open (or after Close), the first use logs one error and opens an in-memory store,
// which stays current until the next Open: a forgotten Open loses progress but never
// crashes. Main thread only.

#include "engine/prefs/prefs_store.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Prefs {
public:
    // Closes the current store, then opens `path` (see PrefsStore::Open) and makes it current.
    static PrefsStore& Open(const std::string& path);
    // Open(PrefsStore::DefaultPath()).
    static PrefsStore& OpenDefault();
    // Makes a fresh in-memory store current (tests, tools).
    static PrefsStore& OpenInMemory();
    // Closes the current store, if any.
    static void Close();
    // True after Open/OpenDefault/OpenInMemory until Close; the fallback store does not count.
    static bool IsOpen();
    // The current store; see the header comment for what happens when none is open.
    static PrefsStore& Current();

    static int GetInt(std::string_view key, int defaultValue = 0) {
        return Current().GetInt(key, defaultValue);
    }
    static float GetFloat(std::string_view key, float defaultValue = 0.0f) {
        return Current().GetFloat(key, defaultValue);
    }
    static std::string GetString(std::string_view key, std::string_view defaultValue = {}) {
        return Current().GetString(key, defaultValue);
    }
    static void SetInt(std::string_view key, int value) { Current().SetInt(key, value); }
    static void SetFloat(std::string_view key, float value) { Current().SetFloat(key, value); }
    static void SetString(std::string_view key, std::string_view value) {
        Current().SetString(key, value);
    }
    static bool HasKey(std::string_view key) { return Current().HasKey(key); }
    static void DeleteKey(std::string_view key) { Current().DeleteKey(key); }
    static void DeleteAll() { Current().DeleteAll(); }
    static std::vector<std::string> Keys() { return Current().Keys(); }
};

}  // namespace engine
