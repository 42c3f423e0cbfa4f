// The program cache on a real GL 3.3 core context (Mesa llvmpipe under SDL_VIDEODRIVER=offscreen):
// a program is compiled once and loaded from its binary after, a damaged or foreign file is
// replaced by a fresh build, and what a loaded program draws is what the compiled one drew.

#include "engine/render/program_cache.h"

#include "engine/render/material.h"
#include "engine/render/mesh_builders.h"
#include "engine/render/renderer.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <epoxy/gl.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/gl_test_context.h"
#include "tests/support/gl_warm_up.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using testsupport::IgnoreDriverAllocations;

// Tells a compile from a load by reading the cache's counters before and after each build, and
// checks the cache folder for the files left behind. One GL context serves the whole suite, while
// each test gets an emptied folder and an off-screen target of its own. The counters run on from
// test to test, so they are compared as differences and not as absolute values. The first test
// also draws with a compiled and a loaded renderer and compares the two pictures byte for byte.
constexpr int kSize = 64;

class ProgramCacheGl : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // A named object, because it has to live until the function returns and so span both the
        // context's creation and the warm-up.
        [[maybe_unused]] IgnoreDriverAllocations ignore;
        s_gl = new testsupport::GlTestContext(kSize, kSize);
        if (s_gl->Ok()) testsupport::WarmUpDriver();
    }
    static void TearDownTestSuite() {
        [[maybe_unused]] IgnoreDriverAllocations ignore;
        delete s_gl;
        s_gl = nullptr;
    }
    void SetUp() override {
        if (!s_gl || !s_gl->Ok()) GTEST_SKIP() << "no OpenGL 3.3 core context";
        // The folder carries the test's name, so no test finds a program that another one saved.
        dir = fs::path(testing::TempDir()) /
              ("program_cache_" +
               std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that was cut short may have left files here, and these would turn the expected
        // compiles into loads.
        fs::remove_all(dir);
        SetProgramCacheDir(dir);
        target = RenderTarget::Create(kSize, kSize);
        ASSERT_NE(target, nullptr);
        target->Bind();
    }
    void TearDown() override {
        SetProgramCacheDir({});
        // TearDown also runs after a skipped SetUp. Then there is no target and perhaps no
        // context, so no GL call may be made.
        if (target) RenderTarget::BindDefault();
        target.reset();
        fs::remove_all(dir);
    }

    // A lit box on a gradient sky: the lit and sky programs both draw.
    static std::vector<uint8_t> Picture(Renderer& r) {
        Frame frame;
        frame.settings.sky.mode = Sky::Mode::Gradient;
        frame.settings.sky.top = {0.2f, 0.4f, 0.9f};
        frame.settings.sky.bottom = {0.9f, 0.8f, 0.6f};
        const Mesh box = BuildBox();
        Material m;
        m.colour = {0.8f, 0.3f, 0.2f, 1.0f};
        frame.world.Add(box, m,
                        glm::rotate(glm::translate(glm::mat4(1.0f), {0, 0, -3}), 0.6f, {1, 1, 0}));
        r.Render(frame, kSize, kSize);
        return ReadPixels(kSize, kSize);
    }
    std::vector<fs::path> Files() const {
        // The order of a directory listing is unspecified, so callers use the count, or the entry
        // when there is just one.
        std::vector<fs::path> out;
        if (fs::exists(dir))
            for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path());
        return out;
    }

    static inline testsupport::GlTestContext* s_gl = nullptr;
    fs::path dir;
    std::unique_ptr<RenderTarget> target;
};

TEST_F(ProgramCacheGl, CompiledOnceThenLoadedAndDrawsTheSame) {
    const ProgramCacheStats s0 = GetProgramCacheStats();
    auto first = Renderer::Create();
    ASSERT_NE(first, nullptr);
    const ProgramCacheStats s1 = GetProgramCacheStats();
    EXPECT_EQ(s1.compiled - s0.compiled, 3);  // lit, figures, sky
    EXPECT_EQ(s1.saved - s0.saved, 3);
    EXPECT_EQ(s1.loaded, s0.loaded);
    EXPECT_EQ(Files().size(), 3u);
    const std::vector<uint8_t> compiled = Picture(*first);
    // The first renderer goes before the second is made, so the second cannot lean on GL objects
    // that are still alive.
    first.reset();

    auto second = Renderer::Create();
    ASSERT_NE(second, nullptr);
    const ProgramCacheStats s2 = GetProgramCacheStats();
    EXPECT_EQ(s2.loaded - s1.loaded, 3);
    EXPECT_EQ(s2.compiled, s1.compiled);
    const std::vector<uint8_t> loaded = Picture(*second);
    EXPECT_EQ(loaded, compiled);
    // The box is there at all (not a blank picture both times).
    const size_t centre = (size_t(kSize / 2) * kSize + kSize / 2) * 4;
    EXPECT_GT(compiled[centre], compiled[centre + 2]);  // red-brown, not the blue sky
}

