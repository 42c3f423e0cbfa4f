// The geometry the interface builds without GL: what is drawn, in what colour and how much of it.

#include "ui_test_support.h"

#include "engine/core/log.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace engine {
namespace {

using testing_ui::Geometry;
using testing_ui::UiTest;

// Makes an engine and one canvas for each test, at a size where canvas units equal pixels, so
// expected rectangles can be worked out by hand. Pixel y grows downwards: the centre is (540,
// 960), and the top edge of the 400-unit square is at 960 - 200 = 760.
class DrawTest : public UiTest {
protected:
    void SetUp() override {
        MakeEngine(1080, 1920);  // one canvas unit per pixel
        canvas = MakeCanvas();
    }
    // A white 400 x 400 square at the centre: pixels 340..740 x 760..1160.
    Image* Square(ImageShape shape = ImageShape::Rectangle) {
        Image* img = CreateImage(canvas->GetTransform(), "Square", {1, 1, 1, 1}, {0.5f, 0.5f},
                                 {0, 0}, {400, 400});
        img->shape = shape;
        return img;
    }
    // Rebuilds the draw lists on each call and only then reads the geometry, so a property changed
    // since the last call shows up without stepping the engine.
    Geometry Build() {
        ui->BuildDrawLists();
        return Geometry::Of(*ui);
    }
    Canvas* canvas = nullptr;
};

TEST_F(DrawTest, EveryVisibleGraphicIsCountedAndPicturesSplitTheDrawCommands) {
    Square();
    CreateImage(canvas->GetTransform(), "Bar", {1, 0, 0, 1}, {0.5f, 1}, {0, -50}, {1080, 100});
    CreateText(canvas->GetTransform(), "Title", "LEVEL 12", 90, {1, 1, 1, 1});
    CreateImage(canvas->GetTransform(), "Invisible", {1, 1, 1, 0});
    const UiFrameStats& s = ui->BuildDrawLists();
    EXPECT_EQ(s.canvases, 1);
    // The bar, the square and the title count; the fourth graphic has alpha 0 and is left out.
    EXPECT_EQ(s.graphics, 3);
    EXPECT_EQ(s.drawLists, 1);
    EXPECT_EQ(s.drawCommands, 1);  // one texture (the font atlas), one command
    EXPECT_GT(s.vertices, 0);

    // A picture between two solid shapes: its own command, then back to the atlas.
    const uint8_t green[4] = {0, 255, 0, 255};
    Image* photo = CreateImage(canvas->GetTransform(), "Photo", {1, 1, 1, 1});
    photo->texture = UiTexture::FromPixels(1, 1, green);
    ASSERT_NE(photo->texture, nullptr);
    CreateImage(canvas->GetTransform(), "After", {0, 0, 1, 1});
    // Draw order must hold, so the shapes before and after the photo cannot share a command:
    // atlas, photo, atlas again.
    EXPECT_EQ(ui->BuildDrawLists().drawCommands, 3);

    // Nothing to draw: no canvases, no geometry.
    canvas->GetSceneObject().SetActive(false);
    EXPECT_EQ(ui->BuildDrawLists().vertices, 0);
}

TEST_F(DrawTest, AHeadlessFrameBuildsNoDrawListsButTheyCanBeAskedFor) {
    Square();
    engine->Step(testing_ui::kFrame);
    // Nothing draws the interface headless, so the frame spends nothing on geometry...
    EXPECT_EQ(ui->LastFrameStats().drawLists, 0);
    EXPECT_EQ(ui->LastFrameStats().vertices, 0);
    // ...yet the laid-out frame is there to be built on demand.
    const UiFrameStats built = ui->BuildDrawLists();
    EXPECT_EQ(built.graphics, 1);
    EXPECT_GT(built.vertices, 0);
}

TEST_F(DrawTest, ARoundedSquareCoversItsAreaLessTheCorners) {
    Image* img = Square();
    const float full = Build().OpaqueArea();
    // A rim of half a pixel along 4 x 400 pixels of edge costs about 800 square pixels, well
    // inside the tolerance of 1600.
    EXPECT_NEAR(full, 400 * 400, 400 * 4);  // less the half-pixel smoothed rim
    img->cornerRadius = 100;
    const float rounded = Build().OpaqueArea();
    // Four rounded corners together lose a square of side 2r less a circle of radius r, which is
    // (4 - pi) * r * r. For r = 100 that is about 8584 of the 160000 square pixels.
    const float corners = (4 - 3.14159f) * 100 * 100;
    EXPECT_NEAR(rounded, 400 * 400 - corners, 400 * 4 + 150);
    // Radii larger than half the side are clamped: a circle.
    img->cornerRadius = 1000;
    EXPECT_NEAR(Build().OpaqueArea(), 3.14159f * 200 * 200, 400 * 4 + 150);
}

// One linear fill and the rectangle that should remain visible of the centred 400 x 400 square.
struct FillCase {
    const char* name;
    FillMethod method;
    // Its meaning depends on the method: 0 is left or bottom, 1 is right or top.
    int origin;
    float amount;
    UiRect bounds;  // of the filled part, pixels
};

TEST_F(DrawTest, LinearFillsCutTheShapeFromTheirOrigin) {
    const FillCase cases[] = {
        {"horizontal from the left", FillMethod::Horizontal, 0, 0.3f, {340, 760, 120, 400}},
        {"horizontal from the right", FillMethod::Horizontal, 1, 0.25f, {640, 760, 100, 400}},
        {"vertical from the bottom", FillMethod::Vertical, 0, 0.5f, {340, 960, 400, 200}},
        {"vertical from the top", FillMethod::Vertical, 1, 0.1f, {340, 760, 400, 40}},
    };
    Image* img = Square();
    // Rounding makes the cut follow a curved outline. The thinnest slice, 0.1 * 400 = 40 pixels
    // from the top, is just deep enough to get past the 40-unit corners, so its full width of 400
    // still shows.
    img->cornerRadius = 40;
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        img->fillMethod = c.method;
        img->fillOrigin = c.origin;
        img->fillAmount = c.amount;
        // A quarter from the right keeps 0.25 * 400 = 100 pixels, so the left edge moves to 740 -
        // 100 = 640.
        const UiRect b = Build().Bounds();
        EXPECT_NEAR(b.x, c.bounds.x, 1.0f);
        EXPECT_NEAR(b.y, c.bounds.y, 1.0f);
        EXPECT_NEAR(b.width, c.bounds.width, 1.5f);
        EXPECT_NEAR(b.height, c.bounds.height, 1.5f);
    }
    // An empty fill must give no vertices at all, not a sliver of zero width.
    img->fillAmount = 0;
    EXPECT_EQ(Build().vertices.size(), 0u);
}

