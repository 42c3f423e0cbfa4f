#pragma once
// The per-installation key/value preference store: named ints, floats and strings that
// survive restarts (the player's progress and options live here).
//
// Storage is one SQLite database file. Every read goes to the database, so a value written
// through one store (or by another process, such as `fletch prefs reset`) is seen at once.
// Every write is its own committed transaction in WAL mode with synchronous=NORMAL: once a
// Set call returns, the value survives the process being killed. A power cut may lose the
// last few writes but never damages the file.
//
// Types are stored with the value. A Get of the wrong type returns the caller's default
// (an int key holding a float reads as the default from GetInt, and so on), and a Set
// replaces both the value and its type.
//
// The store never fails from the game's point of view:
// - a file that is not one of our preference databases (garbage, truncated, another
//   program's SQLite database, failed integrity check) is renamed next to itself as
//   "<file>.damaged-YYYYMMDD-HHMMSS" (never deleted), one error line names both files, and
//   the store starts empty;
// - a location that cannot be written (read-only file or folder, a folder that cannot be
//   created) logs one error line and the store runs in memory for this session, starting
//   from whatever the file held if it could be read.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class PrefsType { Int = 0, Float = 1, String = 2 };

// "int", "float" or "string", as in DumpJson.
std::string_view PrefsTypeName(PrefsType type);

class PrefsStore {
public:
    // Opens (or creates) the database at `path`, creating missing folders. Never returns null;
    // see the header comment for what happens to a damaged file or an unwritable location.
    static std::unique_ptr<PrefsStore> Open(const std::string& path);
    // A store that lives only as long as the object (tests, fallback).
    static std::unique_ptr<PrefsStore> OpenInMemory();

    // $XDG_DATA_HOME/fletch/prefs.sqlite3 when XDG_DATA_HOME is set to an absolute path,
    // else $HOME/.local/share/fletch/prefs.sqlite3 (the home folder from the password
    // database when HOME is unset). Empty when no home folder can be found. Creates nothing:
    // Open creates the folders.
    static std::string DefaultPath();

    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

    // The stored integer as it is, even outside the range of an int; nothing when the key
    // is absent or holds another type. For readers that repair out-of-range values.
    std::optional<int64_t> GetInt64(std::string_view key) const;

    void SetInt(std::string_view key, int value);
    // NaN and infinities cannot be stored (JSON and SQLite have no place for them): the call
    // logs an error and leaves the key unchanged.
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    // The stored type of `key`, or nothing when absent.
    std::optional<PrefsType> TypeOf(std::string_view key) const;
    void DeleteKey(std::string_view key);
    // Removes every key: `fletch prefs reset`.
    void DeleteAll();
    // Every stored key, sorted by byte value.
    std::vector<std::string> Keys() const;

    // One JSON object with every stored key, sorted:
    // {"Level": {"type": "int", "value": 3}, "Name": {"type": "string", "value": "x"}}.
    // `indent` < 0 gives one line; otherwise that many spaces per level. Text that is not
    // valid UTF-8 is written with U+FFFD in place of the bad bytes.
    std::string DumpJson(int indent = -1) const;

    // The database file, or empty for an in-memory store.
    const std::string& Path() const { return _path; }
    // False when running in memory (by request or because the file could not be written).
    bool IsPersistent() const { return _persistent; }
    // True when the file could be read but not written (a read-only file, folder or mount):
    // the store runs in memory from a copy of what the file holds.
    bool IsReadOnlyCopy() const { return _readOnlyCopy; }
    // Where a damaged file found at open was moved to; empty when none was.
    const std::string& SetAsidePath() const { return _setAsidePath; }

    // Counts the writes and deletions made through any store of this process, and every
    // open: a reader that shows a stored value can skip reading it again until this moves.
    static uint64_t Revision();

    // The SQLite connection and statements; defined in prefs_store.cpp only.
    struct Impl;

private:
    PrefsStore();

    std::unique_ptr<Impl> _impl;
    std::string _path;
    std::string _setAsidePath;
    bool _persistent = false;
    bool _readOnlyCopy = false;
};

}  // namespace engine