TEST_F(ProgramCacheGl, DamagedOrForeignFilesAreRebuilt) {
    const std::string vs =
        "#version 330 core\nvoid main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }\n";
    const std::string fsrc =
        "#version 330 core\nout vec4 o;\nvoid main() { o = vec4(1.0, 0.0, 0.0, 1.0); }\n";
    // One build puts one file in the empty folder, which gives the loop below both a path to
    // overwrite and good bytes to damage.
    const GLuint made = BuildProgram(vs, fsrc, "probe");
    ASSERT_NE(made, 0u);
    glDeleteProgram(made);
    ASSERT_EQ(Files().size(), 1u);
    const fs::path file = Files()[0];
    std::string good;
    {
        std::ifstream in(file, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The forged payload starts at byte 24, so the file must be longer than that for the last case
    // to change anything.
    ASSERT_GT(good.size(), 24u);

    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string flipped = good;
    flipped[flipped.size() / 2] ^= 0x5a;  // the checksum no longer fits
    std::string foreign = good;
    // A payload the driver does not know, with a checksum that fits it: GL refuses it.
    for (size_t i = 24; i < foreign.size(); ++i) foreign[i] = static_cast<char>(i * 7);
    {
        // The sum must come out as the cache computes it, or the file would be turned away before
        // GL saw the payload. It covers the bytes from 24 on and is stored in the 8 bytes at
        // offset 16. The cast to unsigned char keeps a byte above 127 from being sign-extended
        // into the upper bits.
        uint64_t h = 1469598103934665603ull;
        for (size_t i = 24; i < foreign.size(); ++i) {
            h ^= static_cast<unsigned char>(foreign[i]);
            h *= 1099511628211ull;
        }
        std::memcpy(&foreign[16], &h, sizeof h);
    }
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"one byte changed", flipped},
        {"not ours", "hello, this is no program binary at all"},
        {"empty", ""},
        {"refused by the driver", foreign},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The inner scope closes the stream, so the bytes are on disk before BuildProgram
            // opens the file.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << c.bytes;
        }
        const ProgramCacheStats before = GetProgramCacheStats();
        const GLuint p = BuildProgram(vs, fsrc, "probe");
        ASSERT_NE(p, 0u);
        GLint linked = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        glDeleteProgram(p);
        const ProgramCacheStats after = GetProgramCacheStats();
        EXPECT_EQ(after.compiled - before.compiled, 1);
        EXPECT_EQ(after.saved - before.saved, 1);
        // Replaced by a good binary again: the next build loads it.
        const GLuint again = BuildProgram(vs, fsrc, "probe");
        EXPECT_NE(again, 0u);
        glDeleteProgram(again);
        EXPECT_EQ(GetProgramCacheStats().loaded - after.loaded, 1);
    }
}

TEST_F(ProgramCacheGl, NoFolderKeepsNothing) {
    SetProgramCacheDir({});
    const ProgramCacheStats before = GetProgramCacheStats();
    auto r = Renderer::Create();
    ASSERT_NE(r, nullptr);
    const ProgramCacheStats after = GetProgramCacheStats();
    EXPECT_EQ(after.compiled - before.compiled, 3);
    EXPECT_EQ(after.saved, before.saved);
    // SetUp removed the folder and then named it to the cache, so this also shows that naming a
    // folder does not create it.
    EXPECT_FALSE(fs::exists(dir));
}

TEST_F(ProgramCacheGl, SourcesThatDoNotCompileGiveNoProgramAndNoFile) {
    const GLuint p = BuildProgram("#version 330 core\nvoid main() { nonsense; }\n",
                                  "#version 330 core\nvoid main() {}\n", "broken");
    EXPECT_EQ(p, 0u);
    // Files() gives an empty list for a folder that does not exist, so this holds whether or not
    // the cache created one.
    EXPECT_TRUE(Files().empty());
}

}  // namespace
}  // namespace engine
