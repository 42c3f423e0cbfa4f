// The interface inside the portrait play area of a window of any shape: the canvas fills the
// play area, less the unsafe edges; covering layers reach those edges; the scaler keeps the
// whole layout in view; presses from the window land on the buttons they are over.

#include "ui_test_support.h"

#include <imgui.h>

namespace engine {
namespace {

using testing_ui::UiTest;

void ExpectRect(const UiRect& got, const UiRect& want, float tolerance = 0.05f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.width, want.width, tolerance);
    EXPECT_NEAR(got.height, want.height, tolerance);
}

// A bar along the top edge and a button at the bottom centre, as the game's screens have.
struct Screen {
    RectTransform* bar;
    Button* button;
};

Screen BuildScreen(Canvas& canvas) {
    RectTransform* bar = CreateUiElement(canvas.GetTransform(), "Bar");
    bar->SetAnchors({0, 1}, {1, 1});
    bar->pivot = {0.5f, 1};
    bar->sizeDelta = {0, 200};
    Button* button = CreateButton(canvas.GetTransform(), "Play", "PLAY", {0.5f, 0.0f},
                                  {0.0f, 300.0f}, {400.0f, 200.0f});
    return {bar, button};
}

class PlayAreaUi : public UiTest {};

TEST_F(PlayAreaUi, InALandscapeWindowTheCanvasIsThePortraitPlayArea) {
    MakeEngine(1280, 720);  // play area 405 x 720 at x = 437 of the window
    Canvas* canvas = MakeCanvas();
    const Screen s = BuildScreen(*canvas);
    EXPECT_NEAR(canvas->ScaleFactor(), 405.0f / 1080.0f, 1e-4f);
    EXPECT_NEAR(canvas->Size().y, 1920.0f, 0.5f);
    // Rectangles are play-area pixels: the same layout as on a 405 x 720 phone.
    const float k = 405.0f / 1080.0f;
    ExpectRect(s.bar->ScreenRect(), {0, 0, 405, 200 * k});
    ExpectRect(s.button->GetRectTransform().ScreenRect(),
               {(1080 - 400) / 2 * k, 720 - 400 * k, 400 * k, 200 * k});

    // Drawn into the window at the play area's place.
    ui->BuildDrawLists();
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(ui->Context());
    const ImDrawData* data = ImGui::GetDrawData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->DisplayPos.x, -437.0f);
    EXPECT_EQ(data->DisplaySize.x, 1280.0f);
    EXPECT_EQ(data->DisplaySize.y, 720.0f);
    ImGui::SetCurrentContext(previous);
}

TEST_F(PlayAreaUi, AClickAtAButtonsCentrePressesItInEveryShapeAndTheBarsDoNot) {
    const glm::ivec2 shapes[] = {{540, 960},  {720, 1280},  {1280, 720},
                                 {1000, 600}, {1080, 2400}, {600, 600}};
    for (const glm::ivec2 shape : shapes) {
        SCOPED_TRACE(::testing::Message() << shape.x << "x" << shape.y);
        MakeEngine(shape.x, shape.y);
        const Screen s = BuildScreen(*MakeCanvas());
        int clicks = 0;
        s.button->onClick.AddListener([&] { ++clicks; });
        const ScreenLayout& layout = engine->GetScreenLayout();
        const glm::vec2 centre = layout.PlayToWindow(s.button->GetRectTransform().ScreenCenter());
        engine->QueueWindowPointer({PointerAction::Down, centre});
        Step();
        engine->QueueWindowPointer({PointerAction::Up, centre});
        Step();
        EXPECT_EQ(clicks, 1);
        // The same height on the bar beside the play area.
        if (layout.playArea.x > 0) {
            const glm::vec2 bar(layout.playArea.x * 0.5f, centre.y);
            engine->QueueWindowPointer({PointerAction::Down, bar});
            Step();
            engine->QueueWindowPointer({PointerAction::Up, bar});
            Step();
            EXPECT_EQ(clicks, 1);
            EXPECT_FALSE(ui->PointerCapturedByUi());
        }
    }
}

