#pragma once
// Layout groups place their children (active ones with a RectTransform that do not set
// ignoreLayout) instead of the children's own anchors and positions.

#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_types.h"

#include <glm/vec2.hpp>

#include <span>

namespace engine {

// One child being placed: the group reads `size` (the child's own size from its anchors) and
// `pivot`, and writes `size` and `position` (of the pivot, in the group's local canvas units,
// relative to the group's pivot).
struct LayoutSlot {
    RectTransform* rect = nullptr;
    glm::vec2 size{0.0f};
    glm::vec2 pivot{0.5f};
    glm::vec2 position{0.0f};
};

class LayoutGroup : public UiBehaviour {
public:
    UiPadding padding;
    // Where the block of children sits inside the padded rectangle.
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    // `rect` is the group's own local rectangle (canvas units, relative to its pivot).
    virtual void PlaceChildren(const UiRect& rect, std::span<LayoutSlot> children) const = 0;

    Part PartKind() const override { return Part::LayoutGroup; }

protected:
    // The rectangle inside the padding.
    UiRect Inner(const UiRect& rect) const;
};

// A row (horizontal) or a column (vertical, first child on top).
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0.0f;  // canvas units between children
    // Width: in a row the children share the row's width equally; in a column each takes the
    // column's whole width. Height likewise the other way round. Off: the child's own size.
    bool childControlWidth = false;
    bool childControlHeight = false;
    bool reverseArrangement = false;

    void PlaceChildren(const UiRect& rect, std::span<LayoutSlot> children) const override;

protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) : _vertical(vertical) {}

private:
    bool _vertical;
};

class HorizontalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

class VerticalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

// Cells of one size, filled row by row (or column by column) from the top-left.
class GridLayoutGroup final : public LayoutGroup {
public:
    enum class Axis { Horizontal, Vertical };
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };
    glm::vec2 cellSize{100.0f, 100.0f};  // canvas units
    glm::vec2 spacing{0.0f, 0.0f};       // canvas units
    Axis startAxis = Axis::Horizontal;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;  // columns or rows for the fixed constraints, >= 1

    void PlaceChildren(const UiRect& rect, std::span<LayoutSlot> children) const override;
};

}  // namespace engine
