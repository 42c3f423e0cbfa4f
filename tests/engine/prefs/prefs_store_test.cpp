/*
 * Drives a key-value preference store through its public calls and checks what can be read back
 * afterwards. The parameterised tests run twice, once on a database file in a scratch folder and
 * once in memory, with a fresh store opened in SetUp for each test. The PrefsStoreFile tests open
 * their own stores, since they cover what depends on a path or on two stores: reopening, sharing
 * one file and creating folders. LogCapture objects are created just before the calls whose log
 * output matters, so their position in a test decides what they count.
 */
#include "engine/prefs/prefs_store.h"

#include "engine/core/log.h"
#include "tests/engine/prefs/prefs_test_util.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>

namespace engine {
namespace {

using test::TempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Every behaviour runs on a file-backed store and an in-memory one: the fallback store the
// game uses when the file cannot be written must behave the same.
class PrefsStoreTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // TempDir leaves its path empty when mkdtemp fails, and the file would then be opened as
        // "/prefs.sqlite3". A fatal failure here keeps the test body from running.
        ASSERT_FALSE(_dir.Path().empty());
        _store = GetParam() ? PrefsStore::Open(_dir / "prefs.sqlite3") : PrefsStore::OpenInMemory();
        // Without this check, a file store that could not use its file might pass the File runs
        // while really testing memory.
        ASSERT_EQ(_store->IsPersistent(), GetParam());
    }
    // Declared before _store so that it is destroyed after it: the store closes its file before
    // the folder is removed.
    TempDir _dir;
    std::unique_ptr<PrefsStore> _store;
};

