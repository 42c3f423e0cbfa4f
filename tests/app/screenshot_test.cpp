// Checks the picture the game wrote of its first screen (run by ctest after the game ran in
// a window under Xvfb with --screenshot; the file is named by FLETCH_SCREENSHOT).

#include <gtest/gtest.h>

#include <stb_image.h>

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
