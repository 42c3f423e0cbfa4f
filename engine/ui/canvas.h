#pragma once
// Screen-space overlay canvases, their scaler and canvas groups.

#include "engine/ui/rect_transform.h"

#include <glm/vec2.hpp>

namespace engine {

// The root of one screen-space overlay. Its rectangle is the play area, less the unsafe edges
// of the screen (its own anchors and position are not used); an element that covers the
// screen (RectTransform::coverScreen) still reaches those edges. A canvas under another
// canvas is drawn as part of the outer one.
class Canvas final : public UiBehaviour {
public:
    // Root canvases draw in increasing order (the highest on top, and first to take the
    // pointer); equal orders draw in the order the canvases were enabled.
    int sortOrder = 0;
    // False: the rectangle is the whole play area, unsafe edges included.
    bool fitSafeArea = true;
    // False keeps the canvas off the screen and out of the pointer's way while it is still
    // laid out as usual (pages that settle their first state before they are shown).
    bool drawn = true;

    // Size in canvas units and pixels per canvas unit, for the engine's current screen.
    glm::vec2 Size() const;
    float ScaleFactor() const;
    // False for a canvas nested in another one.
    bool IsRootCanvas() const;

    Part PartKind() const override { return Part::Canvas; }

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// Scales a canvas to the screen. Without one a canvas uses one pixel per canvas unit.
class CanvasScaler final : public UiBehaviour {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    // MatchWidthOrHeight blends the two scales by matchWidthOrHeight; Expand takes the
    // smaller, so the whole reference resolution always fits and the canvas only grows past
    // it along one axis.
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand };
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    // The layout's design size, canvas units (portrait).
    glm::vec2 referenceResolution{1080.0f, 1920.0f};
    // 0 = scale by width, 1 = by height; between blends the two in log space. 0..1.
    float matchWidthOrHeight = 0.0f;
    // ConstantPixelSize: pixels per canvas unit, > 0.
    float scaleFactor = 1.0f;

    // Pixels per canvas unit for a canvas rectangle of this size (pixels).
    float ScaleFor(int screenWidth, int screenHeight) const;

    Part PartKind() const override { return Part::Scaler; }
};

// Fades and locks a whole branch: alpha multiplies down the tree, and a group that is not
// interactable or does not block raycasts stops every button and target below it.
class CanvasGroup final : public UiBehaviour {
public:
    float alpha = 1.0f;  // 0..1
    bool interactable = true;
    bool blocksRaycasts = true;
    // Starts afresh here instead of combining with the groups above.
    bool ignoreParentGroups = false;

    Part PartKind() const override { return Part::CanvasGroup; }
};

}  // namespace engine
