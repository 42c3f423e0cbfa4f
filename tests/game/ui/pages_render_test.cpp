// The start screen drawn on a real GL 3.3 core context (llvmpipe under
// SDL_VIDEODRIVER=offscreen), read back. Skipped only when no context can be made.

#include "game_scene_fixture.h"

#include "game/player/main_character.h"
#include "tests/support/gl_test_context.h"
#include "ui/pages/pages.h"
#include "ui/ui_style.h"

#include <epoxy/gl.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace fletch {
namespace {

constexpr int kWidth = 270, kHeight = 480;  // a quarter of the 1080 x 1920 layout
constexpr std::array<int, 3> kClear{40, 160, 90};

class PagesRender : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        [[maybe_unused]] testsupport::IgnoreDriverAllocations ignore;
        s_gl = new testsupport::GlTestContext(kWidth, kHeight);
        if (!s_gl->Ok()) return;
        // The driver builds its shader compiler and caches on the first draw: do that here,
        // where its allocations are not counted.
        engine::EngineConfig config;
        config.screenWidth = kWidth;
        config.screenHeight = kHeight;
        engine::Engine warm(config);
        engine::UiSystem& ui = engine::UiSystem::Get(warm);
        ui.SetGlEnabled(true);
        engine::CreateText(ui_style::CreatePagesCanvas(warm)->GetTransform(), "Warm", "WARM", 60);
        warm.Step(testing_pages::kDt);
        glFinish();
        ui.SetGlEnabled(false);
    }
    static void TearDownTestSuite() {
        [[maybe_unused]] testsupport::IgnoreDriverAllocations ignore;
        delete s_gl;
        s_gl = nullptr;
    }
    void SetUp() override {
        if (!s_gl || !s_gl->Ok())
            GTEST_SKIP() << "no GL 3.3 context: " << (s_gl ? s_gl->Reason() : "");
        s_gl->MakeCurrent();
    }
    // Clears to a flat colour, runs a frame (the pages draw in the render phase), reads back.
    void DrawFrame(testing_pages::GameScene& g) {
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(kClear[0] / 255.0f, kClear[1] / 255.0f, kClear[2] / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        g.e.Step(testing_pages::kDt);
        glFinish();
        pixels.resize(kWidth * kHeight * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    // Screen pixel, origin top-left like the interface.
    std::array<int, 3> At(glm::vec2 p) const {
        const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
        const size_t i = (static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    static bool IsClear(std::array<int, 3> c) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(c[i] - kClear[i]) > 6) return false;
        return true;
    }
    int CountNearWhite(const engine::UiRect& r) const {
        int n = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
                const auto c = At({x, y});
                if (c[0] > 230 && c[1] > 230 && c[2] > 230) ++n;
            }
        return n;
    }

    static inline testsupport::GlTestContext* s_gl = nullptr;
    std::vector<uint8_t> pixels;
};

TEST_F(PagesRender, StartScreenDrawsItsTitleButtonsAndLeavesTheMiddleOpen) {
    engine::EngineConfig config;
    config.screenWidth = kWidth;
    config.screenHeight = kHeight;
    testing_pages::GameScene g(0, config);
    g.ui->SetGlEnabled(true);
    DrawFrame(g);

    // The title is bold white letters over the top shade.
    const engine::UiRect title =
        g.ui->Find<engine::RectTransform>("UI/TapToStart/Level")->ScreenRect();
    const int white = CountNearWhite(title);
    EXPECT_GT(white, 150);
    EXPECT_LT(white, static_cast<int>(title.width * title.height * 0.6f));
    // The skins button is blue (below its label).
    const auto skins = At(g.CentreOf("UI/TapToStart/SkinsButton") + glm::vec2(0, 17));
    EXPECT_GT(skins[2], skins[0] + 60) << skins[0] << "," << skins[1] << "," << skins[2];
    // Between the rank bar and the hint the world shows through untouched.
    EXPECT_TRUE(IsClear(At({kWidth * 0.5f, kHeight * 0.42f})));
    // Not one flat colour overall.
    int changed = 0;
    for (int y = 0; y < kHeight; y += 4)
        for (int x = 0; x < kWidth; x += 4) changed += IsClear(At({x, y})) ? 0 : 1;
    EXPECT_GT(changed, 400);

    g.ui->SetGlEnabled(false);
}

TEST_F(PagesRender, TheWinPageShowsTheExperienceNumberAfterItsCountUp) {
    // Level 1 (a tutorial level pays at once) and level 6 (the offer, then continue).
    for (const int level : {0, 5}) {
        SCOPED_TRACE(level);
        engine::EngineConfig config;
        config.screenWidth = kWidth;
        config.screenHeight = kHeight;
        testing_pages::GameScene g(level, config);
        g.Tap(g.CentreOf("UI/TapToStart/TapArea"));
        g.gm->GetMainCharacter()->CollectXp(30);
        ASSERT_NO_FATAL_FAILURE(g.PlayToWin());
        if (level == 5) {
            g.Settle();
            g.gm->GetWinPage()->AddXp(false);
        }
        g.Run(2.5f);  // well past the count-up
        g.ui->SetGlEnabled(true);
        DrawFrame(g);

        // The number is drawn in orange on the white EXPERIENCE panel, right of the coin.
        const engine::UiRect number =
            g.ui->Find<engine::RectTransform>("UI/WinPage/Reward/Xp")->ScreenRect();
        int orange = 0;
        for (int y = static_cast<int>(number.y); y < static_cast<int>(number.y + number.height);
             ++y)
            for (int x = static_cast<int>(number.x); x < static_cast<int>(number.x + number.width);
                 ++x) {
                const auto c = At({x, y});
                if (c[0] > 200 && c[1] > 90 && c[1] < 180 && c[2] < 80) ++orange;
            }
        EXPECT_GT(orange, 60) << "the experience number is on the panel";
        EXPECT_GE(g.gm->GetWinPage()->XpForLevel(), 30);
        g.ui->SetGlEnabled(false);
    }
}

}  // namespace
}  // namespace fletch
