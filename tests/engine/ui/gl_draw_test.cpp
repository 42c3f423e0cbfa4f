// Draws a canvas on a real GL 3.3 core context (Mesa llvmpipe through EGL under
// SDL_VIDEODRIVER=offscreen) and reads the pixels back. Skipped only when no context can be made.

#include "ui_test_support.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <array>
#include <string>

#include "tests/support/gl_test_context.h"

namespace engine {
namespace {

using testsupport::IgnoreDriverAllocations;

constexpr int kWidth = 270, kHeight = 480;  // a quarter of the reference layout

class UiGl : public testing_ui::UiTest {
protected:
    static void SetUpTestSuite() {
        [[maybe_unused]] IgnoreDriverAllocations ignore;
        s_gl = new testsupport::GlTestContext(kWidth, kHeight);
        if (!s_gl->Ok()) {
            s_reason = s_gl->Reason();
            return;
        }
        // The driver sets up its shader compiler and caches on the first draw; do that here.
        EngineConfig config;
        config.screenWidth = kWidth;
        config.screenHeight = kHeight;
        Engine warm(config);
        UiSystem::Get(warm).SetGlEnabled(true);
        Canvas* canvas = CreateCanvas(warm, "Warm");
        CreateText(canvas->GetTransform(), "Text", "Warm", 60);
        const uint8_t white[4] = {255, 255, 255, 255};
        CreateImage(canvas->GetTransform(), "Image", {1, 1, 1, 1})->texture =
            UiTexture::FromPixels(1, 1, white);
        warm.Step(testing_ui::kFrame);
        glFinish();
        UiSystem::Get(warm).SetGlEnabled(false);
    }
    static void TearDownTestSuite() {
        [[maybe_unused]] IgnoreDriverAllocations ignore;
        delete s_gl;
        s_gl = nullptr;
    }
    void SetUp() override {
        if (!s_gl || !s_gl->Ok()) GTEST_SKIP() << "no GL 3.3 context: " << s_reason;
        s_gl->MakeCurrent();
        MakeEngine(kWidth, kHeight);
        ui->SetGlEnabled(true);
    }
    void TearDown() override {
        if (ui) ui->SetGlEnabled(false);
        engine.reset();
    }

    // Clears to the background, runs a frame (the interface draws in Render) and reads back.
    void DrawFrame() {
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(kBackground[0] / 255.0f, kBackground[1] / 255.0f, kBackground[2] / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        engine->Step(testing_ui::kFrame);
        glFinish();
        _pixels.resize(kWidth * kHeight * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, _pixels.data());
    }
    // A pixel by screen coordinates (origin top-left, like the interface).
    std::array<int, 3> At(int x, int y) const {
        const size_t i = (static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4;
        return {_pixels[i], _pixels[i + 1], _pixels[i + 2]};
    }
    static bool Near(std::array<int, 3> a, std::array<int, 3> b, int tolerance = 3) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(a[i] - b[i]) > tolerance) return false;
        return true;
    }
    int CountNotBackground(const UiRect& r) const {
        int n = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x)
                if (!Near(At(x, y), {kBackground[0], kBackground[1], kBackground[2]}, 8)) ++n;
        return n;
    }

    static constexpr int kBackground[3] = {20, 30, 80};
    static inline testsupport::GlTestContext* s_gl = nullptr;
    static inline std::string s_reason;
    std::vector<uint8_t> _pixels;
};

TEST_F(UiGl, DrawsAButtonAndItsLabel) {
    Canvas* canvas = MakeCanvas();
    UiButtonStyle style;
    style.color = {1, 0, 0, 1};
    style.gradientColor = {1, 0, 0, 1};
    style.shadowColor = {0, 0, 0, 0};
    // 600 x 200 canvas units in the upper half: pixels 60..210 x 95..145.
    Button* play =
        CreateButton(canvas->GetTransform(), "Play", "", {0.5f, 0.5f}, {0, 500}, {600, 200}, style);
    // A label on the background in the lower half: pixels 35..235 x 320..370.
    RectTransform* box =
        CreateUiElement(canvas->GetTransform(), "Box", {0.5f, 0.5f}, {0, -400}, {800, 200});
    CreateText(box->GetTransform(), "Label", "LEVEL 7", 120, {1, 1, 1, 1}, TextAnchor::MiddleCenter,
               true);
    DrawFrame();

    const UiRect button = play->GetRectTransform().ScreenRect();
    EXPECT_NEAR(button.x, 60, 0.5f);
    const glm::vec2 c = button.Center();
    EXPECT_TRUE(Near(At(int(c.x), int(c.y)), {255, 0, 0})) << At(int(c.x), int(c.y))[0];
    // Outside the button and the text: the background.
    EXPECT_TRUE(Near(At(10, 10), {kBackground[0], kBackground[1], kBackground[2]}));

    const UiRect text = box->ScreenRect();
    const int lit = CountNotBackground(text);
    EXPECT_GT(lit, 400);  // the glyphs of a bold 30-pixel line
    EXPECT_LT(lit, int(text.width * text.height * 0.6f));
    // Nothing drawn between the button and the label.
    EXPECT_EQ(CountNotBackground({0, 200, float(kWidth), 80}), 0);

    // Pressed, the face darkens to 78 %.
    engine->QueuePointer({PointerAction::Down, c});
    DrawFrame();
    EXPECT_TRUE(Near(At(int(c.x), int(c.y)), {199, 0, 0}, 4));
}

TEST_F(UiGl, DrawsPicturesAndCanvasGroupFades) {
    Canvas* canvas = MakeCanvas();
    std::vector<uint8_t> checker;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            const bool green = (x + y) % 2 == 0;
            checker.insert(checker.end(), {uint8_t(green ? 0 : 255), uint8_t(green ? 255 : 255),
                                           uint8_t(green ? 0 : 0), 255});
        }
    Image* photo = CreateImage(canvas->GetTransform(), "Photo", {1, 1, 1, 1}, {0.5f, 0.5f}, {0, 0},
                               {400, 400});  // pixels 85..185 x 190..290
    photo->texture = UiTexture::FromPixels(2, 2, checker, "checker");
    DrawFrame();
    // Top-left quarter is the first pixel (green), top-right the second (yellow).
    EXPECT_TRUE(Near(At(100, 205), {0, 255, 0}, 6));
    EXPECT_TRUE(Near(At(170, 205), {255, 255, 0}, 6));

    // A half-transparent group blends the picture with the background.
    canvas->GetSceneObject().AddComponent<CanvasGroup>()->alpha = 0.5f;
    DrawFrame();
    const auto p = At(100, 205);
    EXPECT_NEAR(p[0], (0 + kBackground[0]) / 2, 4);
    EXPECT_NEAR(p[1], (255 + kBackground[1]) / 2, 4);
}

}  // namespace
}  // namespace engine
