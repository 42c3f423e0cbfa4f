// Rectangles from anchors, pivots, the canvas scaler, scale and rotation, and layout groups.

#include "ui_test_support.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <ostream>

namespace engine {

// Checks the arithmetic that turns anchors, pivots, scale, rotation and layout groups into screen
// rectangles. Canvas positions grow upwards while screen rectangles count y down from the top, so
// the expected values flip the vertical axis. The tests set fields and read ScreenRect straight
// away, without stepping a frame, so they also require that a rectangle follows its inputs at
// once. LayoutTest adds a canvas of 1080 x 1920, where a unit is a pixel, and helpers for a panel
// and its children. This printer stands outside the unnamed namespace so that argument-dependent
// lookup finds it for failure messages.
std::ostream& operator<<(std::ostream& os, const UiRect& r) {
    return os << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}

namespace {

using testing_ui::UiTest;

// Checks the four numbers separately but prints both whole rectangles with each failure, so one
// wrong edge can be seen in its context.
void ExpectRect(const UiRect& got, const UiRect& want, float tolerance = 0.01f) {
    EXPECT_NEAR(got.x, want.x, tolerance) << got << " vs " << want;
    EXPECT_NEAR(got.y, want.y, tolerance) << got << " vs " << want;
    EXPECT_NEAR(got.width, want.width, tolerance) << got << " vs " << want;
    EXPECT_NEAR(got.height, want.height, tolerance) << got << " vs " << want;
}

// One element's settings and the rectangle they must give. Where the anchors coincide, sizeDelta
// is the size itself; where they differ, it is added to the span between them.
struct AnchorCase {
    const char* name;
    glm::vec2 anchorMin, anchorMax, pivot, position, sizeDelta;
    UiRect at1080;  // pixels on a 1080 x 1920 screen
};

// On a 1080 x 1920 canvas (the reference size) one canvas unit is one pixel; at 540 x 960 the
// same layout is exactly half.
const AnchorCase kAnchorCases[] = {
    {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {440, 910, 200, 100}},
    {"bottom-left", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 1850, 100, 50}},
    {"top-right", {1, 1}, {1, 1}, {1, 1}, {-30, -40}, {300, 120}, {750, 40, 300, 120}},
    {"stretched with margins",
     {0, 0},
     {1, 1},
     {0.5f, 0.5f},
     {0, 0},
     {-100, -200},
     {50, 100, 980, 1720}},
    {"bottom bar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 100}, {-40, 80}, {20, 1740, 1040, 80}},
    {"top centre, pivot top-left",
     {0.5f, 1},
     {0.5f, 1},
     {0, 1},
     {0, -10},
     {200, 50},
     {540, 10, 200, 50}},
    {"off-centre pivot moved up",
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0.25f, 0.75f},
     {0, 300},
     {400, 200},
     {440, 610, 400, 200}},
};

TEST_F(UiTest, AnchorsAndPivotsGiveTheScreenRectAtBothPhoneSizes) {
    for (const auto& [width, height, factor] : {std::tuple{1080, 1920, 1.0f}, {540, 960, 0.5f}}) {
        MakeEngine(width, height);
        Canvas* canvas = MakeCanvas();
        // The elements pile up as siblings on one canvas; with no layout group there, none of them
        // moves another.
        for (const AnchorCase& c : kAnchorCases) {
            SCOPED_TRACE(::testing::Message() << c.name << " at " << width << "x" << height);
            RectTransform* rt = CreateUiElement(canvas->GetTransform(), c.name);
            rt->SetAnchors(c.anchorMin, c.anchorMax);
            rt->pivot = c.pivot;
            // The offset runs from the anchor to the pivot, with y up. For "off-centre pivot moved
            // up" the pivot lands at x 540 and 1260 above the bottom; a quarter of 400 to its left
            // gives 440, and a quarter of 200 above it gives 1310, which is 1920 - 1310 = 610 from
            // the top.
            rt->anchoredPosition = c.position;
            // For "stretched with margins" the anchors span the canvas, so the size is 1080 - 100
            // = 980 by 1920 - 200 = 1720, leaving margins of 50 and 100.
            rt->sizeDelta = c.sizeDelta;
            const UiRect want{c.at1080.x * factor, c.at1080.y * factor, c.at1080.width * factor,
                              c.at1080.height * factor};
            ExpectRect(rt->ScreenRect(), want);
            EXPECT_NEAR(rt->ScreenCenter().x, want.Center().x, 0.01f);
            EXPECT_NEAR(rt->ScreenCenter().y, want.Center().y, 0.01f);
            // The local rectangle stays in canvas units whatever the screen.
            EXPECT_NEAR(rt->Rect().width, c.at1080.width, 0.01f);
        }
    }
}

// A match of 0 scales by width, 1 by height, and values between blend the two ratios.
struct ScalerCase {
    int width, height;
    float match;
    float scale;
};

// The ratios to 1080 and 1920 are blended as powers. For 1080 x 2400 they are 1 and 1.25, so a
// match of 0.5 gives the square root of 1.25, about 1.118; a plain average would give 1.125, which
// the tolerance of 0.001 rejects.
TEST_F(UiTest, ScalerMatchesWidthHeightOrABlendInLogSpace) {
    const ScalerCase cases[] = {
        {540, 960, 0.0f, 0.5f},
        {540, 960, 1.0f, 0.5f},
        {1080, 2400, 0.0f, 1.0f},
        {1080, 2400, 1.0f, 1.25f},
        {1080, 2400, 0.5f, std::sqrt(1.25f)},
        {1440, 2560, 0.0f, 1.3333f},
        {720, 1280, 0.0f, 0.6667f},
    };
    for (const ScalerCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " match " << c.match);
        MakeEngine(c.width, c.height);
        Canvas* canvas = CreateCanvas(*engine, "Canvas", 0, {1080, 1920}, c.match);
        EXPECT_NEAR(canvas->ScaleFactor(), c.scale, 1e-3f);
        // The canvas is the screen measured in its own units: 1080 pixels at scale 1.25 are 864
        // units.
        EXPECT_NEAR(canvas->Size().x, c.width / c.scale, 0.5f);
        // A bar on the top edge is as wide as the screen and its height scales.
        RectTransform* bar = CreateUiElement(canvas->GetTransform(), "Bar");
        bar->SetAnchors({0, 1}, {1, 1});
        // With the pivot on the top edge the bar hangs down from the anchor line instead of
        // straddling it.
        bar->pivot = {0.5f, 1};
        bar->sizeDelta = {0, 100};
        ExpectRect(bar->ScreenRect(), {0, 0, float(c.width), 100 * c.scale}, 0.05f);
    }
}