TEST_F(DrawTest, RadialFillOfACircleCoversItsShareOfTheArea) {
    Image* img = Square(ImageShape::Ellipse);
    img->fillMethod = FillMethod::Radial360;
    img->fillOrigin = 2;  // from the top
    const float circle = 3.14159f * 200 * 200;
    // Amounts above one half matter on their own: the wedge then spans more than 180 degrees and
    // is no longer convex.
    for (float amount : {0.1f, 0.25f, 0.5f, 0.6f, 0.9f}) {
        SCOPED_TRACE(amount);
        img->fillAmount = amount;
        EXPECT_NEAR(Build().OpaqueArea(), circle * amount, circle * 0.015f);
    }
    // Clockwise from the top, a quarter is the top-right quadrant; counter-clockwise, top-left.
    img->fillAmount = 0.25f;
    UiRect b = Build().Bounds();
    // The top-right quadrant starts at the centre line x = 540 and ends downwards at y = 960.
    // Turning the other way mirrors it, so its right edge is at 540 instead.
    EXPECT_NEAR(b.x, 540, 1.0f);
    EXPECT_NEAR(b.y + b.height, 960, 1.0f);
    img->fillClockwise = false;
    b = Build().Bounds();
    EXPECT_NEAR(b.x + b.width, 540, 1.0f);
    EXPECT_NEAR(b.y + b.height, 960, 1.0f);
}

TEST_F(DrawTest, ARingTimerDrawsOnlyItsArc) {
    Image* ring = Square(ImageShape::Ring);
    ring->thickness = 40;
    ring->fillMethod = FillMethod::Radial360;
    ring->fillOrigin = 2;
    ring->fillAmount = 0.5f;  // clockwise from the top: the right half
    const UiRect b = Build().Bounds(1);
    EXPECT_NEAR(b.x, 540, 21.0f);  // the stroke's ends are square, half its width either side
    EXPECT_NEAR(b.x + b.width, 740, 1.5f);
    // A full ring reaches the left edge of the square again, which the half arc must not.
    ring->fillAmount = 1.0f;
    const UiRect whole = Build().Bounds(1);
    EXPECT_NEAR(whole.x, 340, 1.5f);
}

