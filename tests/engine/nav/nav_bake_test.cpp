/*
 * Checks that a navigation mesh baked to a file answers like one built on the spot, and that a
 * missing, damaged or mismatched file leads to a normal build. Courtyard supplies the geometry,
 * Bake writes its file and switches to reading, and Answers turns a world's replies into text that
 * can be compared. The bake folder, its mode and the meshes kept in memory are shared by the whole
 * process, so the fixture resets them around each test, and a test has to forget the kept meshes
 * before a build can reach the file.
 */
#include "engine/nav/nav_bake.h"

#include "engine/core/log.h"
#include "engine/nav/nav_geometry.h"
#include "engine/nav/nav_world.h"

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace engine {
namespace {

namespace fs = std::filesystem;

// 40 x 40 m of floor with walls, a raised block with a ramp up and a turned wall: tiled in
// four by four tiles of 40 cells, so that the baked file holds links across tile borders.
NavGeometry Courtyard(float wallZ = 4.0f) {
    // Moving `wallZ` gives geometry that differs in one wall only, for tests that need a second
    // mesh or a changed file name.
    NavGeometry geo;
    const glm::vec3 v[] = {{-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, {-20, 0, 20}};
    // The order makes both normals point up: for the first triangle (v2 - v0) x (v1 - v0) = (0,
    // 1600, 0). Swapping two indices would turn the floor over.
    const std::uint32_t idx[] = {0, 2, 1, 0, 3, 2};
    EXPECT_TRUE(geo.AddTriangles(v, idx, NavArea::Walkable, "floor"));
    geo.AddBox({-4, 1, wallZ}, {10, 1, 0.3f});
    geo.AddBox({8, 1, -6}, {0.3f, 1, 9});
    geo.AddBox({-12, 0.5f, -12}, {4, 0.5f, 4});
    // Read as centre and half size, the block spans z -16..-8 and the ramp -8..-2, so they meet at
    // z = -8. Move one and the other has to follow.
    geo.AddRamp({-12, 0.5f, -5}, {2, 0.5f, 3}, glm::angleAxis(3.14159265f, glm::vec3(0, 1, 0)));
    geo.AddBox({10, 1, 12}, {5, 1, 0.3f}, glm::angleAxis(0.7f, glm::vec3(0, 1, 0)));
    return geo;
}

NavBuildSettings CourtyardSettings() {
    NavBuildSettings s;
    s.tileSize = 40;
    return s;
}

// Everything a level asks of its mesh, answered by `world`, as text to compare exactly.
std::string Answers(NavWorld& world) {
    // The third point is on top of the raised block, reached by the ramp. The last is outside the
    // floor, which ends at 20, so replies to a bad start or goal are compared as well.
    const glm::vec3 points[] = {{-15, 0, -15}, {15, 0, 15},  {-12, 1, -12}, {0, 0, 10},
                                {12, 0, -15},  {-18, 0, 18}, {5, 0, 0},     {30, 0, 30}};
    std::string out;
    auto put = [&](const glm::vec3& p) {
        out += std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) + " ";
    };
    std::vector<glm::vec3> corners;
    for (const glm::vec3& a : points) {
        if (auto n = world.NearestPoint(a)) put(*n);
        for (const glm::vec3& b : points) {
            // The status is written before the corners, so two paths with equal corners but a
            // different result still differ in the text.
            out += std::to_string(static_cast<int>(world.FindPath(a, b, corners))) + ":";
            for (const glm::vec3& c : corners) put(c);
            NavRaycastHit hit;
            if (world.Raycast(a, b, &hit)) {
                put(hit.position);
                put(hit.normal);
            }
            out += "\n";
        }
    }
    // Two agents crossing the yard past each other.
    const NavAgentId one = world.AddAgent({-15, 0, -15});
    const NavAgentId two = world.AddAgent({15, 0, 15});
    world.SetDestination(one, {15, 0, 15});
    world.SetDestination(two, {-15, 0, -15});
    // 300 updates of 1/60 s are 5 s of walking. Sampling every 30th gives ten positions per agent,
    // enough to show where two runs part.
    for (int i = 0; i < 300; ++i) {
        world.Update(1.0f / 60.0f);
        if (i % 30 == 0) {
            put(world.Position(one));
            put(world.Position(two));
        }
    }
    return out;
}

class NavBakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep test programs running side by side out of each other's
        // folder.
        _folder = fs::temp_directory_path() /
                  ("fletch_nav_bake_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(_folder);
        fs::create_directories(_folder);
        ForgetBuiltNavMeshes();
    }
    void TearDown() override {
        // The setting outlives the fixture, so it is switched off before the folder is deleted;
        // otherwise a later test would still point at it.
        SetNavBakeFolder({}, NavBakeMode::Off);
        ForgetBuiltNavMeshes();
        fs::remove_all(_folder);
    }

    // Builds with the folder written, as the bake tool does; the file it left.
    fs::path Bake(const NavGeometry& geo, const NavBuildSettings& s) {
        SetNavBakeFolder(_folder, NavBakeMode::Write);
        NavWorld world;
        EXPECT_TRUE(world.Build(geo, s));
        // Writing has to build afresh even when a file of this name exists: the damage test bakes
        // again over the file it spoiled in the round before.
        EXPECT_FALSE(world.LastBuildStats().baked);
        // With the copy in memory forgotten and the mode set to Read, the caller's next Build has
        // to go to the file. Callers rely on being left in Read mode.
        ForgetBuiltNavMeshes();
        SetNavBakeFolder(_folder, NavBakeMode::Read);
        return _folder / NavBakeFileName(geo, s);
    }

    fs::path _folder;
};

TEST_F(NavBakeTest, ALoadedMeshAnswersExactlyLikeAFreshBuild) {
    const NavGeometry geo = Courtyard();
    const NavBuildSettings s = CourtyardSettings();
    NavWorld fresh;
    ASSERT_TRUE(fresh.Build(geo, s));
    // Links across tile borders are part of what the file must bring back, so a mesh of only a few
    // tiles would prove too little.
    ASSERT_GT(fresh.LastBuildStats().tiles, 4);
    const std::string expected = Answers(fresh);

    const fs::path file = Bake(geo, s);
    ASSERT_TRUE(fs::exists(file)) << file;
    LogCapture log;
    NavWorld loaded;
    ASSERT_TRUE(loaded.Build(geo, s));
    // `baked` means loaded from the file and `reused` means taken from memory. Checking both shows
    // which path this build took.
    EXPECT_TRUE(loaded.LastBuildStats().baked);
    EXPECT_FALSE(loaded.LastBuildStats().reused);
    EXPECT_EQ(loaded.LastBuildStats().tiles, fresh.LastBuildStats().tiles);
    EXPECT_EQ(loaded.LastBuildStats().polygons, fresh.LastBuildStats().polygons);
    for (const LogCapture::Line& line : log.Lines()) EXPECT_LT(line.level, LogLevel::Warning);
    EXPECT_EQ(Answers(loaded), expected);

    // A level started again takes the copy kept in memory, not the file.
    NavWorld again;
    ASSERT_TRUE(again.Build(geo, s));
    EXPECT_TRUE(again.LastBuildStats().reused);
    EXPECT_EQ(Answers(again), expected);
}

TEST_F(NavBakeTest, TheFileNameFollowsEverythingTheMeshDependsOn) {
    const NavBuildSettings s = CourtyardSettings();
    const std::string name = NavBakeFileName(Courtyard(), s);
    EXPECT_EQ(name.size(), 16u + 4u);
    EXPECT_EQ(NavBakeFileName(Courtyard(), s), name);
    NavBuildSettings threads = s;
    threads.buildThreads = 1;  // who builds the tiles, not what they hold
    EXPECT_EQ(NavBakeFileName(Courtyard(), threads), name);
    // Moving one wall by a centimetre is enough to change the name, so a file for the old geometry
    // is not picked up.
    EXPECT_NE(NavBakeFileName(Courtyard(4.01f), s), name);
    std::vector<std::function<void(NavBuildSettings&)>> changes = {
        [](NavBuildSettings& c) { c.cellSize = 0.3f; },
        [](NavBuildSettings& c) { c.agentRadius = 0.6f; },
        [](NavBuildSettings& c) { c.detailSampleMaxError = 0.3f; },
        [](NavBuildSettings& c) { c.partition = NavPartition::Monotone; },
        [](NavBuildSettings& c) { c.tileSize = 64; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        // Each change starts from the unchanged settings, so one that has no effect on the name
        // cannot hide behind another.
        NavBuildSettings c = s;
        changes[i](c);
        EXPECT_NE(NavBakeFileName(Courtyard(), c), name) << "change " << i;
    }
}

struct Damage {
    // Label for the trace output. `level` and `says` are the level and a part of the text of the
    // one log line that the damage must cause.
    const char* what;
    // Spoils the file baked for the courtyard; `other` is a file baked for other geometry.
    std::function<void(const fs::path& file, const fs::path& other)> apply;
    LogLevel level;
    const char* says;
};

std::vector<char> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
void WriteAll(const fs::path& p, const std::vector<char>& bytes) {
    // Truncating matters when the new content is shorter: the old tail would otherwise remain and
    // the file would not be cut at all.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(NavBakeTest, ADamagedOrMismatchedFileIsNamedAndTheMeshIsBuilt) {
    const NavBuildSettings s = CourtyardSettings();
    const NavGeometry geo = Courtyard();
    NavWorld fresh;
    ASSERT_TRUE(fresh.Build(geo, s));
    const std::string expected = Answers(fresh);
    const Damage damages[] = {
        {"empty", [](const fs::path& f, const fs::path&) { WriteAll(f, {}); }, LogLevel::Error,
         "too short"},
        {"cut in half",
         [](const fs::path& f, const fs::path&) {
             std::vector<char> b = ReadAll(f);
             // Half the file is still long enough to pass the length check and keeps its start, so
             // it is the checksum that has to catch it.
             b.resize(b.size() / 2);
             WriteAll(f, b);
         },
         LogLevel::Error, "checksum"},
        {"one byte changed in a tile",
         [](const fs::path& f, const fs::path&) {
             std::vector<char> b = ReadAll(f);
             // Flips a single bit 200 bytes before the end, leaving the start and the length as
             // they were.
             b[b.size() - 200] ^= 0x40;
             WriteAll(f, b);
         },
         LogLevel::Error, "checksum"},
        {"not a mesh file",
         [](const fs::path& f, const fs::path&) {
             std::vector<char> b = ReadAll(f);
             b[0] = 'X';
             WriteAll(f, b);
         },
         LogLevel::Error, "wrong magic"},
        {"baked for other geometry",
         [](const fs::path& f, const fs::path& other) {
             // The copied file is whole and its checksum holds; only the geometry it was made for
             // is wrong. That is reported as a warning, not an error.
             fs::copy_file(other, f, fs::copy_options::overwrite_existing);
         },
         LogLevel::Warning, "other geometry"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        // Both files are baked again in each round because the previous round spoiled one. Their
        // names differ, so the second bake leaves the first file alone.
        const fs::path other = Bake(Courtyard(-3.0f), s);
        const fs::path file = Bake(geo, s);
        ASSERT_TRUE(fs::exists(file));
        d.apply(file, other);
        ForgetBuiltNavMeshes();
        LogCapture log;
        NavWorld world;
        ASSERT_TRUE(world.Build(geo, s));
        EXPECT_FALSE(world.LastBuildStats().baked);
        EXPECT_FALSE(world.LastBuildStats().reused);
        // Exactly one line is expected, so a message added to the ordinary build path would fail
        // this test too.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, d.level);
        EXPECT_NE(log.Lines()[0].text.find(file.string()), std::string::npos)
            << log.Lines()[0].text;
        EXPECT_NE(log.Lines()[0].text.find(d.says), std::string::npos) << log.Lines()[0].text;
        // The fallback must be a full build from the geometry, with nothing carried over from the
        // rejected file.
        EXPECT_EQ(Answers(world), expected);
    }
}

TEST_F(NavBakeTest, NoFileBuildsQuietlyAndWritingLeavesOneFilePerMesh) {
    const NavBuildSettings s = CourtyardSettings();
    SetNavBakeFolder(_folder, NavBakeMode::Read);
    {
        LogCapture log;
        NavWorld world;
        ASSERT_TRUE(world.Build(Courtyard(), s));
        EXPECT_FALSE(world.LastBuildStats().baked);
        // A missing file is an ordinary case, unlike a damaged one, so nothing at warning level or
        // above may be logged.
        for (const LogCapture::Line& line : log.Lines()) EXPECT_LT(line.level, LogLevel::Warning);
    }
    EXPECT_TRUE(fs::is_empty(_folder));  // reading never writes
    ForgetBuiltNavMeshes();
    Bake(Courtyard(), s);
    Bake(Courtyard(-3.0f), s);
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(_folder))
        names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order and neither do the expected names, so both lists are
    // sorted before they are compared.
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = {NavBakeFileName(Courtyard(), s),
                                         NavBakeFileName(Courtyard(-3.0f), s)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);  // no temporary left behind
}

}  // namespace
}  // namespace engine
