#include "engine/prefs/prefs_store.h"

#include "engine/core/log.h"

#include <fmt/format.h>
#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

namespace engine {
namespace fs = std::filesystem;

namespace {

// Marks the file as ours in the SQLite header ("FlPr"), so another program's database is
// never mistaken for preferences.
constexpr int32_t kApplicationId = 0x466C5072;
constexpr int kSchemaVersion = 1;
// How long a write waits for another process (a `fletch prefs` command) holding the lock.
constexpr int kBusyTimeoutMs = 1000;

constexpr const char* kCreateSchema =
    "CREATE TABLE IF NOT EXISTS prefs("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type INTEGER NOT NULL CHECK(type IN (0, 1, 2)),"
    " value NOT NULL"  // no declared type: SQLite keeps the value as it was bound
    ") WITHOUT ROWID;";
constexpr const char* kSelect = "SELECT type, value FROM prefs WHERE key = ?1";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kDelete = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM prefs";
constexpr const char* kAll = "SELECT key, type, value FROM prefs ORDER BY key";

const char* kFallbackNote = "progress will not be saved this session";

struct Row {
    std::string key;
    PrefsType type = PrefsType::Int;
    // Exactly one of these is meaningful, by type.
    int64_t i = 0;
    double f = 0;
    std::string s;
};

std::string_view ColumnText(sqlite3_stmt* s, int col) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
    return p ? std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(s, col)))
             : std::string_view();
}

// Resets a statement when the call that used it ends, so no read lock is held between calls.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt* s) : _s(s) {}
    ~StatementUse() {
        sqlite3_reset(_s);
        sqlite3_clear_bindings(_s);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    sqlite3_stmt* _s;
};

// An empty view may have a null data pointer, which SQLite would bind as NULL, not "".
const char* TextData(std::string_view text) {
    return text.data() ? text.data() : "";
}

void BindKey(sqlite3_stmt* s, std::string_view key) {
    sqlite3_bind_text64(s, 1, TextData(key), key.size(), SQLITE_STATIC, SQLITE_UTF8);
}

bool IsDamageCode(int rc) {
    rc &= 0xff;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

std::string Reason(sqlite3* db, int rc) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    const int primary = rc & 0xff;
    if (primary == SQLITE_READONLY) return "the file or its folder is read-only: " + text;
    // For failures of the file system, the system's reason says more ("Permission denied").
    const int sys = db ? sqlite3_system_errno(db) : 0;
    if (sys != 0 &&
        (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR || primary == SQLITE_PERM))
        text += fmt::format(": {}", std::generic_category().message(sys));
    return text;
}

// Runs a statement that yields one integer. On failure returns the SQLite code.
int QueryInt(sqlite3* db, const char* sql, int64_t& out) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            out = sqlite3_column_int64(s, 0);
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_ERROR;
        }
    }
    sqlite3_finalize(s);
    return rc;
}

int QueryText(sqlite3* db, const char* sql, std::string& out) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            out = std::string(ColumnText(s, 0));
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_ERROR;
        }
    }
    sqlite3_finalize(s);
    return rc;
}

// SQLite URIs need '%', '?' and '#' escaped in the path.
std::string FileUri(const std::string& path, const char* query) {
    std::string uri = "file:";
    for (char c : path) {
        if (c == '%' || c == '?' || c == '#')
            uri += fmt::format("%{:02X}", static_cast<unsigned char>(c));
        else
            uri += c;
    }
    return uri + "?" + query;
}

// Returns SQLITE_DONE when every row was read.
int ReadRows(sqlite3_stmt* all, std::vector<Row>& rows) {
    StatementUse use(all);
    int rc;
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
        Row r;
        r.key = std::string(ColumnText(all, 0));
        const int type = sqlite3_column_int(all, 1);
        if (type == static_cast<int>(PrefsType::Int)) {
            r.type = PrefsType::Int;
            r.i = sqlite3_column_int64(all, 2);
        } else if (type == static_cast<int>(PrefsType::Float)) {
            r.type = PrefsType::Float;
            r.f = sqlite3_column_double(all, 2);
        } else {
            r.type = PrefsType::String;
            r.s = std::string(ColumnText(all, 2));
        }
        rows.push_back(std::move(r));
    }
    return rc;
}

