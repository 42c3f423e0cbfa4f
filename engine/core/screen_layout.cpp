/*
 * Does the pixel arithmetic that places a game of limited aspect in a window. Compute sizes and
 * centres the play area, then reduces the window's unsafe edges to the part that overlaps it;
 * SafeRect subtracts those from the play area. The free functions scale points to drawable pixels
 * and choose a window size.
 */
#include "engine/core/screen_layout.h"

#include <glm/vec2.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

ScreenLayout ScreenLayout::Compute(int windowWidth, int windowHeight, float maxAspect,
                                   SafeInsets windowInsets) {
    ScreenLayout l;
    l.windowWidth = std::max(1, windowWidth);
    l.windowHeight = std::max(1, windowHeight);
    int w = l.windowWidth;
    const int h = l.windowHeight;
    // For 1920x1080 and aspect 0.5625 the width 607.5 becomes 607, leaving bars of 656 pixels on
    // the left and 657 on the right.
    if (maxAspect > 0.0f && static_cast<float>(w) > static_cast<float>(h) * maxAspect) {
        // Rounded down: the play area is never wider than its aspect, so a layout made for
        // that aspect always has at least its design height.
        w = std::max(1, static_cast<int>(std::floor(static_cast<float>(h) * maxAspect + 1e-3f)));
    }
    l.playArea = {(l.windowWidth - w) / 2, 0, w, h};
    // What of each unsafe window edge reaches into the play area.
    const PixelRect& p = l.playArea;
    // The bar absorbs an inset first: 700 unsafe pixels behind a 656 pixel bar leave 44. Limiting
    // each to half the size keeps opposite insets from overlapping.
    auto clampInset = [](int inset, int distance, int limit) {
        return std::clamp(std::max(0, inset) - distance, 0, limit);
    };
    l.safeArea.top = clampInset(windowInsets.top, p.y, p.height / 2);
    l.safeArea.bottom =
        clampInset(windowInsets.bottom, l.windowHeight - p.y - p.height, p.height / 2);
    l.safeArea.left = clampInset(windowInsets.left, p.x, p.width / 2);
    l.safeArea.right = clampInset(windowInsets.right, l.windowWidth - p.x - p.width, p.width / 2);
    return l;
}

// Two insets at their limits can use up an even width or height, hence the minimum of one pixel.
PixelRect ScreenLayout::SafeRect() const {
    return {safeArea.left, safeArea.top,
            std::max(1, playArea.width - safeArea.left - safeArea.right),
            std::max(1, playArea.height - safeArea.top - safeArea.bottom)};
}

glm::vec2 WindowUnitsToPixels(glm::vec2 p, glm::ivec2 windowUnits, glm::ivec2 drawablePixels) {
    const float sx =
        windowUnits.x > 0 ? static_cast<float>(drawablePixels.x) / windowUnits.x : 1.0f;
    const float sy =
        windowUnits.y > 0 ? static_cast<float>(drawablePixels.y) / windowUnits.y : 1.0f;
    return {p.x * sx, p.y * sy};
}

glm::ivec2 FitWindowSize(int usableWidth, int usableHeight, float aspect, int frameWidth,
                         int frameHeight) {
    constexpr int kMinimum = 64;  // pixels a side
    if (aspect <= 0.0f) aspect = ScreenLayout::kPortraitAspect;
    const int maxW = std::max(kMinimum, usableWidth - std::max(0, frameWidth));
    const int maxH = std::max(kMinimum, usableHeight - std::max(0, frameHeight));
    int h = maxH;
    int w = static_cast<int>(std::floor(static_cast<float>(h) * aspect + 1e-3f));
    // With 1000x1000 available and aspect 2, full height would need width 2000, so the width
    // becomes 1000 and the height 500.
    if (w > maxW) {
        w = maxW;
        h = static_cast<int>(std::floor(static_cast<float>(w) / aspect + 1e-3f));
    }
    // The minimum is applied last and wins over the aspect.
    return {std::max(kMinimum, w), std::max(kMinimum, h)};
}

}  // namespace engine