TEST_F(UiTest, WithoutAScalerACanvasUnitIsOnePixel) {
    SceneObject* o = engine->CreateObject("Plain");
    Canvas* canvas = o->AddComponent<Canvas>();
    EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 1.0f);
    RectTransform* rt = CreateUiElement(o->GetTransform(), "Box", {0, 0}, {50, 50}, {100, 100});
    // A centred pivot at (50, 50) puts the box in the bottom-left corner, so its top is 100 pixels
    // above the bottom of the 960-pixel screen.
    ExpectRect(rt->ScreenRect(), {0, 960 - 100, 100, 100});
}

TEST_F(UiTest, ScaleOfAParentShrinksItsChildrenAboutThePivot) {
    MakeEngine(1080, 1920);
    Canvas* canvas = MakeCanvas();
    RectTransform* panel =
        CreateUiElement(canvas->GetTransform(), "Panel", {0.5f, 0.5f}, {0, 0}, {400, 400});
    // The panel shrinks about its central pivot at (540, 960), from 400 to 200 pixels, giving x
    // 440..640 and y 860..1060. The corner child is pinned to the panel's top right and halves as
    // well, so it covers x 590..640 and y 860..910.
    panel->GetTransform().SetLocalScale({0.5f, 0.5f, 1});
    RectTransform* corner =
        CreateUiElement(panel->GetTransform(), "Corner", {1, 1}, {0, 0}, {100, 100});
    corner->pivot = {1, 1};
    ExpectRect(panel->ScreenRect(), {440, 860, 200, 200});
    ExpectRect(corner->ScreenRect(), {590, 860, 50, 50});
}