// "<path>.damaged-YYYYMMDD-HHMMSS", with "-2", "-3", ... if that name is taken.
std::string SetAsideName(const std::string& path) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = fmt::format("{}.damaged-{}", path, stamp);
    std::string name = base;
    std::error_code ec;
    for (int n = 2; fs::exists(fs::symlink_status(name, ec)); ++n)
        name = fmt::format("{}-{}", base, n);
    return name;
}

// The float's shortest decimal form as a double, so 0.1f dumps as 0.1, not 0.10000000149.
double ShortestDouble(float f) {
    const std::string text = fmt::format("{}", f);
    double d = f;
    std::from_chars(text.data(), text.data() + text.size(), d);
    return d;
}

}  // namespace

std::string_view PrefsTypeName(PrefsType type) {
    switch (type) {
        case PrefsType::Int:
            return "int";
        case PrefsType::Float:
            return "float";
        case PrefsType::String:
            return "string";
    }
    return "unknown";
}

struct PrefsStore::Impl {
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    sqlite3_stmt* eraseAll = nullptr;
    sqlite3_stmt* all = nullptr;
    // Names the store in log lines.
    std::string name = "in-memory preferences";
    // Set after a logged failure, so a failing disk gives one line, not one per frame; cleared
    // by the next success of the same kind.
    bool readFailing = false;
    bool writeFailing = false;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        for (sqlite3_stmt* s : {select, upsert, erase, eraseAll, all}) sqlite3_finalize(s);
        sqlite3_close(db);
    }

    int Prepare() {
        struct {
            sqlite3_stmt** out;
            const char* sql;
        } const statements[] = {
            {&select, kSelect},      {&upsert, kUpsert}, {&erase, kDelete},
            {&eraseAll, kDeleteAll}, {&all, kAll},
        };
        for (const auto& st : statements) {
            const int rc =
                sqlite3_prepare_v3(db, st.sql, -1, SQLITE_PREPARE_PERSISTENT, st.out, nullptr);
            if (rc != SQLITE_OK) return rc;
        }
        return SQLITE_OK;
    }

    void Failed(bool& failing, std::string_view what, std::string_view key, int rc) {
        if (failing) return;
        failing = true;
        Log::Error(
            "preferences: cannot {} '{}' in {} ({}); further errors are not logged until "
            "the store works again",
            what, key, name, Reason(db, rc));
    }

    // Runs a lookup of `key`; `onRow` sees the type and the statement at the value column.
    template <class F>
    void Find(std::string_view key, F&& onRow) {
        StatementUse use(select);
        BindKey(select, key);
        const int rc = sqlite3_step(select);
        if (rc == SQLITE_ROW) {
            readFailing = false;
            onRow(sqlite3_column_int(select, 0), select);
        } else if (rc == SQLITE_DONE) {
            readFailing = false;
        } else {
            Failed(readFailing, "read", key, rc);
        }
    }

    void ReadAll(std::vector<Row>& rows) {
        const int rc = ReadRows(all, rows);
        if (rc == SQLITE_DONE)
            readFailing = false;
        else
            Failed(readFailing, "list", "every key", rc);
    }

    void Run(sqlite3_stmt* s, std::string_view what, std::string_view key) {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        if (rc == SQLITE_DONE)
            writeFailing = false;
        else
            Failed(writeFailing, what, key, rc);
    }
};

