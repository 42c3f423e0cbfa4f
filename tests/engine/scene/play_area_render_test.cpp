// The world drawn in the portrait play area of a landscape window, with the calm backdrop in
// the bars beside it, read back from a real GL 3.3 context.

#include "engine/render/backdrop.h"
#include "engine/render/mesh_builders.h"
#include "engine/scene/mesh_renderer.h"
#include "engine/scene/render_system.h"
#include "engine/scene/scene_camera.h"

#include <gtest/gtest.h>
#include "tests/support/gl_test_context.h"

#include <array>
#include <cstdlib>
#include <memory>

namespace engine {
namespace {

constexpr int kW = 160, kH = 90;  // a landscape window: play area 50 x 90 at x = 55

std::array<int, 3> At(const std::vector<uint8_t>& px, int x, int y) {
    const uint8_t* p = &px[(static_cast<size_t>(y) * kW + x) * 4];
    return {p[0], p[1], p[2]};
}

TEST(PlayAreaRender, TheWorldFillsThePlayAreaAndTheBarsShowTheBackdrop) {
    testsupport::GlTestContext gl(kW, kH);
    if (!gl.Ok()) GTEST_SKIP() << "no GL context: " << gl.Reason();
    [[maybe_unused]] testsupport::IgnoreDriverAllocations ignore;  // this test checks pixels only
    auto renderer = Renderer::Create();
    ASSERT_NE(renderer, nullptr);
    auto target = RenderTarget::Create(kW, kH);
    target->Bind();
    EngineConfig config;
    config.screenWidth = kW;
    config.screenHeight = kH;
    Engine e(config);
    ASSERT_EQ(e.GetScreenLayout().playArea, (PixelRect{55, 0, 50, 90}));
    SceneObject* camera = e.CreateObject("Main Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<SceneCamera>();
    // A red box right of the view's centre.
    SceneObject* box = e.CreateObject("box");
    box->GetTransform().SetPosition({0.8f, 0, 6});
    auto* r = box->AddComponent<MeshRenderer>();
    r->mesh = std::make_shared<Mesh>(BuildBox());
    auto m = std::make_shared<Material>();
    m->colour = {1, 0, 0, 1};
    m->unlit = true;
    r->SetMaterial(m);
    RenderSettings& look = RenderSystem::Get().Settings();
    look.sky.mode = Sky::Mode::Solid;
    look.sky.top = {0.2f, 0.5f, 1.0f};  // a blue day
    RenderSystem::Get().SetRenderer(renderer.get(), kW, kH);
    e.Step(0.01f);
    const std::vector<uint8_t> px = ReadPixels(kW, kH);
    RenderSystem::Get().SetRenderer(nullptr, 0, 0);
    RenderTarget::BindDefault();

    // The box is in the right half of the play area, never in the bars.
    int redLeft = 0, redRight = 0, redOutside = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const auto c = At(px, x, y);
            if (c[0] < 150 || c[1] > 60 || c[2] > 60) continue;
            if (x < 55 || x >= 105)
                ++redOutside;
            else
                ++(x < 80 ? redLeft : redRight);
        }
    EXPECT_GT(redRight, 20);
    EXPECT_EQ(redLeft, 0);
    EXPECT_EQ(redOutside, 0);
    // The sky reaches the play area's edges.
    const auto sky = At(px, 56, 5);
    EXPECT_NEAR(sky[2], 255, 3);
    // The bars: not black, bluish like the day, calmer (darker) than the sky, and smooth
    // from pixel to pixel (no stretched world in them).
    for (const int x : {2, 30, 50, 110, 130, 157}) {
        for (const int y : {3, 45, 86}) {
            SCOPED_TRACE(::testing::Message() << x << "," << y);
            const auto c = At(px, x, y);
            EXPECT_GT(c[0] + c[1] + c[2], 3 * 20);
            EXPECT_GT(c[2], c[0]);
            EXPECT_LT(c[2], sky[2] - 40);
            const auto next = At(px, x + 1, y);
            for (int i = 0; i < 3; ++i) EXPECT_LE(std::abs(c[i] - next[i]), 12);
        }
    }
    // Darker next to the play area: its shadow.
    EXPECT_LT(At(px, 54, 45)[2], At(px, 20, 45)[2]);
}

TEST(PlayAreaRender, BackdropColoursAreMutedButNeverBlack) {
    RenderSettings night;
    night.sky.top = {0.0f, 0.0f, 0.02f};
    night.sky.bottom = {0.0f, 0.0f, 0.0f};
    night.ambient = {0.0f, 0.0f, 0.0f};
    RenderSettings day;
    day.sky.top = {0.2f, 0.5f, 1.0f};
    day.fog.enabled = true;
    day.fog.colour = {0.8f, 0.9f, 1.0f};
    for (const RenderSettings& s : {night, day}) {
        const BackdropColours c = BackdropColoursFor(s);
        for (const glm::vec3 v : {c.top, c.bottom}) {
            EXPECT_GE((v.r + v.g + v.b) / 3.0f, 0.1f - 1e-4f);
            EXPECT_LE(glm::max(v.r, glm::max(v.g, v.b)), 1.0f);
        }
    }
    const BackdropColours c = BackdropColoursFor(day);
    // Still the day's blue, but less vivid and darker than its sky.
    EXPECT_GT(c.top.b, c.top.r);
    EXPECT_LT(c.top.b - c.top.r, day.sky.top.b - day.sky.top.r);
    EXPECT_LT(c.top.b, day.sky.top.b);
}

}  // namespace
}  // namespace engine
