// Rectangles from anchors, layout groups and canvas scaling; the interface parts' registration.

#include "engine/ui/rect_transform.h"

#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_internal.h"
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace engine {

using ui_detail::Frame;

// Inverts the 2 x 2 part and then carries the translation back through it. A map squashed flat, as
// by a scale of 0, has no inverse and gives the default matrix instead of a division by zero. For
// x = (2, 0), y = (0, -2), t = (640, 360) the result is x = (0.5, 0), y = (0, -0.5), t = (-320,
// 180).
UiMatrix UiMatrix::Inverse() const {
    const float det = Determinant();
    if (std::abs(det) < 1e-12f) return {};
    const float inv = 1.0f / det;
    UiMatrix r;
    r.x = glm::vec2(y.y, -x.y) * inv;
    r.y = glm::vec2(-y.x, x.x) * inv;
    r.t = -(r.x * t.x + r.y * t.y);
    return r;
}

// Relies on the anchors being numbered row by row, three to a row: value 5 has remainder 2 and
// gives 1.0, the right edge.
float AnchorX(TextAnchor a) {
    return static_cast<int>(a) % 3 * 0.5f;
}
// The division is on integers, so it yields the row: values 0 to 2 give 1.0 (top), value 5 gives 1
// - 1 * 0.5 = 0.5.
float AnchorY(TextAnchor a) {
    return 1.0f - static_cast<int>(a) / 3 * 0.5f;
}

// RectTransform --------------------------------------------------------------------------

void RectTransform::Stretch(const UiPadding& inset) {
    anchorMin = {0.0f, 0.0f};
    anchorMax = {1.0f, 1.0f};
    // Right and top are negated because offsets grow rightwards and upwards while insets go
    // inwards. An inset of 10 on all sides makes sizeDelta -20 on both axes.
    SetOffsets({inset.left, inset.bottom}, {-inset.right, -inset.top});
}

// The lower-left corner measured from the lower-left anchor point, before rotation and scale. A
// sizeDelta of 100 at pivot 0.5 and position 0 gives -50; OffsetMax is the same for the
// upper-right corner.
glm::vec2 RectTransform::OffsetMin() const {
    return anchoredPosition - sizeDelta * pivot;
}
glm::vec2 RectTransform::OffsetMax() const {
    return anchoredPosition + sizeDelta * (glm::vec2(1.0f) - pivot);
}

// The inverse of OffsetMin and OffsetMax for the current pivot. The size comes first, as the
// position is worked out from it.
void RectTransform::SetOffsets(glm::vec2 offsetMin, glm::vec2 offsetMax) {
    sizeDelta = offsetMax - offsetMin;
    anchoredPosition = offsetMin + sizeDelta * pivot;
}

// Does not stop at the first canvas: each one higher up replaces the last, so the outermost wins.
// Null when there is none on the object or above it.
Canvas* RectTransform::RootCanvas() const {
    Canvas* found = nullptr;
    for (const Transform* t = &GetTransform(); t; t = t->Parent())
        if (RectTransform* rt = ui_detail::FindRect(t->GetSceneObject()))
            if (rt->_canvas) found = rt->_canvas;
    return found;
}

// Works everything out afresh on each call: up the parents to the outermost canvas, then down
// again, turning the parent's frame into the child's at each step. Nothing is cached, so a change
// to any ancestor shows at once, at the price of the whole walk.
bool RectTransform::ComputeFrame(UiMatrix& toScreen, UiRect& rect) const {
    // The path from the outermost canvas down to this element.
    constexpr int kMaxDepth = 64;
    // Index 0 is this element and higher indices are its ancestors. The walk ends after 64
    // objects, so a canvas further up is not seen.
    const Transform* path[kMaxDepth];
    int depth = 0, canvasAt = -1;
    for (const Transform* t = &GetTransform(); t && depth < kMaxDepth; t = t->Parent()) {
        path[depth] = t;
        if (RectTransform* rt = ui_detail::FindRect(t->GetSceneObject()))
            if (rt->_canvas) canvasAt = depth;
        ++depth;
    }
    // The outputs are reset as well, because Rect and LocalToScreen ignore the result and return
    // whatever is in them.
    if (canvasAt < 0) {
        toScreen = {};
        rect = {};
        return false;
    }
    const Engine& engine = GetEngine();
    const RectTransform* root = ui_detail::FindRect(path[canvasAt]->GetSceneObject());
    Frame f = ui_detail::CanvasFrame(*root->_canvas, engine.GetScreenLayout());
    std::vector<LayoutSlot> slots;
    // `f` holds the frame of the nearest ancestor that has one. The canvas itself needs no step:
    // its own frame is the starting value.
    for (int i = canvasAt - 1; i >= 0; --i) {
        const Transform& parent = *path[i + 1];
        const Transform& child = *path[i];
        RectTransform* rt = ui_detail::FindRect(child.GetSceneObject());
        if (!rt) continue;  // a plain object passes its parent's rectangle through
        const RectTransform* prt = ui_detail::FindRect(parent.GetSceneObject());
        // Only the direct parent's group counts; a plain object in between cuts the child off from
        // a group above it.
        const LayoutGroup* group = prt ? prt->_layout : nullptr;
        RectTransform* dummy = nullptr;
        if (group && group->IsActiveAndEnabled() && ui_detail::TakesLayout(child, dummy)) {
            slots.clear();
            // One child's slot depends on its siblings, so the whole group is placed and this
            // child's slot picked out. A child the group does not take falls through to its own
            // anchors.
            ui_detail::PlaceLayoutChildren(*group, parent, f.rect, slots);
            auto it = std::find_if(slots.begin(), slots.end(),
                                   [rt](const LayoutSlot& s) { return s.rect == rt; });
            if (it != slots.end()) {
                f = ui_detail::ChildFrame(f, *rt, it->position, it->size);
                continue;
            }
        }
        f = ui_detail::AnchoredFrame(f, *rt);
    }
    toScreen = f.toScreen;
    rect = f.rect;
    return true;
}

// Without a canvas this is the default rectangle that ComputeFrame leaves.
UiRect RectTransform::Rect() const {
    UiMatrix m;
    UiRect r;
    ComputeFrame(m, r);
    return r;
}

UiRect RectTransform::ScreenRect() const {
    Frame f;
    if (!ComputeFrame(f.toScreen, f.rect)) return {};
    return ui_detail::ScreenBounds(f);
}

glm::vec2 RectTransform::ScreenCenter() const {
    Frame f;
    if (!ComputeFrame(f.toScreen, f.rect)) return {};
    // The centre is mapped directly, which is right for turned and scaled elements too.
    return f.toScreen.Apply(f.rect.Center());
}

bool RectTransform::ContainsScreenPoint(glm::vec2 pixel) const {
    Frame f;
    if (!ComputeFrame(f.toScreen, f.rect)) return false;
    // The pixel is brought into local units rather than the rectangle to the screen, so the test
    // also holds for turned elements.
    return f.rect.Contains(f.toScreen.Inverse().Apply(pixel));
}

UiMatrix RectTransform::LocalToScreen() const {
    Frame f;
    ComputeFrame(f.toScreen, f.rect);
    return f.toScreen;
}

// The casts trust PartKind to match the part's real class. Graphics pile up in the order they
// arrive; of the other kinds there is one slot each, and a later part replaces the earlier.
void RectTransform::AddPart(UiBehaviour* part) {
    switch (part->PartKind()) {
        case UiBehaviour::Part::Graphic:
            _graphics.push_back(static_cast<Graphic*>(part));
            break;
        case UiBehaviour::Part::Selectable:
            _selectable = static_cast<Selectable*>(part);
            break;
        case UiBehaviour::Part::CanvasGroup:
            _group = static_cast<CanvasGroup*>(part);
            break;
        case UiBehaviour::Part::LayoutGroup:
            _layout = static_cast<LayoutGroup*>(part);
            break;
        case UiBehaviour::Part::Canvas:
            _canvas = static_cast<Canvas*>(part);
            break;
        case UiBehaviour::Part::Scaler:
            _scaler = static_cast<CanvasScaler*>(part);
            break;
        case UiBehaviour::Part::Other:
            break;
    }
}

// A slot is cleared only if it still points to this part, so removing one that was replaced leaves
// its successor in place.
void RectTransform::RemovePart(UiBehaviour* part) {
    std::erase(_graphics, part);
    if (_selectable == part) _selectable = nullptr;
    if (_group == part) _group = nullptr;
    if (_layout == part) _layout = nullptr;
    if (_canvas == part) _canvas = nullptr;
    if (_scaler == part) _scaler = nullptr;
}

void RectTransform::OnDestroy() {
    _graphics.clear();
    _selectable = nullptr;
    _group = nullptr;
    _layout = nullptr;
    _canvas = nullptr;
    _scaler = nullptr;
}

// UiBehaviour ----------------------------------------------------------------------------

RectTransform& UiBehaviour::GetRectTransform() {
    // The found or newly added RectTransform is remembered; the search runs again only when that
    // handle is empty.
    if (RectTransform* rt = _rect.Get()) return *rt;
    RectTransform* rt = ui_detail::FindRect(GetSceneObject());
    if (!rt) rt = GetSceneObject().AddComponent<RectTransform>();
    _rect = rt;
    return *rt;
}

void UiBehaviour::Awake() {
    // Listed with the RectTransform before OnUiAwake, so the hook already finds the part in place.
    GetRectTransform().AddPart(this);
    _registered = true;
    OnUiAwake();
}

void UiBehaviour::OnDestroy() {
    // The hook runs while the part is still listed. A part whose Awake never ran has nothing to
    // remove, and the RectTransform may already be gone.
    OnUiDestroy();
    if (_registered)
        if (RectTransform* rt = _rect.Get()) rt->RemovePart(this);
    _registered = false;
}

// Canvas ---------------------------------------------------------------------------------

float CanvasScaler::ScaleFor(int screenWidth, int screenHeight) const {
    // The scale is used as a divisor by Canvas::Size and CanvasFrame, so zero or a negative factor
    // becomes 1.
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.0f;
    const float w = std::max(1.0f, referenceResolution.x);
    const float h = std::max(1.0f, referenceResolution.y);
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // Blending logarithms makes opposite changes cancel. For a 1280 x 720 reference on 2560 x 360
    // the logs are 1 and -1; a match of 0.5 gives 2^0 = 1, where averaging the ratios would give
    // 1.25. The lower bounds of 1 keep the logarithms finite.
    const float logW = std::log2(std::max(1, screenWidth) / w);
    const float logH = std::log2(std::max(1, screenHeight) / h);
    // Takes the smaller ratio, so the whole reference area still fits: 0.5 in the example above.
    if (screenMatchMode == ScreenMatchMode::Expand) return std::exp2(std::min(logW, logH));
    return std::exp2(logW + (logH - logW) * m);
}

namespace {

// The canvas's rectangle in play-area pixels.
PixelRect CanvasPixels(const Canvas& canvas, const ScreenLayout& layout) {
    if (canvas.fitSafeArea) return layout.SafeRect();
    return {0, 0, layout.playArea.width, layout.playArea.height};
}

}  // namespace

// Asks the RectTransform first, then searches the components for a scaler it does not list. With
// none, or a disabled one, a canvas unit is one pixel.
float Canvas::ScaleFactor() const {
    const RectTransform* rt = FindRectTransform();
    const CanvasScaler* scaler = rt ? rt->GetCanvasScaler() : nullptr;
    if (!scaler) scaler = GetComponent<CanvasScaler>();
    if (!scaler || !scaler->Enabled()) return 1.0f;
    const PixelRect r = CanvasPixels(*this, GetEngine().GetScreenLayout());
    return scaler->ScaleFor(r.width, r.height);
}

glm::vec2 Canvas::Size() const {
    const PixelRect r = CanvasPixels(*this, GetEngine().GetScreenLayout());
    // Pixels divided by scale: 2560 x 1440 at scale 2 is 1280 x 720 units.
    return glm::vec2(r.width, r.height) / ScaleFactor();
}

bool Canvas::IsRootCanvas() const {
    // Starts at the parent, so the canvas does not count itself.
    for (const Transform* t = GetTransform().Parent(); t; t = t->Parent())
        if (RectTransform* rt = ui_detail::FindRect(t->GetSceneObject()))
            if (rt->GetCanvas()) return false;
    return true;
}

void Canvas::OnEnable() {
    UiSystem::Get(GetEngine()).Register(this);
}

void Canvas::OnDisable() {
    // The system may be absent by now; then there is no registration to undo.
    if (UiSystem* s = GetEngine().GetSystem<UiSystem>()) s->Unregister(this);
}

// Layout groups --------------------------------------------------------------------------

UiRect LayoutGroup::Inner(const UiRect& r) const {
    // y grows upwards, so the bottom padding moves the origin and the top padding only takes
    // height away. Padding larger than the rectangle leaves a size of 0, not a negative one.
    return {r.x + padding.left, r.y + padding.bottom,
            std::max(0.0f, r.width - padding.left - padding.right),
            std::max(0.0f, r.height - padding.top - padding.bottom)};
}

void HorizontalOrVerticalLayoutGroup::PlaceChildren(const UiRect& rect,
                                                    std::span<LayoutSlot> children) const {
    const size_t n = children.size();
    if (n == 0) return;
    const UiRect inner = Inner(rect);
    // Indices into the vectors, 0 for x and 1 for y, so that one sizing loop serves rows and
    // columns alike.
    const int main = _vertical ? 1 : 0, cross = 1 - main;
    const float mainLength = main == 0 ? inner.width : inner.height;
    const float crossLength = cross == 0 ? inner.width : inner.height;
    const float gaps = spacing * static_cast<float>(n - 1);
    const bool controlMain = _vertical ? childControlHeight : childControlWidth;
    const bool controlCross = _vertical ? childControlWidth : childControlHeight;
    float total = gaps;
    for (LayoutSlot& s : children) {
        // Controlled children share what the gaps leave: a length of 320 with three children and
        // spacing 10 gives (320 - 20) / 3 = 100 each. Otherwise a child keeps the size it came
        // with.
        if (controlMain) s.size[main] = std::max(0.0f, (mainLength - gaps) / n);
        if (controlCross) s.size[cross] = crossLength;
        total += s.size[main];
    }
    const float alignX = AnchorX(childAlignment), alignY = AnchorY(childAlignment);
    // Negative when the children do not fit; the alignment then shares out the overflow, and
    // centred children stick out equally at both ends.
    const float free = mainLength - total;
    // A row runs left to right; a column runs top to bottom.
    float cursor =
        _vertical ? inner.y + inner.height - free * (1.0f - alignY) : inner.x + free * alignX;
    for (size_t k = 0; k < n; ++k) {
        // Reversing changes only the order in which places are given out; the slots keep their
        // positions in the span.
        LayoutSlot& s = children[reverseArrangement ? n - 1 - k : k];
        glm::vec2 min;
        if (_vertical) {
            // In a column the cursor marks the child's top edge, so the lower edge lies one height
            // below it.
            min.y = cursor - s.size.y;
            min.x = inner.x + (inner.width - s.size.x) * alignX;
            cursor -= s.size.y + spacing;
        } else {
            min.x = cursor;
            min.y = inner.y + (inner.height - s.size.y) * alignY;
            cursor += s.size.x + spacing;
        }
        // Slots hold the place of the pivot, not of the corner, which is what ChildFrame takes.
        s.position = min + s.size * s.pivot;
    }
}

void GridLayoutGroup::PlaceChildren(const UiRect& rect, std::span<LayoutSlot> children) const {
    const int n = static_cast<int>(children.size());
    if (n == 0) return;
    const UiRect inner = Inner(rect);
    const glm::vec2 cell = glm::max(cellSize, glm::vec2(0.0f));
    const auto fit = [](float length, float size, float gap) {
        // k cells need k * size + (k - 1) * gap, hence the gap added to the length: 320 with cells
        // of 100 and gaps of 10 gives 330 / 110 = 3. The small term keeps a quotient rounded to
        // just under 3 from dropping to 2, and one cell is placed even when none fits.
        return std::max(1, static_cast<int>(std::floor((length + gap) / (size + gap) + 1e-4f)));
    };
    int columns, rows;
    switch (constraint) {
        case Constraint::FixedColumnCount:
            columns = std::max(1, constraintCount);
            // Rounds up, so that a part-filled row counts: 7 children in 3 columns need (7 + 2) /
            // 3 = 3 rows.
            rows = (n + columns - 1) / columns;
            break;
        case Constraint::FixedRowCount:
            rows = std::max(1, constraintCount);
            columns = (n + rows - 1) / rows;
            break;
        default:
            if (startAxis == Axis::Horizontal) {
                // No more columns than children, so the alignment below centres the cells in use
                // and not empty ones.
                columns = std::min(n, fit(inner.width, cell.x, spacing.x));
                rows = (n + columns - 1) / columns;
            } else {
                rows = std::min(n, fit(inner.height, cell.y, spacing.y));
                columns = (n + rows - 1) / rows;
            }
            break;
    }
    const glm::vec2 block(columns * cell.x + (columns - 1) * spacing.x,
                          rows * cell.y + (rows - 1) * spacing.y);
    const float left = inner.x + (inner.width - block.x) * AnchorX(childAlignment);
    const float top =
        inner.y + inner.height - (inner.height - block.y) * (1.0f - AnchorY(childAlignment));
    for (int i = 0; i < n; ++i) {
        // Along the start axis the index runs fastest. Child 4 lands in column 1, row 1 of a
        // three-column horizontal grid, but in column 2, row 0 of a two-row vertical one.
        const int col = startAxis == Axis::Horizontal ? i % columns : i / rows;
        const int row = startAxis == Axis::Horizontal ? i / columns : i % rows;
        LayoutSlot& s = children[i];
        s.size = cell;
        // Row 0 is at the top; the last cell.y goes from the cell's top edge to its lower corner.
        const glm::vec2 min(left + col * (cell.x + spacing.x),
                            top - row * (cell.y + spacing.y) - cell.y);
        s.position = min + cell * s.pivot;
    }
}

// Frames -----------------------------------------------------------------------------------

namespace ui_detail {

// Compares exact types, so a class derived from RectTransform would not be found.
RectTransform* FindRect(const SceneObject& object) {
    for (const auto& c : object.Components())
        if (typeid(*c) == typeid(RectTransform)) return static_cast<RectTransform*>(c.get());
    return nullptr;
}

Frame CanvasFrame(const Canvas& canvas, const ScreenLayout& layout) {
    const float s = canvas.ScaleFactor();
    const PixelRect r = CanvasPixels(canvas, layout);
    // At least one pixel each way, so a play area without size still gives a rectangle that can be
    // divided by.
    const glm::vec2 size = glm::vec2(std::max(1, r.width), std::max(1, r.height)) / s;
    Frame f;
    f.rect = {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
    // Canvas units (centre origin, +y up) to pixels (top-left origin, +y down).
    f.toScreen.x = {s, 0.0f};
    // Negative, because canvas y points up and pixel y down.
    f.toScreen.y = {0.0f, -s};
    // The canvas centre in pixels. On a 1280 x 720 area at scale 2 it is (640, 360), and the top
    // edge at y = 180 lands on 180 * -2 + 360 = 0.
    f.toScreen.t = {r.x + size.x * 0.5f * s, r.y + size.y * 0.5f * s};
    return f;
}

glm::vec2 AnchoredSize(const UiRect& parentRect, const RectTransform& rt) {
    // With both anchors at one point this is just sizeDelta; stretched from 0 to 1 over a width of
    // 400, a sizeDelta of -20 gives 380.
    return (rt.anchorMax - rt.anchorMin) * parentRect.Size() + rt.sizeDelta;
}

// The child's local origin is its pivot, so rotation and scale act about that point and the
// rectangle is laid out around it.
Frame ChildFrame(const Frame& parent, const RectTransform& rt, glm::vec2 pivotPosition,
                 glm::vec2 size) {
    const Transform& t = rt.GetTransform();
    const glm::vec3 scale = t.LocalScale();
    const glm::quat q = t.LocalRotation();
    UiMatrix local;
    if (std::abs(q.z) > 1e-6f) {
        // The turn about Z (the interface is flat; other axes are ignored).
        const float angle = 2.0f * std::atan2(q.z, q.w);
        // Columns of a counter-clockwise turn in y-up units: q.z = q.w = 0.707 is an angle of 90
        // degrees and sends the x axis to (0, 1).
        const float c = std::cos(angle), s = std::sin(angle);
        local.x = glm::vec2(c, s) * scale.x;
        local.y = glm::vec2(-s, c) * scale.y;
    } else {
        local.x = {scale.x, 0.0f};
        local.y = {0.0f, scale.y};
    }
    local.t = pivotPosition;
    Frame f;
    // The child's map applies first and the parent's after it, so turns and scales add up down the
    // tree.
    f.toScreen = parent.toScreen * local;
    f.rect = {-rt.pivot.x * size.x, -rt.pivot.y * size.y, size.x, size.y};
    return f;
}

Frame AnchoredFrame(const Frame& parent, const RectTransform& rt) {
    if (rt.coverScreen) {
        // The whole play area, in the parent's units.
        const Engine& e = rt.GetEngine();
        const UiMatrix toParent = parent.toScreen.Inverse();
        const glm::vec2 a = toParent.Apply({0.0f, 0.0f});
        const glm::vec2 b = toParent.Apply(
            {static_cast<float>(e.ScreenWidth()), static_cast<float>(e.ScreenHeight())});
        // The y flip usually makes the first corner the upper one, so the two are sorted before
        // use. Anchors, position and sizeDelta play no part here, but ChildFrame still applies the
        // element's own rotation and scale.
        const glm::vec2 lo = glm::min(a, b), size = glm::abs(b - a);
        return ChildFrame(parent, rt, lo + size * rt.pivot, size);
    }
    const UiRect& p = parent.rect;
    const glm::vec2 aMin = p.Min() + rt.anchorMin * p.Size();
    const glm::vec2 aMax = p.Min() + rt.anchorMax * p.Size();
    const glm::vec2 size = aMax - aMin + rt.sizeDelta;
    // The point anchoredPosition is measured from. For a parent spanning -200 to 200, both anchors
    // and the pivot at 1, position -10 and sizeDelta 100, the pivot sits at 190 and the child
    // spans 90 to 190.
    const glm::vec2 reference = aMin + (aMax - aMin) * rt.pivot;
    return ChildFrame(parent, rt, reference + rt.anchoredPosition, size);
}

// Use `rt` only when the result is true: it may be untouched, null or an element that ignores
// layout.
bool TakesLayout(const Transform& child, RectTransform*& rt) {
    if (!child.GetSceneObject().ActiveSelf()) return false;
    rt = FindRect(child.GetSceneObject());
    return rt && !rt->ignoreLayout;
}

void PlaceLayoutChildren(const LayoutGroup& group, const Transform& parent,
                         const UiRect& parentRect, std::vector<LayoutSlot>& out) {
    // `out` may already hold slots; only those added from here on go to the group.
    const size_t base = out.size();
    for (const Transform* c : parent.Children()) {
        RectTransform* rt = nullptr;
        if (!TakesLayout(*c, rt)) continue;
        // The anchored size is a starting value that the group may replace. Child order decides
        // the places.
        out.push_back({rt, AnchoredSize(parentRect, *rt), rt->pivot, {}});
    }
    // The span is made after the last push_back, which could have moved the storage.
    group.PlaceChildren(parentRect, std::span<LayoutSlot>(out.data() + base, out.size() - base));
}

float PixelScale(const UiMatrix& m) {
    // The absolute value is needed because the y flip makes the determinant negative: scale 2
    // gives -4 and so 2. An uneven scale of 4 by 1 also gives 2.
    return std::sqrt(std::abs(m.Determinant()));
}

UiRect ScreenBounds(const Frame& f) {
    const glm::vec2 a = f.toScreen.Apply(f.rect.Min());
    const glm::vec2 b = f.toScreen.Apply(f.rect.Max());
    const glm::vec2 c = f.toScreen.Apply({f.rect.x, f.rect.y + f.rect.height});
    const glm::vec2 d = f.toScreen.Apply({f.rect.x + f.rect.width, f.rect.y});
    // All four corners are needed: once the element is turned, any of them can be the outermost.
    const glm::vec2 lo = glm::min(glm::min(a, b), glm::min(c, d));
    const glm::vec2 hi = glm::max(glm::max(a, b), glm::max(c, d));
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool HitShape(const Graphic& graphic, const Frame& frame, glm::vec2 pixel) {
    const glm::vec2 p = frame.toScreen.Inverse().Apply(pixel);
    const UiRect& r = frame.rect;
    if (!r.Contains(p)) return false;
    if (graphic.GraphicKind() == Graphic::Kind::Image) {
        const auto& image = static_cast<const Image&>(graphic);
        if (image.shape == ImageShape::Ellipse || image.shape == ImageShape::Ring) {
            // Round buttons do not take presses at their corners.
            const glm::vec2 half = r.Size() * 0.5f;
            // Guards the division below against a shape without width or height.
            if (half.x <= 0 || half.y <= 0) return false;
            // Scales the ellipse to a unit circle: the rectangle's corner becomes (1, 1), whose
            // squared length 2 is outside. Only the outer edge is tested, so the hole of a ring
            // counts as a hit.
            const glm::vec2 d = (p - r.Center()) / half;
            return d.x * d.x + d.y * d.y <= 1.0f;
        }
    }
    return true;
}

}  // namespace ui_detail

bool Graphic::HitTest(glm::vec2 pixel) const {
    const RectTransform* rt = FindRectTransform();
    Frame f;
    // An element without a RectTransform or outside every canvas has no place on the screen and is
    // never hit.
    if (!rt || !rt->ComputeFrame(f.toScreen, f.rect)) return false;
    return ui_detail::HitShape(*this, f, pixel);
}

}  // namespace engine
