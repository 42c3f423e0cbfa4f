#pragma once
// Shared between the interface's own source files: frames of elements, layout helpers and the
// font atlas. Not for game code.

#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_types.h"

#include <vector>

struct ImFont;
struct ImFontAtlas;

namespace engine {
struct ScreenLayout;
class Canvas;
class Graphic;
class Transform;
class Text;
}  // namespace engine

namespace engine::ui_detail {

// Where an element is: its local rectangle (canvas units, relative to its pivot) and the map
// from those units to screen pixels.
struct Frame {
    UiMatrix toScreen;
    UiRect rect;
};

// The object's RectTransform, or null.
RectTransform* FindRect(const SceneObject& object);
// The play area (less its unsafe edges when the canvas fits the safe area), for a root canvas.
Frame CanvasFrame(const Canvas& canvas, const ScreenLayout& layout);
// A child whose pivot sits at `pivotPosition` (parent's local units) with this size.
Frame ChildFrame(const Frame& parent, const RectTransform& rt, glm::vec2 pivotPosition,
                 glm::vec2 size);
// A child placed by its own anchors.
Frame AnchoredFrame(const Frame& parent, const RectTransform& rt);
// The child's size from its anchors inside the parent's rectangle.
glm::vec2 AnchoredSize(const UiRect& parentRect, const RectTransform& rt);
// True (and the rect) when the child is placed by its parent's layout group.
bool TakesLayout(const Transform& child, RectTransform*& rt);
// Appends the slots of `parent`'s layout children, placed by the group.
void PlaceLayoutChildren(const LayoutGroup& group, const Transform& parent,
                         const UiRect& parentRect, std::vector<LayoutSlot>& out);
// Pixels per canvas unit of a frame (the square root of its area scale).
float PixelScale(const UiMatrix& m);
UiRect ScreenBounds(const Frame& f);
bool HitShape(const Graphic& graphic, const Frame& frame, glm::vec2 pixel);

// The fonts: DejaVu Sans regular and bold at a few sizes, built once per process. The atlas's
// address, at once (an ImGui context only keeps it); its glyphs may still be baking.
ImFontAtlas* SharedFontAtlas();
// Waits until the shared atlas is built (bakes it here when no worker was started). Before
// anything reads it: ImGui's NewFrame, the GL upload, text measures.
void WaitForFonts();
// For the current ImGui context, whose OpenGL 3 back-end was just initialised: makes the
// back-end's shaders and buffers, and gives the atlas a one-channel GL texture (a quarter of
// the back-end's RGBA copy, drawn alike). Returns the texture's GL name, 0 on failure.
unsigned StartFontsOnGl();
// Deletes that texture (before the back-end shuts down).
void StopFontsOnGl(unsigned texture);
// Bakes the shared fonts on a worker thread unless they are baked or baking already.
void StartBakingFonts();
// The atlas font to draw `pixelSize` text with (the smallest at least as large, else the
// largest).
ImFont* PickFont(float pixelSize, bool bold);
// Width and height in pixels of the text laid out on one line per paragraph.
glm::vec2 MeasureLines(const char* begin, const char* end, float pixelSize, bool bold,
                       float lineSpacing);

}  // namespace engine::ui_detail
