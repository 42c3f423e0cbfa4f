// The interface's GL renderer against Dear ImGui's own OpenGL 3 back-end: the same draw data
// gives the same pixels, and the GL state is left as it was found.

#include "engine/ui/ui_gl.h"

#include "engine/render/renderer.h"

#include <gtest/gtest.h>

#include <backends/imgui_impl_opengl3.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <vector>

#include "tests/support/gl_test_context.h"
#include "tests/support/gl_warm_up.h"

namespace engine::ui_detail {
namespace {

using testsupport::IgnoreDriverAllocations;

// Draws one ImGui frame twice into the same small off-screen target, first with ImGui's own OpenGL
// 3 back-end and then with UiGlRenderer, and compares the bytes read back. A second test puts GL
// into a state unlike the one ImGui drawing needs and checks that a render hands it back. The
// fixture builds a GL context, an ImGui context, the target and the back-end in that order, since
// each step needs the ones before it. A test then makes a texture, builds the draw data from it
// and starts the renderer before rendering.
constexpr int kWidth = 90, kHeight = 160;

class UiGlRendererTest : public testing::Test {
protected:
    void SetUp() override {
        [[maybe_unused]] IgnoreDriverAllocations ignore;
        gl = std::make_unique<testsupport::GlTestContext>(kWidth, kHeight);
        if (!gl->Ok()) GTEST_SKIP() << "no OpenGL 3.3 core context: " << gl->Reason();
        testsupport::WarmUpDriver();
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // Without a file name ImGui neither loads nor saves window settings, so an earlier run
        // cannot influence this one.
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(kWidth, kHeight);
        // Lets ImGui restart the indices of a long list by giving later commands a vertex offset.
        // Without it, 16-bit indices could not address the 68000 vertices of Build.
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        target = RenderTarget::Create(kWidth, kHeight);
        ASSERT_NE(target, nullptr);
        target->Bind();
        ASSERT_TRUE(ImGui_ImplOpenGL3_Init("#version 330 core"));
        // The back-end would normally create these in its own NewFrame, which the tests never
        // call. ImGui::NewFrame also needs the font atlas built beforehand.
        ASSERT_TRUE(ImGui_ImplOpenGL3_CreateDeviceObjects());  // and the font texture
    }
    void TearDown() override {
        [[maybe_unused]] IgnoreDriverAllocations ignore;
        // GoogleTest runs TearDown after a skipped SetUp too; the ImGui context is then still null
        // and there is nothing to shut down.
        if (!context) return;
        ours.Stop();
        // Has to come before DestroyContext, because the back-end keeps its state in the ImGui
        // context.
        ImGui_ImplOpenGL3_Shutdown();
        RenderTarget::BindDefault();
        target.reset();
        ImGui::DestroyContext(context);
    }

    // Text, blended shapes, a clipped part, a second texture and a list past 65535 vertices
    // (drawn with a base vertex).
    ImDrawData* Build(GLuint picture) {
        ImGui::NewFrame();
        ImDrawList* d = ImGui::GetBackgroundDrawList();
        d->AddRectFilled(ImVec2(4, 4), ImVec2(80, 60), IM_COL32(200, 40, 40, 160), 9.0f);
        d->AddCircleFilled(ImVec2(45, 90), 30, IM_COL32(20, 180, 90, 120), 40);
        // The clip spans x 10..60 and y 100..130, while the triangle reaches x 0..90 and y
        // 95..160, so a wrong or vertically flipped scissor box changes the picture.
        d->PushClipRect(ImVec2(10, 100), ImVec2(60, 130));
        d->AddTriangleFilled(ImVec2(0, 95), ImVec2(90, 110), ImVec2(20, 160),
                             IM_COL32(250, 220, 30, 255));
        d->PopClipRect();
        d->AddText(ImVec2(6, 66), IM_COL32(255, 255, 255, 255), "Fletch 123");
        d->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(picture)), ImVec2(50, 120),
                    ImVec2(86, 156));
        for (int i = 0; i < 17000; ++i)  // 4 vertices each: 68000 in all
            d->AddRectFilled(ImVec2(float(i % 90), 140.0f + float(i % 7)),
                             ImVec2(float(i % 90) + 0.5f, 141.0f + float(i % 7)),
                             IM_COL32(i % 255, 90, 200, 40));
        ImGui::Render();
        // The lists belong to the ImGui context and stay valid until its next NewFrame, which is
        // why one result can be rendered several times.
        return ImGui::GetDrawData();
    }
    static GLuint Picture() {
        const uint8_t px[] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 255, 255, 255, 0};
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        // The default minifying filter expects mipmaps; with just level 0 uploaded the texture
        // would be incomplete and not sample properly.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glBindTexture(GL_TEXTURE_2D, 0);
        return t;
    }
    static void Clear() {
        // glClear obeys the scissor test, so a box left by the previous render would keep old
        // pixels outside it.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    std::unique_ptr<testsupport::GlTestContext> gl;
    ImGuiContext* context = nullptr;
    std::unique_ptr<RenderTarget> target;
    UiGlRenderer ours;
};

TEST_F(UiGlRendererTest, DrawsWhatDearImGuisBackEndDraws) {
    const GLuint picture = Picture();
    ImDrawData* data = Build(picture);
    // Proves that the data really passes the reach of 16-bit indices, so the base-vertex path is
    // exercised.
    ASSERT_GT(data->TotalVtxCount, 65536);
    ASSERT_TRUE(ours.Start());

    Clear();
    ImGui_ImplOpenGL3_RenderDrawData(data);
    const std::vector<uint8_t> theirs = ReadPixels(kWidth, kHeight);
    Clear();
    ours.Render(*data);
    const std::vector<uint8_t> mine = ReadPixels(kWidth, kHeight);
    EXPECT_EQ(mine, theirs);
    // Drawn at all: the red panel's corner is not the clear colour.
    const size_t at = (size_t(10) * kWidth + 40) * 4;
    // The red byte at column 40, row 10, inside the panel: 200 at alpha 160 over a clear red of
    // about 26 gives about 135.
    EXPECT_GT(mine[at], 100);
    // Again with the buffers it grew the first time.
    Clear();
    ours.Render(*data);
    EXPECT_EQ(ReadPixels(kWidth, kHeight), theirs);
    glDeleteTextures(1, &picture);
}

TEST_F(UiGlRendererTest, LeavesTheGlStateAsItFoundIt) {
    const GLuint picture = Picture();
    ImDrawData* data = Build(picture);
    ASSERT_TRUE(ours.Start());
    // From here each setting is the opposite of what blended, scissored 2D drawing uses, so one
    // that is not restored shows up below.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    glViewport(3, 4, 50, 60);
    glActiveTexture(GL_TEXTURE0);
    // The last shapes in the list use the font texture, so a binding left behind by the renderer
    // would differ from this one.
    glBindTexture(GL_TEXTURE_2D, picture);
    ours.Render(*data);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    // The program starts at -1 so that a query which writes nothing cannot pass for the expected
    // 0.
    GLint v[4] = {}, program = -1, texture = 0, src = 0;
    glGetIntegerv(GL_VIEWPORT, v);
    EXPECT_EQ(v[0], 3);
    EXPECT_EQ(v[3], 60);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    EXPECT_EQ(texture, static_cast<GLint>(picture));
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteTextures(1, &picture);
}

}  // namespace
}  // namespace engine::ui_detail
