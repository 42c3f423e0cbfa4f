// What happens to the preference file when the process dies, when the file is damaged or
// foreign, and when its location cannot be written.

#include "engine/core/log.h"
#include "engine/prefs/prefs_store.h"
#include "tests/engine/prefs/prefs_test_util.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>

#include <cctype>
#include <csignal>
#include <filesystem>
#include <functional>

namespace engine {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RunInChild;
using test::TempDir;
using test::WriteFile;
using ::testing::IsEmpty;

void Exec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// "<path>.damaged-YYYYMMDD-HHMMSS".
bool IsStampedName(const std::string& name, const std::string& path) {
    const std::string prefix = path + ".damaged-";
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string stamp = name.substr(prefix.size());
    if (stamp.size() != 15 || stamp[8] != '-') return false;
    for (size_t i = 0; i < stamp.size(); ++i)
        if (i != 8 && !std::isdigit(static_cast<unsigned char>(stamp[i]))) return false;
    return true;
}

std::string AllLines(const LogCapture& log) {
    std::string all;
    for (const auto& l : log.Lines()) all += l.text + "\n";
    return all;
}

// A real preference file of several pages, written and closed by the store.
std::string MakeRealPrefsFile(const std::string& path) {
    {
        auto store = PrefsStore::Open(path);
        for (int i = 0; i < 200; ++i)
            store->SetString("Key" + std::to_string(i), std::string(300, 'a' + i % 26));
    }
    return ReadFile(path);
}

// ---- A process killed right after a write ----

TEST(PrefsFile, WritesSurviveSigkillRightAfterTheCall) {
    TempDir dir;
    const std::string path = dir / "prefs.sqlite3";
    {
        auto store = PrefsStore::Open(path);
        store->SetInt("Level", 1);
        store->SetInt("LootKey", 5);
    }
    const int status = RunInChild([&] {
        auto store = PrefsStore::Open(path);
        store->SetInt("Level", 2);
        store->SetFloat("MasterVolume", 0.25f);
        store->SetString("RateUsDateShow", "\"2026-12-24T00:00:00.0000000+00:00\"");
        store->DeleteKey("LootKey");
        store->SetInt("XP", 340);
        raise(SIGKILL);  // no destructor, no checkpoint: the writes are only in the log
        return 0;
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_TRUE(fs::exists(path + "-wal"));  // the child really did not close the file

    LogCapture log;
    auto store = PrefsStore::Open(path);
    EXPECT_THAT(log.Lines(), IsEmpty());
    EXPECT_EQ(store->GetInt("Level"), 2);
    EXPECT_EQ(store->GetFloat("MasterVolume"), 0.25f);
    EXPECT_EQ(store->GetString("RateUsDateShow"), "\"2026-12-24T00:00:00.0000000+00:00\"");
    EXPECT_FALSE(store->HasKey("LootKey"));
    EXPECT_EQ(store->GetInt("XP"), 340);
}

// ---- Damaged or foreign files are set aside ----

struct DamagedCase {
    const char* name;
    // Writes the bad file at the given path.
    std::function<void(const std::string&)> make;
    // A fragment of the reason the log line must give.
    const char* reason;
};

void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.name;
}

class PrefsDamagedFile : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(PrefsDamagedFile, IsMovedAsideWithOneErrorAndTheStoreStartsEmpty) {
    TempDir dir;
    const std::string path = dir / "prefs.sqlite3";
    GetParam().make(path);
    const std::string original = ReadFile(path);
    ASSERT_FALSE(original.empty());

    std::unique_ptr<PrefsStore> store;
    {
        LogCapture log;
        store = PrefsStore::Open(path);
        ASSERT_EQ(log.Lines().size(), 1u) << AllLines(log);
        const auto& line = log.Lines()[0];
        EXPECT_EQ(line.level, LogLevel::Error);
        const std::string& aside = store->SetAsidePath();
        EXPECT_TRUE(IsStampedName(aside, path)) << aside;
        EXPECT_THAT(line.text, ::testing::HasSubstr(path + " "));
        EXPECT_THAT(line.text, ::testing::HasSubstr(aside));
        EXPECT_THAT(line.text, ::testing::HasSubstr(GetParam().reason));
        EXPECT_EQ(line.text.find('\n'), std::string::npos);
        EXPECT_TRUE(ReadFile(aside) == original);  // kept byte for byte
    }

    EXPECT_TRUE(store->IsPersistent());
    EXPECT_THAT(store->Keys(), IsEmpty());
    EXPECT_EQ(store->GetInt("Level", 0), 0);
    store->SetInt("Level", 2);
    store.reset();

    LogCapture log;
    store = PrefsStore::Open(path);
    EXPECT_THAT(log.Lines(), IsEmpty());
    EXPECT_EQ(store->SetAsidePath(), "");
    EXPECT_EQ(store->GetInt("Level"), 2);
}

const DamagedCase kDamagedCases[] = {
    {"Garbage", [](const std::string& p) { WriteFile(p, std::string(5000, '\x5a')); },
     "file is not a database"},
    {"TextFile", [](const std::string& p) { WriteFile(p, "Level=3\nXP=10\n"); },
     "file is not a database"},
    {"OnlyTheSqliteMagic",
     [](const std::string& p) { WriteFile(p, std::string("SQLite format 3\0", 16)); },
     "file is not a database"},
    {"TruncatedInsideTheHeader",
     [](const std::string& p) { WriteFile(p, MakeRealPrefsFile(p).substr(0, 60)); }, "malformed"},
    {"TruncatedToTheFirstPage",
     [](const std::string& p) { WriteFile(p, MakeRealPrefsFile(p).substr(0, 4096)); }, "malformed"},
    {"TruncatedToHalf",
     [](const std::string& p) {
         const std::string full = MakeRealPrefsFile(p);
         WriteFile(p, full.substr(0, full.size() / 2));
     },
     "malformed"},
    {"PagesOverwritten",
     [](const std::string& p) {
         std::string bytes = MakeRealPrefsFile(p);
         for (size_t i = 4096; i < bytes.size(); i += 4096)
             bytes.replace(i, 16, std::string(16, '\x7f'));  // b-tree page headers
         WriteFile(p, bytes);
     },
     "integrity check failed"},
    {"ForeignDatabase",
     [](const std::string& p) {
         Exec(p,
              "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('a', 1);");
     },
     "another program"},
    {"ForeignApplicationId",
     [](const std::string& p) { Exec(p, "PRAGMA application_id = 305419896; CREATE TABLE t(x);"); },
     "application id 0x12345678"},
    {"OurMarkerWithoutTable",
     [](const std::string& p) {
         Exec(p, "PRAGMA application_id = 1181503602; PRAGMA user_version = 1; CREATE TABLE t(x);");
     },
     "no usable preferences table"},
    {"NewerSchemaVersion",
     [](const std::string& p) {
         MakeRealPrefsFile(p);
         Exec(p, "PRAGMA user_version = 7;");
     },
     "schema version 7"},
};

INSTANTIATE_TEST_SUITE_P(Cases, PrefsDamagedFile, ::testing::ValuesIn(kDamagedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The damaged file's journal goes with it: left behind, SQLite would pair it with the new file.
TEST(PrefsFile, DamagedFileTakesItsJournalFilesAlong) {
    TempDir dir;
    const std::string path = dir / "prefs.sqlite3";
    WriteFile(path, "not a database at all");
    WriteFile(path + "-wal", "old log");
    WriteFile(path + "-shm", "old index");
    LogCapture log;
    auto store = PrefsStore::Open(path);
    EXPECT_EQ(log.Lines().size(), 1u);
    const std::string aside = store->SetAsidePath();
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(ReadFile(aside + "-wal"), "old log");
    EXPECT_EQ(ReadFile(aside + "-shm"), "old index");
    store->SetInt("Level", 1);
    EXPECT_EQ(store->GetInt("Level"), 1);
}

// A foreign database whose latest rows are still only in its write-ahead log: the copy set
// aside must hold them, so nothing of the other program's data is lost or folded away.
TEST(PrefsFile, ForeignDatabaseIsSetAsideWithItsUncheckpointedLog) {
    TempDir dir;
    const std::string path = dir / "prefs.sqlite3";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode = WAL; CREATE TABLE notes(t TEXT);"
                           "INSERT INTO notes VALUES ('kept');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const std::string file = ReadFile(path), log = ReadFile(path + "-wal");
    ASSERT_FALSE(log.empty());

    LogCapture capture;
    const std::string aside = PrefsStore::Open(path)->SetAsidePath();
    ASSERT_FALSE(aside.empty());
    EXPECT_TRUE(capture.Contains("another program"));
    EXPECT_TRUE(ReadFile(aside) == file);
    EXPECT_TRUE(ReadFile(aside + "-wal") == log);
    ASSERT_EQ(sqlite3_open(aside.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT t FROM notes", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "kept");
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// Two damaged files within one second both survive under distinct names.
TEST(PrefsFile, SetAsideNeverOverwritesAnEarlierOne) {
    TempDir dir;
    const std::string path = dir / "prefs.sqlite3";
    LogCapture log;
    WriteFile(path, "first damaged file");
    const std::string first = PrefsStore::Open(path)->SetAsidePath();
    WriteFile(path, "second damaged file");
    const std::string second = PrefsStore::Open(path)->SetAsidePath();
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(ReadFile(first), "first damaged file");
    EXPECT_EQ(ReadFile(second), "second damaged file");
}

TEST(PrefsFile, EmptyFileIsTakenAsNew) {
    TempDir dir;
    const std::string path = dir / "prefs.sqlite3";
    WriteFile(path, "");
    LogCapture log;
    auto store = PrefsStore::Open(path);
    EXPECT_THAT(log.Lines(), IsEmpty());
    EXPECT_TRUE(store->IsPersistent());
    EXPECT_EQ(store->SetAsidePath(), "");
    store->SetInt("Level", 1);
    EXPECT_EQ(PrefsStore::Open(path)->GetInt("Level"), 1);
}

// ---- Locations that cannot be written ----

// Runs checks in a child process without root rights (so permissions apply) and reports the
// first failed check's number as the exit code.
class ChildChecks {
public:
    void operator()(bool ok) {
        ++_n;
        if (!ok && _failed == 0) _failed = _n;
    }
    int Result() const { return _failed; }

private:
    int _n = 0;
    int _failed = 0;
};

// Permission checks need a process without root rights; some sandboxes forbid giving them up.
bool CanDropRoot() {
    const int status = RunInChild([] { return test::DropRoot() ? 0 : 1; });
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void ExpectChildPassed(int status) {
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "check number " << WEXITSTATUS(status) << " failed";
}

// The store runs in memory, one error line names the file, and reads and writes still work.
void CheckInMemoryFallback(ChildChecks& check, const std::string& path, int expectLevel) {
    LogCapture log;
    auto store = PrefsStore::Open(path);
    check(log.Lines().size() == 1);                                          // 1
    check(!log.Lines().empty() && log.Lines()[0].level == LogLevel::Error);  // 2
    check(log.Contains(path));                                               // 3
    check(log.Contains("will not be saved"));                                // 4
    check(!store->IsPersistent());                                           // 5
    check(store->SetAsidePath().empty());                                    // 6
    check(store->GetInt("Level", -1) == expectLevel);                        // 7
    store->SetInt("Level", 9);
    check(store->GetInt("Level") == 9);  // 8
    check(log.Lines().size() == 1);      // 9: the writes in memory log nothing more
}

TEST(PrefsUnwritable, FolderCannotBeCreated) {
    TempDir dir;
    WriteFile(dir / "blocker", "a file where a folder should be");
    const std::string path = dir / "blocker/fletch/prefs.sqlite3";
    ChildChecks check;
    CheckInMemoryFallback(check, path, -1);
    EXPECT_EQ(check.Result(), 0) << "check number " << check.Result() << " failed";
    EXPECT_EQ(ReadFile(dir / "blocker"), "a file where a folder should be");
}

TEST(PrefsUnwritable, ReadOnlyFolderWithoutFile) {
    if (!CanDropRoot()) GTEST_SKIP() << "cannot run a process without root rights here";
    TempDir dir;
    const std::string folder = dir / "data";
    fs::create_directory(folder);
    chmod(dir.Path().c_str(), 0755);
    chmod(folder.c_str(), 0555);
    const std::string path = folder + "/prefs.sqlite3";
    ExpectChildPassed(RunInChild([&] {
        ChildChecks check;
        if (!test::DropRoot()) return 100;
        CheckInMemoryFallback(check, path, -1);
        return check.Result();
    }));
    EXPECT_FALSE(fs::exists(path));
}

// A read-only file keeps the player's progress for the session, and is left untouched.
TEST(PrefsUnwritable, ReadOnlyFileInReadOnlyFolder) {
    if (!CanDropRoot()) GTEST_SKIP() << "cannot run a process without root rights here";
    TempDir dir;
    const std::string folder = dir / "data";
    const std::string path = folder + "/prefs.sqlite3";
    PrefsStore::Open(path)->SetInt("Level", 5);
    const std::string before = ReadFile(path);
    chmod(dir.Path().c_str(), 0755);
    chmod(path.c_str(), 0444);
    chmod(folder.c_str(), 0555);
    ExpectChildPassed(RunInChild([&] {
        ChildChecks check;
        if (!test::DropRoot()) return 100;
        CheckInMemoryFallback(check, path, 5);
        return check.Result();
    }));
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(PrefsUnwritable, ReadOnlyFileInWritableFolder) {
    if (!CanDropRoot()) GTEST_SKIP() << "cannot run a process without root rights here";
    TempDir dir;
    const std::string folder = dir / "data";
    const std::string path = folder + "/prefs.sqlite3";
    PrefsStore::Open(path)->SetInt("Level", 5);
    const std::string before = ReadFile(path);
    chmod(dir.Path().c_str(), 0755);
    chmod(path.c_str(), 0444);
    chmod(folder.c_str(), 0777);
    ExpectChildPassed(RunInChild([&] {
        ChildChecks check;
        if (!test::DropRoot()) return 100;
        CheckInMemoryFallback(check, path, 5);
        return check.Result();
    }));
    EXPECT_EQ(ReadFile(path), before);
    // Root can write the file again: the store works on it as usual.
    chmod(path.c_str(), 0644);
    EXPECT_EQ(PrefsStore::Open(path)->GetInt("Level"), 5);
}

// On a read-only mount the error used to say "No such file or directory" (a journal file
// SQLite looked for). It names the read-only file system, and the store keeps what the file
// holds. Needs a mount namespace of its own (root, or one that unshare allows).
TEST(PrefsUnwritable, ReadOnlyMountIsNamedAndItsProgressKept) {
    TempDir dir;
    const std::string source = dir / "source";
    const std::string mounted = dir / "mounted";
    fs::create_directory(mounted);
    PrefsStore::Open(source + "/prefs.sqlite3")->SetInt("Level", 5);
    const int status = RunInChild([&] {
        if (unshare(CLONE_NEWNS) != 0) return 77;
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(source.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, mounted.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
                0)
            return 77;
        ChildChecks check;
        LogCapture log;
        auto store = PrefsStore::Open(mounted + "/prefs.sqlite3");
        check(log.Contains("Read-only file system"));       // 1
        check(!log.Contains("No such file or directory"));  // 2
        check(!store->IsPersistent());                      // 3
        check(store->IsReadOnlyCopy());                     // 4
        check(store->GetInt("Level", -1) == 5);             // 5
        return check.Result();
    });
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no mount namespace of our own here";
    ExpectChildPassed(status);
}

TEST(PrefsUnwritable, NoPathAtAll) {
    LogCapture log;
    auto store = PrefsStore::Open("");
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_FALSE(store->IsPersistent());
    store->SetInt("Level", 1);
    EXPECT_EQ(store->GetInt("Level"), 1);
}

// ---- Failures while running ----

// A write the database refuses (here another program's trigger; in the field a full disk)
// logs once per run of failures, leaves the stored value as it was, and the game goes on.
TEST(PrefsFailingWrites, AreLoggedOncePerRunOfFailures) {
    test::TempDir dir;
    const std::string path = dir / "prefs.sqlite3";
    auto store = PrefsStore::Open(path);
    store->SetInt("Level", 1);
    Exec(path,
         "CREATE TRIGGER refuse BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'no room'); "
         "END;");

    LogCapture log;
    store->SetInt("Level", 2);
    store->SetInt("Level", 3);
    store->SetFloat("MasterVolume", 0.5f);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
    EXPECT_TRUE(log.Contains("'Level'"));
    EXPECT_TRUE(log.Contains(path));
    EXPECT_TRUE(log.Contains("no room"));
    EXPECT_EQ(store->GetInt("Level"), 1);
    EXPECT_FALSE(store->HasKey("MasterVolume"));

    Exec(path, "DROP TRIGGER refuse;");
    store->SetInt("Level", 4);
    EXPECT_EQ(store->GetInt("Level"), 4);
    EXPECT_EQ(log.Lines().size(), 1u);

    // After a success, the next failure is news again.
    Exec(path,
         "CREATE TRIGGER refuse BEFORE DELETE ON prefs BEGIN SELECT RAISE(ABORT, 'no room'); "
         "END;");
    store->DeleteKey("Level");
    EXPECT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(store->GetInt("Level"), 4);
}

}  // namespace
}  // namespace engine