TEST_F(PlayAreaUi, TheInterfaceKeepsClearOfANotchWhileCoveringLayersReachIt) {
    MakeEngine(1080, 2400);
    engine->SetSafeInsets({120, 60, 0, 0});
    Canvas* canvas = MakeCanvas();
    const Screen s = BuildScreen(*canvas);
    RectTransform* dim = CreateStretched(canvas->GetTransform(), "Dim");
    dim->coverScreen = true;
    // Within a page that is itself inside the safe part.
    RectTransform* page = CreateStretched(canvas->GetTransform(), "Page");
    RectTransform* fade = CreateStretched(page->GetTransform(), "Fade", {50, 50, 50, 50});
    fade->coverScreen = true;

    ExpectRect(s.bar->ScreenRect(), {0, 120, 1080, 200});
    EXPECT_NEAR(s.button->GetRectTransform().ScreenRect().Max().y, 2400 - 60 - 200, 0.05f);
    ExpectRect(page->ScreenRect(), {0, 120, 1080, 2220});
    ExpectRect(dim->ScreenRect(), {0, 0, 1080, 2400});
    ExpectRect(fade->ScreenRect(), {0, 0, 1080, 2400});
    // A canvas told not to fit the safe area spans it all.
    Canvas* full = MakeCanvas("Full");
    full->fitSafeArea = false;
    const Screen f = BuildScreen(*full);
    ExpectRect(f.bar->ScreenRect(), {0, 0, 1080, 200});
}

// Beside a notch only covering layers draw: a panel slid up out of the safe part is cut at
// its edge, a dim layer is not.
TEST_F(PlayAreaUi, OnlyCoveringLayersDrawIntoTheNotch) {
    MakeEngine(1080, 1920);
    engine->SetSafeInsets({120, 0, 0, 0});
    Canvas* canvas = MakeCanvas();
    Image* dim = CreateImage(canvas->GetTransform(), "Dim", {0, 0, 0, 0.5f});
    dim->GetRectTransform().Stretch();
    dim->GetRectTransform().coverScreen = true;
    // Half of it above the safe part's top edge.
    CreateImage(canvas->GetTransform(), "Panel", {1, 1, 1, 1}, {0.5f, 1.0f}, {0, 0}, {400, 200});
    ui->BuildDrawLists();
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(ui->Context());
    const ImDrawData* data = ImGui::GetDrawData();
    ASSERT_NE(data, nullptr);
    std::vector<float> clipTops;
    for (int l = 0; l < data->CmdListsCount; ++l)
        for (const ImDrawCmd& cmd : data->CmdLists[l]->CmdBuffer)
            if (cmd.ElemCount > 0) clipTops.push_back(cmd.ClipRect.y);
    ImGui::SetCurrentContext(previous);
    // The dim first, over everything; then the panel, cut at the notch.
    ASSERT_EQ(clipTops.size(), 2u);
    EXPECT_EQ(clipTops[0], 0.0f);
    EXPECT_EQ(clipTops[1], 120.0f);
}

TEST_F(PlayAreaUi, ExpandKeepsTheWholeReferenceLayoutWhenANotchShortensTheScreen) {
    MakeEngine(1080, 1920);
    engine->SetSafeInsets({120, 0, 0, 0});  // the safe part, 1080 x 1800, is wider than 9:16
    Canvas* byWidth = MakeCanvas("ByWidth");
    Canvas* expand = MakeCanvas("Expand");
    expand->GetComponent<CanvasScaler>()->screenMatchMode = CanvasScaler::ScreenMatchMode::Expand;
    // Scaled by width the rows would have only 1800 units between them...
    EXPECT_NEAR(byWidth->Size().y, 1800.0f, 0.5f);
    // ...expanded they keep the design's 1920, and the sides get the extra room.
    EXPECT_NEAR(expand->ScaleFactor(), 1800.0f / 1920.0f, 1e-4f);
    EXPECT_NEAR(expand->Size().y, 1920.0f, 0.5f);
    EXPECT_NEAR(expand->Size().x, 1152.0f, 0.5f);
    // On a tall phone without a notch, Expand is scaling by width.
    MakeEngine(1080, 2400);
    Canvas* tall = MakeCanvas("Tall");
    tall->GetComponent<CanvasScaler>()->screenMatchMode = CanvasScaler::ScreenMatchMode::Expand;
    EXPECT_NEAR(tall->ScaleFactor(), 1.0f, 1e-4f);
    EXPECT_NEAR(tall->Size().y, 2400.0f, 0.5f);
}

}  // namespace
}  // namespace engine
