// The overlay drawn with the OpenGL 3 back-end into an offscreen GL 3.3 context.

#include "engine/debugui/debug_ui.h"

#include "tests/support/gl_test_context.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <array>

namespace engine {
namespace {

constexpr int kWidth = 270;
constexpr int kHeight = 480;

// The colour at a screen pixel (origin top left), 0..255 per channel.
std::array<int, 3> PixelAt(int x, int y) {
    unsigned char p[4] = {};
    glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

// Stands in for the game's own drawing: a system added after the overlay, clearing to black.
class ClearScreen final : public EngineSystem {
public:
    void Render() override {
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

// Draws a red window at (20, 40)..(220, 160) over the game's frame for a few frames.
void DrawFrames(Engine& e, DebugUi& ui) {
    e.AddSystem<ClearScreen>();
    ui.AddDrawCallback([] {
        ImGui::SetNextWindowPos(ImVec2(20, 40));
        ImGui::SetNextWindowSize(ImVec2(200, 120));
        ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(1.0f, 0.0f, 0.0f, 1.0f));
        ImGui::Begin("Red", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::End();
        ImGui::PopStyleColor();
    });
    ui.SetGlEnabled(true);
    e.Run(4, 1.0f / 60);
}

EngineConfig Config() {
    EngineConfig config;
    config.screenWidth = kWidth;
    config.screenHeight = kHeight;
    config.headless = false;
    return config;
}

TEST(DebugUiGl, DrawsItsWindowsOverWhatSystemsAddedAfterItDrew) {
    testsupport::GlTestContext gl(kWidth, kHeight);
    if (!gl.Ok()) GTEST_SKIP() << "no GL 3.3 context here: " << gl.Reason();
    {
        // The driver sets up its shader compiler on the first draw and keeps that for good; the
        // checked run below goes through the same code again.
        [[maybe_unused]] testsupport::IgnoreDriverAllocations ignore;
        Engine warmUp(Config());
        DebugUi& ui = DebugUi::Get(warmUp);
        DrawFrames(warmUp, ui);
        ui.SetGlEnabled(false);
    }

    Engine e(Config());
    DebugUi& ui = DebugUi::Get(e);
    DrawFrames(e, ui);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(PixelAt(120, 100), (std::array<int, 3>{255, 0, 0}));  // inside the window
    EXPECT_EQ(PixelAt(120, 300), (std::array<int, 3>{0, 0, 0}));    // below it
    EXPECT_GT(ui.LastFrameStats().drawCommands, 0);
    // A new scale rebuilds the font texture while GL is on.
    ui.SetScale(2.0f);
    e.Step(1.0f / 60);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ui.SetGlEnabled(false);  // before the GL context goes
}

}  // namespace
}  // namespace engine
