#pragma once
// Rectangles of the screen-space interface. The scene hierarchy is the interface tree: an
// element's parent is its object's Transform parent, and siblings draw in sibling order (a later
// sibling draws over an earlier one). Every element's rectangle is worked out each frame from
// its anchors inside the parent's rectangle, the parent's layout group (if any), the object's
// Transform local scale (x, y) and rotation about Z, and the canvas scaler.
//
// Canvas units: +x right, +y up, (0, 0) at the anchors' reference point. Anchors and pivots are
// fractions 0..1 of a rectangle, (0, 0) its bottom-left corner. Screen pixels are pixels of the
// play area (engine/core/screen_layout.h) with their origin at its top-left corner, +y down
// (like the pointer).

#include "engine/core/object.h"
#include "engine/ui/ui_types.h"

#include <glm/vec2.hpp>

#include <vector>

namespace engine {

class Canvas;
class CanvasGroup;
class CanvasScaler;
class Graphic;
class LayoutGroup;
class Selectable;
class UiBehaviour;
class UiSystem;

class RectTransform final : public Component {
public:
    glm::vec2 anchorMin{0.5f, 0.5f};  // 0..1 of the parent's rectangle
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};  // 0..1 of this rectangle: the point it scales and turns about
    // Canvas units from the anchors' reference point (anchors lerped by the pivot) to the pivot.
    glm::vec2 anchoredPosition{0.0f, 0.0f};
    // Canvas units added to the span of the anchors: the size itself when both anchors meet.
    glm::vec2 sizeDelta{100.0f, 100.0f};
    // Inside a layout group: placed by its own anchors instead of by the group.
    bool ignoreLayout = false;
    // Ignores the anchors and covers the whole play area, unsafe edges included: dim layers
    // and fades, which must not leave a band of the game uncovered beside a notch.
    bool coverScreen = false;

    void SetAnchors(glm::vec2 min, glm::vec2 max) {
        anchorMin = min;
        anchorMax = max;
    }
    // Both anchors at one point of the parent (e.g. (0.5, 0) for bottom centre).
    void SetAnchor(glm::vec2 anchor) { anchorMin = anchorMax = anchor; }
    // Fills the parent, inset by the margins (canvas units).
    void Stretch(const UiPadding& inset = {});
    // Lower-left and upper-right corners relative to the anchors (canvas units).
    glm::vec2 OffsetMin() const;
    glm::vec2 OffsetMax() const;
    void SetOffsets(glm::vec2 offsetMin, glm::vec2 offsetMax);

    // Worked out now from the hierarchy and the engine's screen size. An element that is not
    // under a canvas gets empty rectangles.
    // The local rectangle relative to the pivot, canvas units.
    UiRect Rect() const;
    // Bounds on screen, pixels, origin top-left (the rotated corners' bounds when turned).
    UiRect ScreenRect() const;
    // The rectangle's centre on screen in pixels: where a finger presses the element.
    glm::vec2 ScreenCenter() const;
    bool ContainsScreenPoint(glm::vec2 pixel) const;
    // Local canvas units (relative to the pivot) to screen pixels.
    UiMatrix LocalToScreen() const;
    // The outermost canvas on this object or above it; null when there is none.
    Canvas* RootCanvas() const;

    // The interface parts on this object (awake ones only).
    const std::vector<Graphic*>& Graphics() const { return _graphics; }
    Selectable* GetSelectable() const { return _selectable; }
    CanvasGroup* GetCanvasGroup() const { return _group; }
    LayoutGroup* GetLayoutGroup() const { return _layout; }
    Canvas* GetCanvas() const { return _canvas; }
    CanvasScaler* GetCanvasScaler() const { return _scaler; }

protected:
    void OnDestroy() override;

private:
    friend class UiBehaviour;
    friend class Graphic;
    bool ComputeFrame(UiMatrix& toScreen, UiRect& rect) const;
    void AddPart(UiBehaviour* part);
    void RemovePart(UiBehaviour* part);

    std::vector<Graphic*> _graphics;  // drawn in the order they were added
    Selectable* _selectable = nullptr;
    CanvasGroup* _group = nullptr;
    LayoutGroup* _layout = nullptr;
    Canvas* _canvas = nullptr;
    CanvasScaler* _scaler = nullptr;
};

// Base of every interface part (canvas, images, texts, buttons, groups, layouts). The object
// gets a RectTransform when it has none.
class UiBehaviour : public Behaviour {
public:
    RectTransform& GetRectTransform();
    const RectTransform* FindRectTransform() const { return _rect.Get(); }

    enum class Part { Other, Graphic, Selectable, CanvasGroup, LayoutGroup, Canvas, Scaler };
    virtual Part PartKind() const { return Part::Other; }

protected:
    void Awake() final;
    void OnDestroy() final;
    virtual void OnUiAwake() {}
    virtual void OnUiDestroy() {}

private:
    friend class RectTransform;
    Ref<RectTransform> _rect;
    bool _registered = false;
};

}  // namespace engine