INSTANTIATE_TEST_SUITE_P(Backing, PrefsStoreTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

TEST_P(PrefsStoreTest, AbsentKeysReadTheirDefaults) {
    EXPECT_EQ(_store->GetInt("Level"), 0);
    EXPECT_EQ(_store->GetInt("Level", 7), 7);
    EXPECT_EQ(_store->GetFloat("MasterVolume"), 0.0f);
    EXPECT_EQ(_store->GetFloat("MasterVolume", 1.0f), 1.0f);
    EXPECT_EQ(_store->GetString("RateUsDateShow"), "");
    EXPECT_EQ(_store->GetString("RateUsDateShow", "never"), "never");
    EXPECT_FALSE(_store->HasKey("Level"));
    EXPECT_EQ(_store->TypeOf("Level"), std::nullopt);
    EXPECT_THAT(_store->Keys(), IsEmpty());
}

TEST_P(PrefsStoreTest, RevisionMovesWithEveryChangeAndNotWithReads) {
    // The rows run in order on one store and build on each other: DeleteKey removes the "a"
    // written by the first row, and DeleteAll still finds "b" and "c". Moving the deletes up would
    // test deletes that have nothing to remove.
    const struct {
        const char* what;
        std::function<void(PrefsStore&)> change;
    } changes[] = {
        {"SetInt", [](PrefsStore& s) { s.SetInt("a", 1); }},
        {"SetFloat", [](PrefsStore& s) { s.SetFloat("b", 2.5f); }},
        {"SetString", [](PrefsStore& s) { s.SetString("c", "x"); }},
        {"DeleteKey", [](PrefsStore& s) { s.DeleteKey("a"); }},
        {"DeleteAll", [](PrefsStore& s) { s.DeleteAll(); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        const uint64_t before = PrefsStore::Revision();
        c.change(*_store);
        // Only a difference is required, not an increase, so callers should compare revisions for
        // equality. The counter is read through the class, not through one store.
        EXPECT_NE(PrefsStore::Revision(), before);
    }
    const uint64_t settled = PrefsStore::Revision();
    (void)_store->GetInt("a");
    (void)_store->HasKey("b");
    (void)_store->Keys();
    EXPECT_EQ(PrefsStore::Revision(), settled);
    // Another store may hold other values: opening one counts as a change.
    auto other = PrefsStore::OpenInMemory();
    EXPECT_NE(PrefsStore::Revision(), settled);
}

TEST_P(PrefsStoreTest, IntsRoundTripExactly) {
    // The default of 99 is not among the values, so a read that falls back to it cannot pass for a
    // stored value, not even for the stored 0.
    for (int v : {0, 1, -1, 42, INT_MAX, INT_MIN}) {
        _store->SetInt("XP", v);
        EXPECT_EQ(_store->GetInt("XP", 99), v);
    }
    EXPECT_EQ(_store->TypeOf("XP"), PrefsType::Int);
}

TEST_P(PrefsStoreTest, FloatsRoundTripBitForBit) {
    for (float v : {0.0f, -0.0f, 0.1f, 1.0f, -1.5f, 1e-40f /* subnormal */, FLT_MAX, -FLT_MAX,
                    FLT_MIN, 0.333333343f}) {
        _store->SetFloat("SoundVolume", v);
        const float back = _store->GetFloat("SoundVolume", 99.0f);
        EXPECT_EQ(back, v);
        // -0.0f == 0.0f is true, so the comparison above cannot notice a lost sign; signbit can.
        EXPECT_EQ(std::signbit(back), std::signbit(v)) << v;
    }
    EXPECT_EQ(_store->TypeOf("SoundVolume"), PrefsType::Float);
}

TEST_P(PrefsStoreTest, StringsRoundTripAnyBytes) {
    // The text with the NUL passes its length of 3, because the constructor without a length would
    // stop after "a". The UTF-8 literal is split before its "e" because a hex escape takes in each
    // hex digit that follows, and \x9Fe would be one escape.
    const std::string cases[] = {
        "\"2026-12-23T01:34:55.1234567+01:00\"",
        "",
        std::string("a\0b", 3),  // embedded NUL
        "Gr\xC3\xBC\xC3\x9F"
        "e \xF0\x9F\x8F\xB9",  // UTF-8
        "\xFF\xFE not UTF-8",
        std::string(100000, 'x'),
    };
    for (const std::string& v : cases) {
        _store->SetString("LastDateClaimDailyReward", v);
        // The non-empty default tells a stored "" apart from a missing key.
        EXPECT_EQ(_store->GetString("LastDateClaimDailyReward", "default"), v);
    }
    // An empty stored text is a stored key, not an absent one.
    EXPECT_TRUE(_store->HasKey("LastDateClaimDailyReward"));
}

TEST_P(PrefsStoreTest, KeysAreExactBytes) {
    _store->SetInt("level", 1);
    _store->SetInt("Level", 2);
    _store->SetInt("Level ", 3);
    _store->SetInt("", 4);
    EXPECT_EQ(_store->GetInt("level"), 1);
    EXPECT_EQ(_store->GetInt("Level"), 2);
    EXPECT_EQ(_store->GetInt("Level "), 3);
    EXPECT_EQ(_store->GetInt(""), 4);
    EXPECT_EQ(_store->GetInt(std::string_view()), 4);  // a view without data is "" too
    // Keys come back in byte order: "" first, "Level" before the longer "Level ", and "level" last
    // because 'L' (0x4C) sorts before 'l' (0x6C).
    EXPECT_THAT(_store->Keys(), ElementsAre("", "Level", "Level ", "level"));
}

// A Get of another type than the stored one reads the caller's default and leaves the key.
TEST_P(PrefsStoreTest, TypeMismatchReadsTheDefault) {
    _store->SetInt("AsInt", 3);
    _store->SetFloat("AsFloat", 3.0f);
    _store->SetString("AsString", "3");

    // The stored values would all convert cleanly to 3 or "3", so reading -1 or "d" proves that no
    // conversion takes place.
    EXPECT_EQ(_store->GetInt("AsFloat", -1), -1);
    EXPECT_EQ(_store->GetInt("AsString", -1), -1);
    EXPECT_EQ(_store->GetFloat("AsInt", -1.0f), -1.0f);
    EXPECT_EQ(_store->GetFloat("AsString", -1.0f), -1.0f);
    EXPECT_EQ(_store->GetString("AsInt", "d"), "d");
    EXPECT_EQ(_store->GetString("AsFloat", "d"), "d");

    // Read again with the matching types, after the mismatched reads, to show that those left the
    // values alone.
    EXPECT_EQ(_store->GetInt("AsInt", -1), 3);
    EXPECT_EQ(_store->GetFloat("AsFloat", -1.0f), 3.0f);
    EXPECT_EQ(_store->GetString("AsString", "d"), "3");
}

TEST_P(PrefsStoreTest, SetOfAnotherTypeReplacesValueAndType) {
    _store->SetFloat("MusicVolume", 0.5f);
    _store->SetInt("MusicVolume", 1);
    EXPECT_EQ(_store->TypeOf("MusicVolume"), PrefsType::Int);
    EXPECT_EQ(_store->GetInt("MusicVolume"), 1);
    // The earlier 0.5 is gone, not kept beside the int: a float read now gets its default.
    EXPECT_EQ(_store->GetFloat("MusicVolume", 9.0f), 9.0f);
    _store->SetString("MusicVolume", "loud");
    EXPECT_EQ(_store->TypeOf("MusicVolume"), PrefsType::String);
    EXPECT_EQ(_store->GetInt("MusicVolume", 9), 9);
    // Three writes under one name and two type changes still leave a single key.
    EXPECT_THAT(_store->Keys(), ElementsAre("MusicVolume"));
}

TEST_P(PrefsStoreTest, NonFiniteFloatsAreRefusedAndLogged) {
    _store->SetFloat("MasterVolume", 0.25f);
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        // A new capture for each value, so the count of one line below belongs to this SetFloat
        // alone.
        LogCapture log;
        _store->SetFloat("MasterVolume", bad);
        // Fatal, because the next lines index Lines()[0], which does not exist if nothing was
        // logged.
        ASSERT_EQ(log.Lines().size(), 1u) << bad;
        EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
        EXPECT_TRUE(log.Contains("'MasterVolume'")) << log.Lines()[0].text;
        // The refused write must leave the earlier value in place, neither clearing the key nor
        // storing a substitute.
        EXPECT_EQ(_store->GetFloat("MasterVolume"), 0.25f);
    }
}

TEST_P(PrefsStoreTest, DeleteKeyRemovesOnlyThatKey) {
    _store->SetInt("IsOpennedElectroBow", 1);
    _store->SetInt("IsOpennedCupidBow", 1);
    _store->DeleteKey("IsOpennedElectroBow");
    // Deleting a key that was never written is allowed and has no effect on the others.
    _store->DeleteKey("NeverWritten");
    EXPECT_FALSE(_store->HasKey("IsOpennedElectroBow"));
    EXPECT_EQ(_store->GetInt("IsOpennedElectroBow", 5), 5);
    EXPECT_EQ(_store->GetInt("IsOpennedCupidBow"), 1);
}

TEST_P(PrefsStoreTest, DeleteAllEmptiesTheStoreWhichStaysUsable) {
    _store->SetInt("Level", 4);
    _store->SetFloat("MasterVolume", 0.5f);
    _store->SetString("RateUsDateShow", "x");
    _store->DeleteAll();
    EXPECT_THAT(_store->Keys(), IsEmpty());
    EXPECT_EQ(_store->GetInt("Level"), 0);
    EXPECT_EQ(_store->GetFloat("MasterVolume", 1.0f), 1.0f);
    EXPECT_FALSE(_store->HasKey("RateUsDateShow"));
    _store->SetInt("Level", 1);
    EXPECT_EQ(_store->GetInt("Level"), 1);
}

TEST_P(PrefsStoreTest, NormalUseLogsNothing) {
    LogCapture log;
    _store->SetInt("Level", 1);
    _store->GetInt("Level");
    // A read of a missing key is ordinary use and must stay as quiet as the rest.
    _store->GetFloat("Missing");
    _store->DeleteKey("Level");
    _store->DeleteAll();
    _store->DumpJson();
    EXPECT_THAT(log.Lines(), IsEmpty());
}

TEST(PrefsStoreFile, EverythingPersistsAcrossReopen) {
    TempDir dir;
    const std::string path = dir / "prefs.sqlite3";
    {
        // The inner scope destroys this store before the file is opened again, so the values below
        // come from the file.
        auto store = PrefsStore::Open(path);
        store->SetInt("Level", 12);
        store->SetFloat("MasterVolume", 0.3f);
        store->SetString("LastDateClaimDailyReward", "\"2026-01-02T03:04:05.0000000+00:00\"");
        store->SetInt("Deleted", 1);
        store->DeleteKey("Deleted");
    }
    // Created after the writes, so it covers just the reopening of an existing file.
    LogCapture log;
    auto store = PrefsStore::Open(path);
    EXPECT_THAT(log.Lines(), IsEmpty());
    EXPECT_TRUE(store->IsPersistent());
    EXPECT_EQ(store->Path(), path);
    EXPECT_EQ(store->SetAsidePath(), "");
    EXPECT_EQ(store->GetInt("Level"), 12);
    EXPECT_EQ(store->GetFloat("MasterVolume"), 0.3f);
    EXPECT_EQ(store->GetString("LastDateClaimDailyReward"),
              "\"2026-01-02T03:04:05.0000000+00:00\"");
    EXPECT_FALSE(store->HasKey("Deleted"));
    EXPECT_THAT(store->Keys(), ElementsAre("LastDateClaimDailyReward", "Level", "MasterVolume"));

    store->DeleteAll();
    // Closes the store first, so the emptiness seen next was read from disk by a new one.
    store.reset();
    EXPECT_THAT(PrefsStore::Open(path)->Keys(), IsEmpty());
}

// Nothing is cached: a second store on the same file (another process, such as
// `fletch prefs reset`) sees every write and delete of the first at once, and the other way.
TEST(PrefsStoreFile, TwoStoresOnOneFileSeeEachOthersWrites) {
    TempDir dir;
    auto game = PrefsStore::Open(dir / "prefs.sqlite3");
    auto tool = PrefsStore::Open(dir / "prefs.sqlite3");
    // Reading before the first write matters: a store that remembered the miss would still answer
    // -1 after the other one writes 3.
    EXPECT_EQ(tool->GetInt("Level", -1), -1);
    game->SetInt("Level", 3);
    EXPECT_EQ(tool->GetInt("Level", -1), 3);
    game->SetInt("Level", 4);
    EXPECT_EQ(tool->GetInt("Level", -1), 4);
    tool->DeleteAll();
    EXPECT_EQ(game->GetInt("Level", -1), -1);
    tool->SetString("RateUsDateShow", "soon");
    EXPECT_EQ(game->GetString("RateUsDateShow"), "soon");
}

TEST(PrefsStoreFile, OpenCreatesMissingFolders) {
    TempDir dir;
    const std::string path = dir / "a/b/c/prefs.sqlite3";
    auto store = PrefsStore::Open(path);
    EXPECT_TRUE(store->IsPersistent());
    store->SetInt("Level", 1);
    // Checked while the store is still open, so the file must exist by the time SetInt returns.
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

TEST(PrefsStoreFile, TwoInMemoryStoresAreSeparate) {
    auto a = PrefsStore::OpenInMemory();
    auto b = PrefsStore::OpenInMemory();
    a->SetInt("Level", 1);
    // Guards against in-memory stores sharing one database within the process.
    EXPECT_FALSE(b->HasKey("Level"));
    EXPECT_EQ(a->Path(), "");
}

}  // namespace
}  // namespace engine
