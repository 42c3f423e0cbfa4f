// The portrait play area inside windows of every shape, its unsafe edges, the window that fits
// a display, and the pointer mapped from the window into the play area.

#include "engine/core/screen_layout.h"

#include "engine/core/engine.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

struct ShapeCase {
    int w, h;
    PixelRect play;
};

TEST(ScreenLayout, PlayAreaIsTheLargestCentredPortraitRectangleOrTheWholeTallWindow) {
    const ShapeCase cases[] = {
        {540, 960, {0, 0, 540, 960}},      // 9:16 exactly
        {720, 1280, {0, 0, 720, 1280}},    // 9:16 exactly
        {1280, 720, {437, 0, 405, 720}},   // landscape: bars of 437 and 438
        {1000, 600, {331, 0, 337, 600}},   // 337.5 rounded down: never wider than 9:16
        {1080, 2400, {0, 0, 1080, 2400}},  // taller than 9:16: the whole window
        {600, 600, {131, 0, 337, 600}},    // square
        {1, 1, {0, 0, 1, 1}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
        const ScreenLayout l = ScreenLayout::Compute(c.w, c.h, ScreenLayout::kPortraitAspect);
        EXPECT_EQ(l.playArea, c.play);
        EXPECT_EQ(l.windowWidth, c.w);
        EXPECT_LE(l.playArea.width * 16, l.playArea.height * 9 + 16);
        // Centred: the bars differ by at most a pixel.
        const int right = c.w - l.playArea.x - l.playArea.width;
        EXPECT_LE(std::abs(right - l.playArea.x), 1);
    }
    // Without an aspect the play area is the window.
    EXPECT_EQ(ScreenLayout::Compute(1280, 720, 0.0f).playArea, (PixelRect{0, 0, 1280, 720}));
}

TEST(ScreenLayout, UnsafeEdgesCountOnlyWhereTheyReachIntoThePlayArea) {
    // A phone: notch and home bar straight on the play area.
    ScreenLayout l =
        ScreenLayout::Compute(1080, 2400, ScreenLayout::kPortraitAspect, {120, 60, 0, 0});
    EXPECT_EQ(l.safeArea, (SafeInsets{120, 60, 0, 0}));
    EXPECT_EQ(l.SafeRect(), (PixelRect{0, 120, 1080, 2220}));
    // Landscape: an inset on the window's left edge lies in the bar, not on the game; one
    // wider than the bar reaches in by the difference.
    l = ScreenLayout::Compute(1280, 720, ScreenLayout::kPortraitAspect, {30, 0, 100, 500});
    EXPECT_EQ(l.safeArea, (SafeInsets{30, 0, 0, 500 - 438}));
    // Never more than half the play area, never negative.
    l = ScreenLayout::Compute(540, 960, ScreenLayout::kPortraitAspect, {5000, -20, 0, 0});
    EXPECT_EQ(l.safeArea.top, 480);
    EXPECT_EQ(l.safeArea.bottom, 0);
    EXPECT_GE(l.SafeRect().height, 1);
}

TEST(ScreenLayout, DefaultWindowIsTheLargestPortraitWindowTheDisplayFits) {
    const struct {
        int usableW, usableH, frameW, frameH;
        int w, h;
    } cases[] = {
        {1280, 720, 0, 0, 405, 720},     // the 720-pixel-high monitor: 540 x 960 would not fit
        {1280, 720, 2, 37, 384, 683},    // with a title bar and borders
        {1920, 1040, 0, 0, 585, 1040},   // a desktop less its panel
        {400, 1000, 0, 0, 400, 711},     // narrow: the width limits
        {3840, 2160, 0, 0, 1215, 2160},  // as large as fits
        {10, 10, 0, 0, 64, 64},          // never smaller than a usable window
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.usableW << "x" << c.usableH);
        const glm::ivec2 s =
            FitWindowSize(c.usableW, c.usableH, ScreenLayout::kPortraitAspect, c.frameW, c.frameH);
        EXPECT_EQ(s.x, c.w);
        EXPECT_EQ(s.y, c.h);
        if (c.usableW > 64) {
            EXPECT_LE(s.x + c.frameW, c.usableW);
            EXPECT_LE(s.y + c.frameH, c.usableH);
        }
    }
}