TEST_F(DrawTest, CanvasGroupAlphaMultipliesDownTheTree) {
    RectTransform* outer = CreateStretched(canvas->GetTransform(), "Outer");
    outer->GetSceneObject().AddComponent<CanvasGroup>()->alpha = 0.5f;
    RectTransform* inner = CreateStretched(outer->GetTransform(), "Inner");
    auto* innerGroup = inner->GetSceneObject().AddComponent<CanvasGroup>();
    innerGroup->alpha = 0.5f;
    Image* img = CreateImage(inner->GetTransform(), "Image", {1, 1, 1, 0.8f});
    // The image's own alpha and both groups multiply: 0.8 * 0.5 * 0.5 * 255 = 51. Once the inner
    // group ignores its parents, the outer 0.5 drops out and 102 remains.
    EXPECT_NEAR(Build().MaxAlpha(), 0.8f * 0.25f * 255, 1.0f);
    innerGroup->ignoreParentGroups = true;
    EXPECT_NEAR(Build().MaxAlpha(), 0.8f * 0.5f * 255, 1.0f);
    innerGroup->alpha = 0;
    // A group at alpha 0 removes the geometry altogether rather than drawing it transparent.
    EXPECT_EQ(Build().vertices.size(), 0u);
    (void)img;
}

TEST_F(DrawTest, ButtonsTintTheirFaceByState) {
    Button* b = CreateButton(canvas->GetTransform(), "B", "", {0.5f, 0.5f}, {0, 0}, {400, 400});
    Image* face = b->GetComponent<Image>();
    // Gradient and shadow are switched off so that the first vertex carries the plain face colour,
    // which is the one faceColour reads.
    face->gradient = false;
    face->shadowColor = {0, 0, 0, 0};
    const auto faceColour = [&] {
        const Geometry g = Build();
        return g.vertices.empty() ? testing_ui::Vertex{} : g.vertices.front();
    };
    face->color = {1, 1, 1, 1};
    EXPECT_EQ(faceColour().r, 255u);
    // The pointer is only queued here, at the centre of the button; the step that follows handles
    // it and changes the state.
    engine->QueuePointer({PointerAction::Down, {540, 960}});
    engine->Step(testing_ui::kFrame);
    EXPECT_EQ(faceColour().r, 199u);  // 0.78
    engine->QueuePointer({PointerAction::Up, {540, 960}});
    engine->Step(testing_ui::kFrame);
    EXPECT_EQ(faceColour().r, 255u);
    b->interactable = false;
    // Disabling shows in the alpha and needs no step: 0.5 * 255 = 127.5, rounded to 128.
    EXPECT_EQ(faceColour().alpha, 128u);
}

TEST_F(DrawTest, GeneratedIconsStayInsideTheirRectangle) {
    for (ImageShape shape : {ImageShape::Triangle, ImageShape::Arrow, ImageShape::Chevron,
                             ImageShape::Check, ImageShape::Cross, ImageShape::Plus,
                             ImageShape::Star, ImageShape::Play, ImageShape::Pause}) {
        SCOPED_TRACE(static_cast<int>(shape));
        Image* img = Square(shape);
        // Strokes are centred on their path, so a 40-unit line can stick out by about 20; the
        // margin of 30 in the checks below allows for that.
        img->thickness = 40;
        const Geometry g = Build();
        ASSERT_FALSE(g.vertices.empty());
        const UiRect b = g.Bounds(1);
        EXPECT_GE(b.x, 340 - 30);
        EXPECT_LE(b.x + b.width, 740 + 30);
        EXPECT_GE(b.y, 760 - 30);
        EXPECT_LE(b.y + b.height, 1160 + 30);
        // The bounds alone would accept a few stray pixels, so the icon must also cover at least 5
        // percent of the square, 8000 square pixels.
        EXPECT_GT(g.OpaqueArea(1), 400 * 400 * 0.05f);
        // The object goes away during the step, so both calls are needed; otherwise this icon
        // would still be in the bounds of the next one.
        engine->Destroy(&img->GetSceneObject());
        engine->Step(testing_ui::kFrame);
    }
}