namespace {

using Impl = PrefsStore::Impl;

std::unique_ptr<Impl> MemoryImpl() {
    auto impl = std::make_unique<Impl>();
    int rc =
        sqlite3_open_v2(":memory:", &impl->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(impl->db, kCreateSchema, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = impl->Prepare();
    if (rc != SQLITE_OK) {
        // Only out of memory gets here; there is nothing better to fall back to.
        Log::Error("preferences: cannot create the in-memory store ({})", sqlite3_errstr(rc));
        std::abort();
    }
    return impl;
}

struct Attempt {
    enum Kind { Ready, Damaged, Unusable } kind = Unusable;
    std::string reason;
    std::unique_ptr<Impl> impl;
};

Attempt Fail(Attempt::Kind kind, std::string reason) {
    Attempt a;
    a.kind = kind;
    a.reason = std::move(reason);
    return a;
}

Attempt FailCode(sqlite3* db, int rc) {
    return Fail(IsDamageCode(rc) ? Attempt::Damaged : Attempt::Unusable, Reason(db, rc));
}

// True when the file exists, is not empty and does not start like an SQLite database. Such a
// file is judged without SQLite, which would otherwise open (and on close, clean up) journal
// files lying next to it.
bool LacksSqliteMagic(const std::string& path) {
    static constexpr char kMagic[] = "SQLite format 3";  // with its NUL: the first 16 bytes
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char head[sizeof kMagic] = {};
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return n > 0 && std::memcmp(head, kMagic, std::min(n + 1, sizeof kMagic)) != 0;
}

// Opens `path` and checks it is one of our databases, creating the schema in a new file.
// Nothing is written to a file until it has passed the checks, so a file set aside is
// exactly what was found.
Attempt TryOpen(const std::string& path) {
    if (LacksSqliteMagic(path)) return Fail(Attempt::Damaged, "file is not a database");
    auto impl = std::make_unique<Impl>();
    impl->name = path;
    sqlite3*& db = impl->db;
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return FailCode(db, rc);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Until the file is known to be ours, closing must not checkpoint a log into it.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // Reading the header is the first real access: garbage fails here with "not a database".
    int64_t appId = 0, version = 0, objects = 0;
    if ((rc = QueryInt(db, "PRAGMA application_id", appId)) != SQLITE_OK ||
        (rc = QueryInt(db, "PRAGMA user_version", version)) != SQLITE_OK ||
        (rc = QueryInt(db, "SELECT count(*) FROM sqlite_schema", objects)) != SQLITE_OK)
        return FailCode(db, rc);
    const bool readOnly = sqlite3_db_readonly(db, "main") == 1;

    const bool fresh = appId == 0 && version == 0 && objects == 0;
    if (fresh) {
        if (readOnly) return Fail(Attempt::Unusable, "the file is read-only");
    } else if (appId != kApplicationId) {
        return Fail(Attempt::Damaged,
                    appId == 0 ? fmt::format("an SQLite database of another program, {} schema "
                                             "objects and no preferences marker",
                                             objects)
                               : fmt::format("an SQLite database of another program, application "
                                             "id 0x{:08x}",
                                             static_cast<uint32_t>(appId)));
    } else if (version != kSchemaVersion) {
        return Fail(Attempt::Damaged,
                    fmt::format("preferences schema version {}, this build reads version {}",
                                version, kSchemaVersion));
    } else {
        std::string check;
        if ((rc = QueryText(db, "PRAGMA quick_check(1)", check)) != SQLITE_OK)
            return FailCode(db, rc);
        if (check != "ok") {
            std::replace(check.begin(), check.end(), '\n', ' ');  // one log line
            return Fail(Attempt::Damaged, "integrity check failed: " + check);
        }
        if ((rc = impl->Prepare()) != SQLITE_OK) {
            // Our marker but no table of the right shape ("no such table/column"): someone
            // else wrote this file. A busy or failing disk is no reason to move it aside.
            const bool wrongShape = (rc & 0xff) == SQLITE_ERROR || IsDamageCode(rc);
            return Fail(wrongShape ? Attempt::Damaged : Attempt::Unusable,
                        "no usable preferences table: " + Reason(db, rc));
        }
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

    if (!readOnly) {
        std::string mode;
        if ((rc = QueryText(db, "PRAGMA journal_mode = WAL", mode)) != SQLITE_OK)
            return FailCode(db, rc);
        // NORMAL in WAL mode: a commit is in the file once the call returns (a killed process
        // loses nothing); only a power cut can lose the last commits. Without WAL (a file
        // system with no shared memory) FULL keeps the same promise.
        const char* sync =
            mode == "wal" ? "PRAGMA synchronous = NORMAL" : "PRAGMA synchronous = FULL";
        if (mode != "wal")
            Log::Warning(
                "preferences: {} cannot use write-ahead logging (journal mode {}); "
                "writes will be slower",
                path, mode);
        if ((rc = sqlite3_exec(db, sync, nullptr, nullptr, nullptr)) != SQLITE_OK)
            return FailCode(db, rc);
    }
    if (fresh) {
        const std::string create = fmt::format(
            "BEGIN IMMEDIATE; {} PRAGMA application_id = {}; PRAGMA user_version = {}; COMMIT;",
            kCreateSchema, kApplicationId, kSchemaVersion);
        if ((rc = sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr)) != SQLITE_OK ||
            (rc = impl->Prepare()) != SQLITE_OK)
            return FailCode(db, rc);
    }
    Attempt a;
    if (readOnly) {
        a.kind = Attempt::Unusable;
        a.reason = "the file is read-only";
    } else {
        a.kind = Attempt::Ready;
    }
    a.impl = std::move(impl);
    return a;
}

// What an unwritable file holds, so the session starts from the player's progress. Tries a
// normal read-only open, then an immutable one (a read-only folder where SQLite cannot make
// its shared-memory file).
std::optional<std::vector<Row>> Salvage(const std::string& path) {
    for (const char* query : {"mode=ro", "immutable=1"}) {
        Impl impl;
        const std::string uri = FileUri(path, query);
        if (sqlite3_open_v2(uri.c_str(), &impl.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                            nullptr) != SQLITE_OK)
            continue;
        int64_t appId = 0;
        if (QueryInt(impl.db, "PRAGMA application_id", appId) != SQLITE_OK) continue;
        if (appId != kApplicationId) return std::nullopt;
        if (sqlite3_prepare_v2(impl.db, kAll, -1, &impl.all, nullptr) != SQLITE_OK)
            return std::nullopt;
        std::vector<Row> rows;
        if (ReadRows(impl.all, rows) == SQLITE_DONE) return rows;
    }
    return std::nullopt;
}

void Insert(Impl& impl, const Row& r) {
    BindKey(impl.upsert, r.key);
    sqlite3_bind_int(impl.upsert, 2, static_cast<int>(r.type));
    switch (r.type) {
        case PrefsType::Int:
            sqlite3_bind_int64(impl.upsert, 3, r.i);
            break;
        case PrefsType::Float:
            sqlite3_bind_double(impl.upsert, 3, r.f);
            break;
        case PrefsType::String:
            sqlite3_bind_text64(impl.upsert, 3, TextData(r.s), r.s.size(), SQLITE_STATIC,
                                SQLITE_UTF8);
            break;
    }
    impl.Run(impl.upsert, "write", r.key);
}

}  // namespace

namespace {
std::atomic<uint64_t> g_revision{0};
void Touched() {
    g_revision.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

uint64_t PrefsStore::Revision() {
    return g_revision.load(std::memory_order_relaxed);
}

// A new store (a store opened again included) may hold other values than the last.
PrefsStore::PrefsStore() {
    Touched();
}
PrefsStore::~PrefsStore() = default;

std::unique_ptr<PrefsStore> PrefsStore::OpenInMemory() {
    std::unique_ptr<PrefsStore> store(new PrefsStore());
    store->_impl = MemoryImpl();
    return store;
}

std::unique_ptr<PrefsStore> PrefsStore::Open(const std::string& path) {
    std::unique_ptr<PrefsStore> store(new PrefsStore());
    store->_path = path;
    auto inMemory = [&](std::vector<Row> rows = {}) {
        store->_impl = MemoryImpl();
        store->_impl->name = fmt::format("in-memory preferences (instead of {})", path);
        for (const Row& r : rows) Insert(*store->_impl, r);
        return std::move(store);
    };

    if (path.empty()) {
        Log::Error("preferences: no home folder to keep them in (HOME is unset); {}",
                   kFallbackNote);
        return inMemory();
    }
    std::error_code ec;
    const fs::path folder = fs::path(path).parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) {
            Log::Error("preferences: cannot create folder {} for {} ({}); {}", folder.string(),
                       path, ec.message(), kFallbackNote);
            return inMemory();
        }
    }

    // SQLite would open a missing file in a read-only folder as an empty read-only database
    // and fail only at the first read, with a less telling reason.
    const std::string folderName = folder.empty() ? "." : folder.string();
    if (!fs::exists(fs::symlink_status(path, ec)) && access(folderName.c_str(), W_OK | X_OK) != 0) {
        const int error = errno;
        Log::Error("preferences: cannot create {} (folder {}: {}); {}", path, folderName,
                   std::generic_category().message(error), kFallbackNote);
        return inMemory();
    }

    Attempt a = TryOpen(path);
    if (a.kind == Attempt::Damaged) {
        a.impl.reset();
        const std::string aside = SetAsideName(path);
        if (std::rename(path.c_str(), aside.c_str()) != 0) {
            const int error = errno;
            Log::Error(
                "preferences: {} is not a usable preferences database ({}) and cannot be "
                "moved aside ({}); {}",
                path, a.reason, std::generic_category().message(error), kFallbackNote);
            return inMemory();
        }
        // The journal files belong to the damaged file: left in place, SQLite would pair
        // them with the new database.
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            const std::string from = path + suffix;
            if (fs::exists(fs::symlink_status(from, ec)))
                std::rename(from.c_str(), (aside + suffix).c_str());
        }
        Log::Error(
            "preferences: {} is not a usable preferences database ({}); moved it to {} "
            "and started with default preferences",
            path, a.reason, aside);
        store->_setAsidePath = aside;
        a = TryOpen(path);
    }
    if (a.kind == Attempt::Ready) {
        store->_impl = std::move(a.impl);
        store->_persistent = true;
        return store;
    }
    // SQLite's own reason for a read-only mount names a journal file it could not find; the
    // file system says what is really wrong.
    std::string reason = a.reason;
    if (access(path.c_str(), W_OK) != 0 && errno != ENOENT) {
        reason = fmt::format("{}: {}", std::generic_category().message(errno), path);
    } else if (access(folderName.c_str(), W_OK | X_OK) != 0) {
        reason = fmt::format("{}: folder {}", std::generic_category().message(errno), folderName);
    }
    Log::Error("preferences: cannot write {} ({}); {}", path, reason, kFallbackNote);
    std::vector<Row> rows;
    if (a.impl) {
        store->_readOnlyCopy = ReadRows(a.impl->all, rows) == SQLITE_DONE;
        a.impl.reset();
    } else if (a.kind == Attempt::Unusable && store->_setAsidePath.empty()) {
        if (std::optional<std::vector<Row>> salvaged = Salvage(path)) {
            rows = std::move(*salvaged);
            store->_readOnlyCopy = true;
        }
    }
    auto fallback = inMemory(std::move(rows));
    return fallback;
}

std::string PrefsStore::DefaultPath() {
    // Per the XDG base-directory rules, an empty or relative XDG_DATA_HOME is ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / "fletch" / "prefs.sqlite3").string();
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] != '\0') {
        home = h;
    } else {
        std::vector<char> buffer(16384);
        passwd pw{};
        passwd* found = nullptr;
        if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->pw_dir)
            home = found->pw_dir;
    }
    if (home.empty()) return {};
    return (fs::path(home) / ".local" / "share" / "fletch" / "prefs.sqlite3").string();
}

