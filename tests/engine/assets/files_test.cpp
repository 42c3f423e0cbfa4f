/*
 * Checks how files are listed by extension and how unreadable entries are reported. The two halves
 * fit together: ListFiles keeps folders and broken links that match, and JsonFile::Load then names
 * the problem with each one. The tests create real files, folders and symbolic links in a
 * temporary directory and compare names, order and message text.
 */
#include "engine/assets/files.h"

#include "engine/assets/data_error.h"
#include "engine/assets/json_reader.h"
#include "tests/engine/assets/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace engine {
namespace {

namespace fs = std::filesystem;

// Keeps the order of the paths, so comparing the names also checks the sorting.
std::vector<std::string> Names(const std::vector<fs::path>& paths) {
    std::vector<std::string> names;
    for (const fs::path& p : paths) names.push_back(p.filename().string());
    return names;
}

TEST(ListFiles, SortedByNameAndFilteredByExtension) {
    const testing::TempDir dir;
    // The names cover the edges: a capital sorts before lower case, only the last extension
    // counts, hidden files are left out, and sub.json is a folder whose inner.json must not
    // appear.
    for (const char* name : {"b.json", "a.json", "C.json", "notes.txt", "a.json.bak",
                             ".hidden.json", "sub.json/inner.json"}) {
        dir.Write(name, "{}");
    }
    fs::create_symlink(dir.Path() / "a.json", dir.Path() / "link.json");
    fs::create_symlink(dir.Path() / "gone", dir.Path() / "dangling.json");

    // A folder or a dangling link with the extension is listed, for its loader to report.
    const std::vector<std::string> expected = {"C.json",        "a.json",    "b.json",
                                               "dangling.json", "link.json", "sub.json"};
    EXPECT_EQ(Names(ListFiles(dir.Path(), ".json")), expected);
    // The extension may be given with or without its dot.
    EXPECT_EQ(Names(ListFiles(dir.Path(), "json")), expected);
    // Names drops the folder part, so this checks that full paths come back.
    EXPECT_EQ(ListFiles(dir.Path(), ".json").front(), dir.Path() / "C.json");
    EXPECT_EQ(Names(ListFiles(dir.Path(), "txt")), std::vector<std::string>{"notes.txt"});
}

// What is not a readable file is named when loaded, not skipped.
TEST(JsonFileLoad, NamesFoldersAndBrokenLinks) {
    const testing::TempDir dir;
    fs::create_directories(dir.Path() / "RankSettings.json");
    // A link to itself can never be resolved, which is a different failure from a link whose
    // target is absent.
    fs::create_symlink(dir.Path() / "loop.json", dir.Path() / "loop.json");
    fs::create_symlink(dir.Path() / "gone.json", dir.Path() / "dangling.json");
    const struct {
        const char* name;
        const char* problem;
    } cases[] = {
        {"RankSettings.json", "is a folder, not a file"},
        {"loop.json", "is a link that loops (too many levels of links)"},
        {"dangling.json", "is a link to a file that does not exist ("},
        {"missing.json", "file does not exist"},
    };
    for (const auto& c : cases) {
        const fs::path path = dir.Path() / c.name;
        try {
            JsonFile::Load(path);
            // Unlike FAIL, this doesn't return, so the remaining cases still run.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const DataError& e) {
            EXPECT_THAT(e.what(), ::testing::StartsWith(path.string() + ": " + c.problem))
                << c.name;
        }
    }
    // The three broken entries are listed all the same; missing.json was never created and so is
    // absent.
    EXPECT_EQ(Names(ListFiles(dir.Path(), ".json")),
              (std::vector<std::string>{"RankSettings.json", "dangling.json", "loop.json"}));
}

TEST(ListFiles, MissingFolderIsNamed) {
    const testing::TempDir dir;
    const fs::path missing = dir.Path() / "Core";
    try {
        ListFiles(missing, ".json");
        FAIL() << "no error";
    } catch (const DataError& e) {
        EXPECT_EQ(std::string(e.what()), missing.string() + ": folder does not exist");
    }
    // A path that exists but is a plain file must be refused too, not treated as an empty folder.
    const fs::path file = dir.Write("file.json", "{}");
    EXPECT_THROW(ListFiles(file, ".json"), DataError);
}

}  // namespace
}  // namespace engine