TEST_F(DrawTest, TextIsAlignedInsideItsRectangle) {
    RectTransform* box = CreateUiElement(canvas->GetTransform(), "Box", {0.5f, 0.5f}, {0, 0},
                                         {800, 400});  // 140..940 x 760..1160
    Text* t = CreateText(box->GetTransform(), "Label", "Score", 80, {1, 1, 1, 1},
                         TextAnchor::UpperLeft, true);
    UiRect b = Build().Bounds(1);
    EXPECT_NEAR(b.x, 140, 8);
    // The vertical tolerance is wider because glyphs do not fill the full height of their line.
    EXPECT_NEAR(b.y, 760, 25);
    EXPECT_LT(b.height, 80);
    const float width = b.width;
    // The drawn width has to agree with the measured one, since layout relies on PreferredSize.
    EXPECT_NEAR(width, t->PreferredSize().x, 8);

    t->alignment = TextAnchor::LowerRight;
    b = Build().Bounds(1);
    EXPECT_NEAR(b.x + b.width, 940, 8);
    EXPECT_NEAR(b.y + b.height, 1160, 25);

    t->alignment = TextAnchor::MiddleCenter;
    b = Build().Bounds(1);
    EXPECT_NEAR(b.x + b.width * 0.5f, 540, 6);
    EXPECT_NEAR(b.y + b.height * 0.5f, 960, 12);
}

TEST_F(DrawTest, LongTextWrapsAtTheRectangleOrShrinksToFit) {
    RectTransform* box =
        CreateUiElement(canvas->GetTransform(), "Box", {0.5f, 0.5f}, {0, 0}, {400, 600});
    Text* t = CreateText(box->GetTransform(), "Label",
                         "Tap anywhere to start the level and aim with your finger", 60);
    UiRect b = Build().Bounds(1);
    EXPECT_LE(b.width, 400 + 2);
    EXPECT_GT(b.height, 3 * 60);  // several lines

    // With wrapping off the sentence stays on one line and runs past the box.
    t->wrap = false;
    b = Build().Bounds(1);
    EXPECT_GT(b.width, 400);
    EXPECT_LT(b.height, 80);

    // Wrapping is still off, so the only way to fit 400 units is a smaller font, down to minSize
    // at the lowest.
    t->bestFit = true;
    t->minSize = 10;
    b = Build().Bounds(1);
    EXPECT_LE(b.width, 400 + 2);
    EXPECT_GT(b.width, 300);  // shrunk only as far as needed
}

TEST_F(DrawTest, TextsAndImagesTurnWithTheirTransform) {
    Image* img = Square();
    img->GetTransform().SetLocalRotation(glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 0, 1)));
    const UiRect b = Build().Bounds();
    // Turned by 45 degrees, the square is as wide as its diagonal, 400 * 1.414, or about 566.
    EXPECT_NEAR(b.width, 400 * std::sqrt(2.0f), 3);

    // The square has to be gone before the text is measured, as the bounds cover everything drawn.
    engine->Destroy(&img->GetSceneObject());
    engine->Step(testing_ui::kFrame);
    RectTransform* box =
        CreateUiElement(canvas->GetTransform(), "Box", {0.5f, 0.5f}, {0, 0}, {800, 100});
    CreateText(box->GetTransform(), "Label", "MMMMMMMMMM", 80);
    const UiRect flat = Build().Bounds(1);
    box->GetTransform().SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
    const UiRect turned = Build().Bounds(1);
    // A quarter turn swaps the sides, so the height of the turned label is the width of the flat
    // one and the reverse.
    EXPECT_NEAR(turned.height, flat.width, 2);
    EXPECT_NEAR(turned.width, flat.height, 2);
}

TEST_F(DrawTest, BadPicturesAreRefusedWithTheirName) {
    LogCapture log;
    const uint8_t bytes[3] = {1, 2, 3};
    // Pictures take four bytes per pixel, as the 1 x 1 green one above does, so 2 x 2 needs 16 and
    // three are too few. The result is null, and the log names the picture.
    EXPECT_EQ(UiTexture::FromPixels(2, 2, bytes, "icons/lock"), nullptr);
    EXPECT_TRUE(log.Contains("icons/lock"));
    EXPECT_EQ(UiTexture::LoadFile("/nonexistent/skin.png"), nullptr);
    EXPECT_TRUE(log.Contains("/nonexistent/skin.png"));
}

}  // namespace
}  // namespace engine