int PrefsStore::GetInt(std::string_view key, int defaultValue) const {
    int result = defaultValue;
    _impl->Find(key, [&](int type, sqlite3_stmt* s) {
        if (type != static_cast<int>(PrefsType::Int) || sqlite3_column_type(s, 1) != SQLITE_INTEGER)
            return;
        const int64_t v = sqlite3_column_int64(s, 1);
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            result = static_cast<int>(v);
    });
    return result;
}

std::optional<int64_t> PrefsStore::GetInt64(std::string_view key) const {
    std::optional<int64_t> result;
    _impl->Find(key, [&](int type, sqlite3_stmt* s) {
        if (type == static_cast<int>(PrefsType::Int) && sqlite3_column_type(s, 1) == SQLITE_INTEGER)
            result = sqlite3_column_int64(s, 1);
    });
    return result;
}

float PrefsStore::GetFloat(std::string_view key, float defaultValue) const {
    float result = defaultValue;
    _impl->Find(key, [&](int type, sqlite3_stmt* s) {
        if (type == static_cast<int>(PrefsType::Float) && sqlite3_column_type(s, 1) == SQLITE_FLOAT)
            result = static_cast<float>(sqlite3_column_double(s, 1));
    });
    return result;
}

std::string PrefsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    std::string result(defaultValue);
    _impl->Find(key, [&](int type, sqlite3_stmt* s) {
        if (type == static_cast<int>(PrefsType::String) && sqlite3_column_type(s, 1) == SQLITE_TEXT)
            result = std::string(ColumnText(s, 1));
    });
    return result;
}