TEST_F(UiTest, RotationTurnsTheRectangleAndItsHitArea) {
    MakeEngine(1080, 1920);
    Canvas* canvas = MakeCanvas();
    RectTransform* bar =
        CreateUiElement(canvas->GetTransform(), "Bar", {0.5f, 0.5f}, {0, 0}, {200, 100});
    bar->GetTransform().SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
    ExpectRect(bar->ScreenRect(), {490, 860, 100, 200}, 0.05f);
    // This point lies in the turned bar but above the unturned one (y 910..1010). The next is the
    // reverse: inside the unturned x range 440..640, yet right of the turned bar, which ends at
    // 590.
    EXPECT_TRUE(bar->ContainsScreenPoint({540, 880}));
    EXPECT_FALSE(bar->ContainsScreenPoint({620, 960}));
    // A positive turn is counter-clockwise on screen: the local +x end goes up.
    const glm::vec2 right = bar->LocalToScreen().Apply({100, 0});
    // The point (100, 0) is measured from the pivot, at the middle of the right edge. After the
    // quarter turn it sits 100 pixels above the centre, at 960 - 100 = 860.
    EXPECT_NEAR(right.x, 540, 0.05f);
    EXPECT_NEAR(right.y, 860, 0.05f);
}

TEST_F(UiTest, ElementsOutsideACanvasHaveNoRectangle) {
    SceneObject* o = engine->CreateObject("Loose");
    RectTransform* rt = o->AddComponent<RectTransform>();
    // With no canvas above it the element reports an empty rectangle instead of failing.
    EXPECT_EQ(rt->ScreenRect(), UiRect{});
    EXPECT_EQ(rt->RootCanvas(), nullptr);
}

// Layout groups ------------------------------------------------------------------------------

class LayoutTest : public UiTest {
protected:
    // Replaces the base set-up rather than extending it, because these tests want the reference
    // size, where scale is 1 and the expected numbers can be read as canvas units.
    void SetUp() override {
        MakeEngine(1080, 1920);
        canvas = MakeCanvas();
    }
    RectTransform* Panel(glm::vec2 size) {
        return CreateUiElement(canvas->GetTransform(), "Panel", {0.5f, 0.5f}, {0, 0}, size);
    }
    RectTransform* Child(RectTransform* parent, const char* name, glm::vec2 size) {
        // Anchors and position that the group must override.
        return CreateUiElement(parent->GetTransform(), name, {1, 1}, {333, -777}, size);
    }
    Canvas* canvas = nullptr;
};

TEST_F(LayoutTest, HorizontalGroupPlacesChildrenLeftToRightWithPaddingAndSpacing) {
    RectTransform* panel = Panel({1000, 200});  // x 40..1040, y 860..1060
    auto* row = panel->GetSceneObject().AddComponent<HorizontalLayoutGroup>();
    row->padding.left = 20;
    row->spacing = 10;
    row->childAlignment = TextAnchor::MiddleLeft;
    RectTransform* a = Child(panel, "A", {100, 50});
    RectTransform* b = Child(panel, "B", {200, 80});
    RectTransform* c = Child(panel, "C", {100, 50});
    // A starts at 40 + 20 = 60, B at 60 + 100 + 10 = 170 and C at 170 + 200 + 10 = 380. Each is
    // centred on y 960 by its own height, so B, being taller, starts higher.
    ExpectRect(a->ScreenRect(), {60, 935, 100, 50});
    ExpectRect(b->ScreenRect(), {170, 920, 200, 80});
    ExpectRect(c->ScreenRect(), {380, 935, 100, 50});

    row->childAlignment = TextAnchor::LowerCenter;  // block of 420 centred in 980
    // The spare 980 - 420 = 560 is split evenly, so the block starts at 60 + 280 = 340. Lower
    // alignment puts the bottom edges on 1060.
    ExpectRect(a->ScreenRect(), {340, 1010, 100, 50});
    ExpectRect(c->ScreenRect(), {660, 1010, 100, 50});

    row->reverseArrangement = true;
    // Reversed, the last child takes the first place, while the block as a whole stays where it
    // was.
    ExpectRect(c->ScreenRect(), {340, 1010, 100, 50});
}

TEST_F(LayoutTest, ControlledChildrenShareTheRowAndFillItsHeight) {
    RectTransform* panel = Panel({1000, 200});
    auto* row = panel->GetSceneObject().AddComponent<HorizontalLayoutGroup>();
    row->padding = {10, 10, 20, 20};
    row->spacing = 10;
    row->childControlWidth = true;
    row->childControlHeight = true;
    RectTransform* a = Child(panel, "A", {5, 5});
    Child(panel, "B", {5, 5});
    RectTransform* c = Child(panel, "C", {5, 5});
    // Padding takes 10 at each side and 20 above and below. The width left for three children is
    // 1000 - 20 - 20 = 960, or 320 each, and the height is 200 - 40 = 160; their own size of 5 x 5
    // plays no part.
    ExpectRect(a->ScreenRect(), {50, 880, 320, 160});
    ExpectRect(c->ScreenRect(), {710, 880, 320, 160});
}

