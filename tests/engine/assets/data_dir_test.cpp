/*
 * Checks how the data folder is chosen and what is reported when none is found. Most tests build a
 * throwaway directory tree and pass its paths to DataDir::Find, so the result doesn't depend on
 * the machine. The last two use the running process itself: its executable path, the compiled-in
 * source folder and the choice shared through Set, Get and Reset.
 */
#include "engine/assets/data_dir.h"

#include "engine/assets/data_error.h"
#include "tests/engine/assets/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace engine {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// An installed layout: ROOT/bin/fletch, ROOT/share/fletch/data; plus a stand-in source tree.
struct Layout {
    // Must stay the first member, because the paths below are built from it during initialisation.
    testing::TempDir dir;
    fs::path exe = dir.Path() / "bin" / "fletch";
    fs::path nextToExe = dir.Path() / "bin" / "data";
    fs::path installed = dir.Path() / "share" / "fletch" / "data";
    fs::path source = dir.Path() / "src" / "data";

    // Only the executable is created. Each test makes the data folders it needs, so a fresh layout
    // has none.
    Layout() { dir.Write("bin/fletch", ""); }
    DataDirSearch Search() const {
        DataDirSearch s;
        s.executable = exe;
        s.sourceDir = source;
        return s;
    }
};

TEST(DataDir, PrefersNextToExecutableThenInstalledThenSource) {
    Layout l;
    // Folders are added from least to most preferred and earlier ones stay, so each new one has to
    // win over those already there.
    fs::create_directories(l.source);
    EXPECT_EQ(DataDir::Find(l.Search()), l.source);
    fs::create_directories(l.installed);
    EXPECT_EQ(DataDir::Find(l.Search()), l.installed);
    fs::create_directories(l.nextToExe);
    EXPECT_EQ(DataDir::Find(l.Search()), l.nextToExe);
}

TEST(DataDir, ExplicitFolderWinsAndIsNeverSubstituted) {
    Layout l;
    fs::create_directories(l.nextToExe);
    const fs::path chosen = l.dir.MakeDir("elsewhere");
    DataDirSearch s = l.Search();
    s.explicitDir = chosen;
    EXPECT_EQ(DataDir::Find(s), chosen);

    // The folder next to the executable still exists, so falling back would succeed; an error is
    // expected instead.
    s.explicitDir = l.dir.Path() / "typo";
    try {
        DataDir::Find(s);
        FAIL() << "no error";
    } catch (const DataError& e) {
        EXPECT_EQ(e.File(), s.explicitDir.string());
        EXPECT_THAT(e.what(), HasSubstr("does not exist"));
    }
}

TEST(DataDir, ErrorListsEverythingTried) {
    Layout l;
    // A plain file takes the name of the first candidate, so mere existence must not be enough to
    // accept it.
    l.dir.Write("bin/data", "a file, not a folder");
    try {
        DataDir::Find(l.Search());
        FAIL() << "no error";
    } catch (const DataError& e) {
        const std::string message = e.what();
        EXPECT_THAT(message, HasSubstr(l.nextToExe.string()));
        EXPECT_THAT(message, HasSubstr(l.installed.string()));
        EXPECT_THAT(message, HasSubstr(l.source.string()));
        EXPECT_THAT(message, HasSubstr("--data"));
    }
}

TEST(DataDir, FindsTheRunningExecutableAndSourceTree) {
    const fs::path exe = DataDir::ExecutablePath();
    ASSERT_FALSE(exe.empty());
    // Tied to the name of the test binary; renaming that target means changing this string.
    EXPECT_EQ(exe.filename(), "test_engine_assets");
    // The compiled-in fallback is this repository's data/ folder.
    EXPECT_EQ(fs::weakly_canonical(DataDir::SourceDataDir()),
              fs::weakly_canonical(fs::path(FLETCH_SOURCE_DIR) / "data"));
}

TEST(DataDir, SetChecksAndGetKeepsTheChoice) {
    const testing::TempDir dir;
    DataDir::Set(dir.Path());
    EXPECT_EQ(DataDir::Get(), dir.Path());
    EXPECT_THROW(DataDir::Set(dir.Path() / "missing"), DataError);
    EXPECT_EQ(DataDir::Get(), dir.Path());  // a failed Set keeps the previous folder
    DataDir::Reset();
    EXPECT_NE(DataDir::Get(), dir.Path());
    // The choice outlives this test, so it is cleared again after the last Get to leave nothing
    // for later tests.
    DataDir::Reset();
}

}  // namespace
}  // namespace engine