void PrefsStore::SetInt(std::string_view key, int value) {
    Touched();
    BindKey(_impl->upsert, key);
    sqlite3_bind_int(_impl->upsert, 2, static_cast<int>(PrefsType::Int));
    sqlite3_bind_int64(_impl->upsert, 3, value);
    _impl->Run(_impl->upsert, "write", key);
}

void PrefsStore::SetFloat(std::string_view key, float value) {
    if (!std::isfinite(value)) {
        Log::Error(
            "preferences: refused to store {} under '{}' in {}: only finite numbers can "
            "be stored",
            value, key, _impl->name);
        return;
    }
    Touched();
    BindKey(_impl->upsert, key);
    sqlite3_bind_int(_impl->upsert, 2, static_cast<int>(PrefsType::Float));
    sqlite3_bind_double(_impl->upsert, 3, value);
    _impl->Run(_impl->upsert, "write", key);
}

void PrefsStore::SetString(std::string_view key, std::string_view value) {
    Touched();
    BindKey(_impl->upsert, key);
    sqlite3_bind_int(_impl->upsert, 2, static_cast<int>(PrefsType::String));
    // Texts over SQLite's limit (1e9 bytes) fail the write, which is logged.
    sqlite3_bind_text64(_impl->upsert, 3, TextData(value), value.size(), SQLITE_STATIC,
                        SQLITE_UTF8);
    _impl->Run(_impl->upsert, "write", key);
}

