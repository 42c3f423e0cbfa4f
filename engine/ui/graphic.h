#pragma once
// What the interface draws: images (solid, rounded, generated shapes, pictures, fills) and texts.

#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_texture.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Graphic : public UiBehaviour {
public:
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};  // RGBA 0..1
    // Takes the pointer: presses on it go to the nearest button or toggle on it or above it,
    // and never reach the game.
    bool raycastTarget = true;

    enum class Kind { Image, Text };
    Kind GraphicKind() const { return _kind; }
    // True when the screen point (pixels) is on the drawn shape.
    bool HitTest(glm::vec2 pixel) const;

    Part PartKind() const override { return Part::Graphic; }

protected:
    explicit Graphic(Kind kind) : _kind(kind) {}

private:
    friend class UiSystem;
    Kind _kind;
    glm::vec4 _drawTint{1.0f};  // a button's state tint or a toggle's mark, for the next draw
};

enum class ImageShape {
    Rectangle,  // corners rounded by cornerRadius
    Ellipse,    // fills the rectangle
    Ring,       // an ellipse outline `thickness` wide
    Triangle,   // pointing up
    Arrow,      // a block arrow pointing up; the shaft is `thickness` wide
    Chevron,    // an open arrow head pointing up, strokes `thickness` wide
    Check,      // a tick mark
    Cross,      // an X
    Plus,
    Star,    // five points
    Play,    // a triangle pointing right
    Pause,   // two bars
    Polygon  // `polygon`, a convex outline
};

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

class Image final : public Graphic {
public:
    Image() : Graphic(Kind::Image) {}

    ImageShape shape = ImageShape::Rectangle;
    float cornerRadius = 0.0f;  // canvas units; at most half the shorter side
    float thickness = 12.0f;    // canvas units: ring width, stroke and bar width of icons
    float outlineWidth = 0.0f;  // canvas units, drawn inside the edge; 0 = none
    glm::vec4 outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
    // A vertical gradient: `color` at the top edge, gradientColor at the bottom.
    bool gradient = false;
    glm::vec4 gradientColor{1.0f, 1.0f, 1.0f, 1.0f};
    // A soft drop shadow under filled shapes; alpha 0 = none.
    glm::vec4 shadowColor{0.0f, 0.0f, 0.0f, 0.0f};
    glm::vec2 shadowOffset{0.0f, -10.0f};  // canvas units, +y up
    float shadowSoftness = 14.0f;          // canvas units the shadow spreads beyond the shape

    // A picture drawn inside the shape, multiplied by `color`.
    std::shared_ptr<UiTexture> texture;
    UiRect uvRect{0.0f, 0.0f, 1.0f, 1.0f};  // part of the picture, 0..1, (0, 0) its top-left
    bool preserveAspect = false;            // letterbox the picture inside the rectangle

    // Partial fills (progress bars, radial timers). Horizontal: origin 0 = left, 1 = right.
    // Vertical: 0 = bottom, 1 = top. Radial360: 0 = bottom, 1 = right, 2 = top, 3 = left.
    // Rectangle, Ellipse, Triangle and Polygon take every method; Ring takes Radial360.
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1.0f;  // 0..1
    int fillOrigin = 0;
    bool fillClockwise = true;

    // ImageShape::Polygon: points in 0..1 of the rectangle, (0, 0) bottom-left, convex.
    std::vector<glm::vec2> polygon;
};

class Text final : public Graphic {
public:
    Text() : Graphic(Kind::Text) { raycastTarget = false; }

    std::string text;        // UTF-8; '\n' breaks lines
    float fontSize = 48.0f;  // canvas units (the line height)
    bool bold = false;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool wrap = true;          // break lines at the rectangle's width; false lets them overflow
    float lineSpacing = 1.0f;  // multiple of the font size between baselines
    // Shrinks the size (down to minSize) until the text fits the rectangle. Canvas units.
    bool bestFit = false;
    float minSize = 16.0f;
    // A drop shadow and an outline for legibility over the game; alpha 0 = none.
    glm::vec4 shadowColor{0.0f, 0.0f, 0.0f, 0.0f};
    glm::vec2 shadowOffset{0.0f, -4.0f};  // canvas units, +y up
    glm::vec4 outlineColor{0.0f, 0.0f, 0.0f, 0.0f};
    float outlineWidth = 3.0f;  // canvas units

    // The size of the text on one line per paragraph at fontSize, canvas units.
    glm::vec2 PreferredSize() const;
};

}  // namespace engine
