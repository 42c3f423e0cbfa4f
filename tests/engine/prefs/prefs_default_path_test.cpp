/*
 * Checks which file path the default location resolves to for given XDG_DATA_HOME and HOME values,
 * and that opening that path makes it usable. A table of cases feeds one parameterized test, which
 * compares path strings only and opens no store. The last test goes further: it opens the resolved
 * path and writes through it.
 */
#include "engine/prefs/prefs_store.h"

#include "tests/engine/prefs/prefs_test_util.h"

#include <gtest/gtest.h>
#include <pwd.h>

#include <filesystem>
#include <optional>

namespace engine {
namespace {

using test::ScopedEnv;

struct PathCase {
    const char* name;
    std::optional<std::string> xdgDataHome;
    std::optional<std::string> home;
    std::string expected;  // empty: the password database's home folder
};

class PrefsDefaultPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(PrefsDefaultPath, FollowsTheDataHomeRules) {
    const PathCase& c = GetParam();
    ScopedEnv xdg("XDG_DATA_HOME", c.xdgDataHome);
    ScopedEnv home("HOME", c.home);
    std::string expected = c.expected;
    // The account's home folder differs per machine, so it is looked up here: a pw_dir of /root
    // gives /root/.local/share/fletch/prefs.sqlite3.
    if (expected.empty()) {
        const passwd* pw = getpwuid(getuid());
        // getpwuid returns null for a user id without an entry, so the test stops before reading
        // pw_dir.
        ASSERT_NE(pw, nullptr);
        expected = std::string(pw->pw_dir) + "/.local/share/fletch/prefs.sqlite3";
    }
    EXPECT_EQ(PrefsStore::DefaultPath(), expected);
}

const PathCase kPathCases[] = {
    {"XdgSet", "/data/user", "/home/player", "/data/user/fletch/prefs.sqlite3"},
    {"XdgTrailingSlash", "/data/user/", "/home/player", "/data/user/fletch/prefs.sqlite3"},
    {"XdgUnset", std::nullopt, "/home/player", "/home/player/.local/share/fletch/prefs.sqlite3"},
    // The base-directory rules say an empty or relative value is ignored.
    {"XdgEmpty", "", "/home/player", "/home/player/.local/share/fletch/prefs.sqlite3"},
    {"XdgRelative", "data", "/home/player", "/home/player/.local/share/fletch/prefs.sqlite3"},
    {"NoHomeVariable", std::nullopt, std::nullopt, ""},
    {"EmptyHomeVariable", std::nullopt, "", ""},
};

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PrefsDefaultPath, ::testing::ValuesIn(kPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrefsDefaultPathOpen, CreatesTheFolders) {
    test::TempDir dir;
    // The test creates neither share nor fletch itself; Open has to make both.
    ScopedEnv xdg("XDG_DATA_HOME", dir / "share");
    const std::string path = PrefsStore::DefaultPath();
    ASSERT_EQ(path, dir / "share/fletch/prefs.sqlite3");
    auto store = PrefsStore::Open(path);
    EXPECT_TRUE(store->IsPersistent());
    store->SetInt("Level", 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

}  // namespace
}  // namespace engine