bool PrefsStore::HasKey(std::string_view key) const {
    return TypeOf(key).has_value();
}

std::optional<PrefsType> PrefsStore::TypeOf(std::string_view key) const {
    std::optional<PrefsType> result;
    _impl->Find(key, [&](int type, sqlite3_stmt*) { result = static_cast<PrefsType>(type); });
    return result;
}

void PrefsStore::DeleteKey(std::string_view key) {
    Touched();
    BindKey(_impl->erase, key);
    _impl->Run(_impl->erase, "delete", key);
}

void PrefsStore::DeleteAll() {
    Touched();
    _impl->Run(_impl->eraseAll, "delete", "every key");
}

std::vector<std::string> PrefsStore::Keys() const {
    std::vector<Row> rows;
    _impl->ReadAll(rows);
    std::vector<std::string> keys;
    keys.reserve(rows.size());
    for (Row& r : rows) keys.push_back(std::move(r.key));
    return keys;
}

std::string PrefsStore::DumpJson(int indent) const {
    std::vector<Row> rows;
    _impl->ReadAll(rows);
    nlohmann::json out = nlohmann::json::object();
    for (const Row& r : rows) {
        nlohmann::json& entry = out[r.key];
        entry["type"] = PrefsTypeName(r.type);
        switch (r.type) {
            case PrefsType::Int:
                entry["value"] = r.i;
                break;
            case PrefsType::Float:
                entry["value"] = ShortestDouble(static_cast<float>(r.f));
                break;
            case PrefsType::String:
                entry["value"] = r.s;
                break;
        }
    }
    return out.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace engine
