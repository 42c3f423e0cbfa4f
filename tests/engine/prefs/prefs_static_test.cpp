/*
 * Exercises the static preference calls, which all act on one current store shared by the whole
 * process. Because that state outlives a test, the fixture closes it before and after each one.
 * The tests cover use with nothing open, a file closed and reopened, one store replacing another,
 * and the default location.
 */
#include "engine/prefs/prefs.h"

#include "engine/core/log.h"
#include "tests/engine/prefs/prefs_test_util.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

class PrefsStatic : public ::testing::Test {
protected:
    void SetUp() override { Prefs::Close(); }
    void TearDown() override { Prefs::Close(); }
};

TEST_F(PrefsStatic, UseBeforeOpenLogsOnceAndWorksInMemory) {
    LogCapture log;
    EXPECT_FALSE(Prefs::IsOpen());
    // Nothing is stored yet, so the passed default 3 comes back. This is also the first call that
    // needs a store.
    EXPECT_EQ(Prefs::GetInt("Level", 3), 3);
    Prefs::SetInt("Level", 4);
    Prefs::SetFloat("MasterVolume", 0.5f);
    EXPECT_EQ(Prefs::GetInt("Level"), 4);
    EXPECT_EQ(Prefs::GetFloat("MasterVolume"), 0.5f);
    // Five reads and writes with nothing open leave a single error line between them.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
    // The in-memory fallback still does not count as open, even after it has held values.
    EXPECT_FALSE(Prefs::IsOpen());
    EXPECT_FALSE(Prefs::Current().IsPersistent());
}

TEST_F(PrefsStatic, StaticCallsGoToTheOpenedFile) {
    test::TempDir dir;
    const std::string path = dir / "prefs.sqlite3";
    // Capturing starts before the first Open, so the final check covers the close and reopen too.
    LogCapture log;
    Prefs::Open(path);
    EXPECT_TRUE(Prefs::IsOpen());
    EXPECT_EQ(Prefs::Current().Path(), path);
    Prefs::SetInt("Level", 8);
    Prefs::SetString("RateUsDateShow", "later");
    Prefs::SetInt("Gone", 1);
    Prefs::DeleteKey("Gone");
    EXPECT_TRUE(Prefs::HasKey("Level"));
    EXPECT_EQ(Prefs::Keys(), (std::vector<std::string>{"Level", "RateUsDateShow"}));
    // Another store on the file sees the static writes at once.
    EXPECT_EQ(PrefsStore::Open(path)->GetInt("Level"), 8);

    Prefs::Close();
    EXPECT_FALSE(Prefs::IsOpen());
    Prefs::Open(path);
    // The store was closed in between, so these values can only come from the file.
    EXPECT_EQ(Prefs::GetInt("Level"), 8);
    EXPECT_EQ(Prefs::GetString("RateUsDateShow"), "later");
    Prefs::DeleteAll();
    EXPECT_TRUE(Prefs::Keys().empty());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(PrefsStatic, OpenReplacesTheCurrentStore) {
    test::TempDir dir;
    Prefs::Open(dir / "a.sqlite3");
    Prefs::SetInt("Level", 1);
    Prefs::Open(dir / "b.sqlite3");
    // The default -1 differs from the 1 written to the first file, so it shows that the second
    // store is in use.
    EXPECT_EQ(Prefs::GetInt("Level", -1), -1);
    Prefs::OpenInMemory();
    EXPECT_TRUE(Prefs::IsOpen());
    EXPECT_FALSE(Prefs::HasKey("Level"));
    // Replacing the current store twice left the first file's value in place.
    EXPECT_EQ(PrefsStore::Open(dir / "a.sqlite3")->GetInt("Level"), 1);
}

TEST_F(PrefsStatic, OpenDefaultUsesTheDataHome) {
    test::TempDir dir;
    // The variable has to be set before OpenDefault, which takes its path from the environment.
    test::ScopedEnv xdg("XDG_DATA_HOME", dir.Path());
    Prefs::OpenDefault();
    EXPECT_EQ(Prefs::Current().Path(), dir / "fletch/prefs.sqlite3");
    EXPECT_TRUE(Prefs::Current().IsPersistent());
}

}  // namespace
}  // namespace engine