TEST(ScreenLayout, HighDpiWindowsMapTheirUnitsToRealPixels) {
    // A 540 x 960 window on a display of two pixels per unit draws 1080 x 1920 pixels.
    EXPECT_EQ(WindowUnitsToPixels({100, 200}, {540, 960}, {1080, 1920}), glm::vec2(200, 400));
    EXPECT_EQ(WindowUnitsToPixels({100, 200}, {540, 960}, {540, 960}), glm::vec2(100, 200));
    EXPECT_EQ(WindowUnitsToPixels({10, 10}, {0, 0}, {100, 100}), glm::vec2(10, 10));
    // The play area is laid out in those pixels.
    const ScreenLayout l = ScreenLayout::Compute(2560, 1440, ScreenLayout::kPortraitAspect);
    EXPECT_EQ(l.playArea, (PixelRect{875, 0, 810, 1440}));
    EXPECT_TRUE(l.InPlayArea(WindowUnitsToPixels({640, 360}, {1280, 720}, {2560, 1440})));
}

class WindowPointer : public ::testing::Test {
protected:
    WindowPointer() : e(Config()) {}
    static EngineConfig Config() {
        EngineConfig c;
        c.screenWidth = 1280;  // play area x 437..842, 405 wide
        c.screenHeight = 720;
        return c;
    }
    void Send(PointerAction a, glm::vec2 window) { e.QueueWindowPointer({a, window}); }
    Engine e;
};

TEST_F(WindowPointer, APressInThePlayAreaArrivesInPlayAreaPixels) {
    EXPECT_EQ(e.ScreenWidth(), 405);
    EXPECT_EQ(e.ScreenHeight(), 720);
    Send(PointerAction::Down, {437.0f + 100.0f, 300.0f});
    e.Step(0.016f);
    EXPECT_TRUE(Input::PointerPressed());
    EXPECT_EQ(Input::PointerPosition(), glm::vec2(100.0f, 300.0f));
    // A drag that runs off into the bar stays on the play area's edge and still lets go.
    Send(PointerAction::Move, {20.0f, 300.0f});
    e.Step(0.016f);
    EXPECT_TRUE(Input::PointerHeld());
    EXPECT_EQ(Input::PointerPosition(), glm::vec2(0.0f, 300.0f));
    Send(PointerAction::Up, {1200.0f, 800.0f});
    e.Step(0.016f);
    EXPECT_TRUE(Input::PointerReleased());
    EXPECT_LT(Input::PointerPosition().x, 405.0f);
    EXPECT_LT(Input::PointerPosition().y, 720.0f);
}

TEST_F(WindowPointer, APressOnTheBarsDoesNothingToTheEndOfItsGesture) {
    for (const glm::vec2 bar : {glm::vec2(5.0f, 360.0f), glm::vec2(1275.0f, 10.0f),
                                glm::vec2(436.0f, 700.0f), glm::vec2(842.0f, 700.0f)}) {
        SCOPED_TRACE(::testing::Message() << bar.x << "," << bar.y);
        Send(PointerAction::Down, bar);
        e.Step(0.016f);
        EXPECT_FALSE(Input::PointerPressed());
        // Sliding onto the game and letting go there is still the bar's gesture.
        Send(PointerAction::Move, {640.0f, 360.0f});
        Send(PointerAction::Up, {640.0f, 360.0f});
        e.Step(0.016f);
        EXPECT_FALSE(Input::PointerHeld());
        EXPECT_FALSE(Input::PointerReleased());
    }
    // The next press on the game is a press again.
    Send(PointerAction::Down, {640.0f, 360.0f});
    e.Step(0.016f);
    EXPECT_TRUE(Input::PointerPressed());
}

TEST_F(WindowPointer, AResizeMovesThePlayAreaAndTheMappingWithIt) {
    e.SetScreenSize(720, 1280);  // portrait: no bars
    Send(PointerAction::Down, {10.0f, 10.0f});
    e.Step(0.016f);
    EXPECT_TRUE(Input::PointerPressed());
    EXPECT_EQ(Input::PointerPosition(), glm::vec2(10.0f, 10.0f));
    Send(PointerAction::Up, {10.0f, 10.0f});
    e.SetScreenSize(1000, 600);  // play area x 331..668
    Send(PointerAction::Down, {331.0f + 50.0f, 20.0f});
    e.Step(0.016f);
    EXPECT_EQ(Input::PointerPosition(), glm::vec2(50.0f, 20.0f));
    EXPECT_EQ(e.ScreenWidth(), 337);
}

}  // namespace
}  // namespace engine
