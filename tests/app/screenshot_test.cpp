// Checks the picture the game wrote of its first screen (run by ctest after the game ran in
// a window under Xvfb with --screenshot; the file is named by FLETCH_SCREENSHOT).

#include "engine/core/screen_layout.h"

#include <gtest/gtest.h>

#include <stb_image.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

TEST(ScreenshotTest, StartScreenShowsTheLevelAndTheInterface) {
    const char* path = std::getenv("FLETCH_SCREENSHOT");
    if (!path) GTEST_SKIP() << "run by ctest after the windowed game wrote its screenshot";
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(path, &w, &h, &n, 4);
    ASSERT_NE(px, nullptr) << path;
    ASSERT_EQ(w * 16, h * 9) << "portrait 9:16";
    auto at = [&](int x, int y) {
        const unsigned char* p = px + (y * w + x) * 4;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // Sky above (blue over red), ground below (green over blue).
    const auto sky = at(w / 2, h * 2 / 5);
    EXPECT_GT(sky[2], sky[0]);
    const auto ground = at(w / 10, h * 3 / 4);
    EXPECT_GT(ground[1], ground[2]);
    // The interface's white title text appears in the top fifth.
    bool white = false;
    for (int y = 0; y < h / 5 && !white; ++y)
        for (int x = 0; x < w && !white; ++x) {
            const auto c = at(x, y);
            white = c[0] > 240 && c[1] > 240 && c[2] > 240;
        }
    EXPECT_TRUE(white);
    // Many colours: a world and an interface, not one flat clear.
    std::set<int> colours;
    for (int y = 0; y < h; y += 7)
        for (int x = 0; x < w; x += 7) {
            const auto c = at(x, y);
            colours.insert((c[0] >> 4) << 8 | (c[1] >> 4) << 4 | (c[2] >> 4));
        }
    EXPECT_GT(colours.size(), 20u);
    stbi_image_free(px);
}

// The window during play: the gameplay overlay over the world and the bow in the hands.
TEST(ScreenshotTest, PlayShowsTheBowInTheHandsUnderTheOverlay) {
    const char* path = std::getenv("FLETCH_SCREENSHOT");
    if (!path) GTEST_SKIP() << "run by ctest after the windowed game wrote its screenshot";
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(path, &w, &h, &n, 4);
    ASSERT_NE(px, nullptr) << path;
    auto at = [&](int x, int y) {
        const unsigned char* p = px + (y * w + x) * 4;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // The overlay's white "LEVEL" line in the top tenth.
    int white = 0;
    for (int y = 0; y < h / 10; ++y)
        for (int x = 0; x < w; ++x) {
            const auto c = at(x, y);
            white += c[0] > 240 && c[1] > 240 && c[2] > 240;
        }
    EXPECT_GT(white, 50);
    // The bow's dark wood runs down the left edge: brown rows over much of the height.
    int woodRows = 0;
    for (int y = 0; y < h; ++y) {
        bool wood = false;
        for (int x = 0; x < w / 6 && !wood; ++x) {
            const auto c = at(x, y);
            wood = c[0] > c[1] + 15 && c[1] > c[2] + 10 && c[0] > 60 && c[0] < 180 && c[2] < 80;
        }
        woodRows += wood;
    }
    EXPECT_GT(woodRows, h / 4);
    // The hands: skin tones near the bottom corners.
    int skin = 0;
    for (int y = h * 2 / 3; y < h; y += 2)
        for (int x = 0; x < w; x += 2) {
            const auto c = at(x, y);
            skin += c[0] > 200 && c[1] > 150 && c[1] < 215 && c[2] > 110 && c[2] < 190 &&
                    c[0] > c[1] && c[1] > c[2];
        }
    EXPECT_GT(skin, 200);
    stbi_image_free(px);
}

}  // namespace

// The whole window of a run in a window of some shape (FLETCH_WINDOW = "WIDTHxHEIGHT"): the
// game in its portrait play area, the interface inside it and the calm backdrop beside it.
TEST(ScreenshotTest, WindowShapeKeepsThePortraitGameAndTheBackdropBesideIt) {
    const char* path = std::getenv("FLETCH_SCREENSHOT");
    const char* shape = std::getenv("FLETCH_WINDOW");
    if (!path || !shape)
        GTEST_SKIP() << "run by ctest after the windowed game wrote its screenshot";
    int ww = 0, wh = 0;
    ASSERT_EQ(std::sscanf(shape, "%dx%d", &ww, &wh), 2) << shape;
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(path, &w, &h, &n, 4);
    ASSERT_NE(px, nullptr) << path;
    ASSERT_EQ(w, ww);
    ASSERT_EQ(h, wh);
    auto at = [&](int x, int y) {
        const unsigned char* p = px + (y * w + x) * 4;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const engine::ScreenLayout layout =
        engine::ScreenLayout::Compute(w, h, engine::ScreenLayout::kPortraitAspect);
    const engine::PixelRect& play = layout.playArea;
    auto isWhite = [](std::array<int, 3> c) { return c[0] > 240 && c[1] > 240 && c[2] > 240; };
    // The world in the play area: sky above the ground.
    const auto sky = at(play.x + play.width / 2, play.y + play.height * 2 / 5);
    EXPECT_GT(sky[2], sky[0]);
    const auto ground = at(play.x + play.width / 10, play.y + play.height * 3 / 4);
    EXPECT_GT(ground[1], ground[2]);
    // The interface's white title in the play area's top fifth.
    int white = 0;
    for (int y = 0; y < play.height / 5; ++y)
        for (int x = play.x; x < play.x + play.width; ++x) white += isWhite(at(x, y));
    EXPECT_GT(white, 50);
    // The bars: not black, no interface and no world in them (only a smooth, calm fill with
    // few colours), darker than the sky.
    for (const int left : {0, play.x + play.width}) {
        const int right = left == 0 ? play.x : w;
        if (right - left < 4) continue;
        SCOPED_TRACE(left == 0 ? "left bar" : "right bar");
        std::set<int> colours;
        int rough = 0, samples = 0;
        for (int y = 0; y < h; y += 3)
            for (int x = left; x + 1 < right; x += 3) {
                const auto c = at(x, y), next = at(x + 1, y);
                EXPECT_GT(c[0] + c[1] + c[2], 60) << x << "," << y;
                EXPECT_FALSE(isWhite(c)) << x << "," << y;
                colours.insert((c[0] >> 3) << 10 | (c[1] >> 3) << 5 | (c[2] >> 3));
                for (int i = 0; i < 3; ++i) rough += std::abs(c[i] - next[i]) > 12;
                ++samples;
            }
        EXPECT_LT(rough, samples / 50);
        EXPECT_LT(colours.size(), 120u);
        const auto mid = at((left + right) / 2, h / 2);
        EXPECT_LT(mid[2], sky[2]);
    }
    stbi_image_free(px);
}

// Started without a size on a screen of FLETCH_SCREEN = "WIDTHxHEIGHT": the window is the
// largest portrait window that fits it.
TEST(ScreenshotTest, DefaultWindowFitsTheScreenAtStart) {
    const char* path = std::getenv("FLETCH_SCREENSHOT");
    const char* screen = std::getenv("FLETCH_SCREEN");
    if (!path || !screen)
        GTEST_SKIP() << "run by ctest after the windowed game wrote its screenshot";
    int sw = 0, sh = 0;
    ASSERT_EQ(std::sscanf(screen, "%dx%d", &sw, &sh), 2) << screen;
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(path, &w, &h, &n, 4);
    ASSERT_NE(px, nullptr) << path;
    stbi_image_free(px);
    EXPECT_LE(w, sw);
    EXPECT_LE(h, sh);
    EXPECT_NEAR(w * 16.0 / h, 9.0, 0.05) << w << "x" << h;  // portrait 9:16
    EXPECT_GE(h, sh * 9 / 10) << "as large as fits";
}