TEST_F(LayoutTest, VerticalGroupStacksFromTheTopAndSkipsInactiveAndIgnoredChildren) {
    RectTransform* panel = Panel({400, 1000});  // x 340..740, y 460..1460
    auto* column = panel->GetSceneObject().AddComponent<VerticalLayoutGroup>();
    column->padding.top = 30;
    column->spacing = 20;
    column->childAlignment = TextAnchor::UpperCenter;
    RectTransform* a = Child(panel, "A", {200, 100});
    RectTransform* hidden = Child(panel, "Hidden", {200, 100});
    hidden->GetSceneObject().SetActive(false);
    RectTransform* free = Child(panel, "Free", {50, 50});
    // Takes the child out of the column, so it neither uses space nor has its anchors overridden.
    free->ignoreLayout = true;
    RectTransform* b = Child(panel, "B", {300, 100});
    ExpectRect(a->ScreenRect(), {440, 490, 200, 100});
    // B follows A directly: 490 + 100 + 20 = 610. If the hidden child kept its slot, B would be
    // 120 lower.
    ExpectRect(b->ScreenRect(), {390, 610, 300, 100});
    // Placed by its own anchors: the panel's top-right corner, offset (333, -777).
    ExpectRect(free->ScreenRect(), {740 + 333 - 25, 460 + 777 - 25, 50, 50});
}

TEST_F(LayoutTest, GridFillsRowsOfCellsThatFit) {
    RectTransform* panel = Panel({700, 700});  // x 190..890, y 610..1310
    auto* grid = panel->GetSceneObject().AddComponent<GridLayoutGroup>();
    grid->cellSize = {200, 200};
    grid->spacing = {50, 50};
    RectTransform* cells[5];
    for (int i = 0; i < 5; ++i) cells[i] = Child(panel, "Cell", {1, 1});
    // Three cells and two gaps take 600 + 100 = 700, exactly the panel's width. An exact fit has
    // to count as fitting, or the third cell would wrap.
    ExpectRect(cells[0]->ScreenRect(), {190, 610, 200, 200});
    ExpectRect(cells[2]->ScreenRect(), {690, 610, 200, 200});
    ExpectRect(cells[3]->ScreenRect(), {190, 860, 200, 200});

    grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = 2;
    grid->childAlignment = TextAnchor::UpperCenter;  // a block of 450 centred in 700
    // Two columns take 450, so the block starts at 190 + 125 = 315 and the second column at 565.
    // The fifth cell opens the third row, at 610 + 2 x 250 = 1110.
    ExpectRect(cells[1]->ScreenRect(), {565, 610, 200, 200});
    ExpectRect(cells[4]->ScreenRect(), {315, 1110, 200, 200});
}

TEST_F(LayoutTest, LayoutGroupsDriveWhatIsDrawnAndHit) {
    RectTransform* panel = Panel({1000, 200});
    panel->GetSceneObject().AddComponent<HorizontalLayoutGroup>()->childAlignment =
        TextAnchor::MiddleLeft;
    Child(panel, "A", {100, 100});
    Image* img =
        CreateImage(panel->GetTransform(), "B", {1, 1, 1, 1}, {1, 1}, {333, -777}, {100, 100});
    // Laid out as the second child: x 140..240 on screen.
    EXPECT_EQ(ui->Raycast({190, 960}), img);
    // Still inside the panel, but neither the panel nor A has a graphic, so there is nothing to
    // hit.
    EXPECT_EQ(ui->Raycast({190 + 400, 960}), nullptr);
    ui->BuildDrawLists();
    // B is the one graphic on the canvas, so the bounds of all the geometry are its bounds. Its
    // own anchor and offset would have put it off the screen.
    const UiRect drawn = testing_ui::Geometry::Of(*ui).Bounds();
    EXPECT_NEAR(drawn.x, 140, 1.0f);
    EXPECT_NEAR(drawn.x + drawn.width, 240, 1.0f);
}

}  // namespace
}  // namespace engine
