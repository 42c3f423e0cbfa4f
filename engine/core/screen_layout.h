#pragma once
// Where the game sits in its window. The game is drawn for a portrait screen: in a window
// wider than the play area's aspect it fills the largest rectangle of that aspect, centred,
// and the bars beside it belong to the window, not the game; in a narrower (taller) window it
// fills the whole window. "Screen pixels" everywhere else in the engine (the pointer, the
// interface, camera conversions) are pixels of the play area, origin at its top-left.

#include <glm/vec2.hpp>

namespace engine {

// A rectangle of pixels, origin top-left, +y down.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool Contains(glm::vec2 p) const {
        return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height;
    }
    bool operator==(const PixelRect&) const = default;
};

// Pixels along each edge that the interface keeps clear of (a notch, rounded corners, a home
// bar). Never negative.
struct SafeInsets {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;

    bool operator==(const SafeInsets&) const = default;
};

struct ScreenLayout {
    int windowWidth = 1;  // drawable pixels of the whole window
    int windowHeight = 1;
    PixelRect playArea;   // in window pixels
    SafeInsets safeArea;  // of the play area: play-area pixels along its edges

    // The play area's widest aspect (width over height) that `Compute` uses by default:
    // 9:16 portrait.
    static constexpr float kPortraitAspect = 9.0f / 16.0f;

    // `maxAspect` <= 0 lets the play area fill the window whatever its shape. `windowInsets`
    // are the unsafe edges of the window; the play area keeps what reaches into it.
    static ScreenLayout Compute(int windowWidth, int windowHeight, float maxAspect,
                                SafeInsets windowInsets = {});

    // Window pixels to play-area pixels (not clamped).
    glm::vec2 WindowToPlay(glm::vec2 window) const {
        return window - glm::vec2(static_cast<float>(playArea.x), static_cast<float>(playArea.y));
    }
    glm::vec2 PlayToWindow(glm::vec2 play) const {
        return play + glm::vec2(static_cast<float>(playArea.x), static_cast<float>(playArea.y));
    }
    bool InPlayArea(glm::vec2 window) const { return playArea.Contains(window); }
    // The part of the play area clear of the unsafe edges, in play-area pixels.
    PixelRect SafeRect() const;
};

// A point in the window's desktop units to its drawable pixels: on a high-DPI display a unit
// is several pixels, and the game draws and maps the pointer at the real pixels.
glm::vec2 WindowUnitsToPixels(glm::vec2 p, glm::ivec2 windowUnits, glm::ivec2 drawablePixels);

// The largest window (width, height) of `aspect` (width over height) inside a usable area of
// `usableWidth` x `usableHeight` pixels, after `frameWidth` x `frameHeight` of window frame
// (title bar, borders). Never smaller than 64 pixels a side.
glm::ivec2 FitWindowSize(int usableWidth, int usableHeight, float aspect, int frameWidth = 0,
                         int frameHeight = 0);

}  // namespace engine
