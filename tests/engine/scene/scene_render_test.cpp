/*
 * Checks how scene objects become something to draw. One test covers the camera's mapping between
 * scene and screen, two read the Frame that RenderSystem builds from the live cameras and
 * renderers, and the last draws through a real GL context and counts pixels. MakeCamera and
 * MakeBox fill an Engine's scene. RenderSystem is reached through Get() and is never handed the
 * Engine, so the Engine has to exist before a frame is built or settings are changed.
 */
#include "engine/scene/render_system.h"

#include "engine/render/mesh_builders.h"
#include "engine/scene/figure_renderer.h"
#include "engine/scene/mesh_renderer.h"
#include "engine/scene/scene_camera.h"

#include <gtest/gtest.h>
#include "tests/support/gl_test_context.h"

#include <memory>

namespace engine {
namespace {

// A layer number, not a mask: the cameras shift it into place, so layer 8 becomes bit 256.
constexpr int kHandsLayer = 8;

SceneCamera* MakeCamera(Engine& e) {
    SceneObject* o = e.CreateObject("Main Camera");
    o->SetTag("MainCamera");
    auto* cam = o->AddComponent<SceneCamera>();
    // Every layer but the hands layer, so a box on layer 8 can't turn up in the world list as well
    // as in the overlay.
    cam->cullingMask = ~(1u << kHandsLayer);
    return cam;
}

// Each box gets its own material but shares one mesh, so two static boxes can merge into one batch
// and still count as two parts.
MeshRenderer* MakeBox(Engine& e, const glm::vec3& pos, const glm::vec4& colour, bool isStatic,
                      int layer = 0) {
    SceneObject* o = e.CreateObject("box");
    o->SetLayer(layer);
    o->GetTransform().SetPosition(pos);
    auto* r = o->AddComponent<MeshRenderer>();
    // Built on the first call and kept for the whole run, so it outlives each test's Engine.
    static auto mesh = std::make_shared<Mesh>(BuildBox());
    r->mesh = mesh;
    auto m = std::make_shared<Material>();
    m->colour = colour;
    r->SetMaterial(m);
    r->isStatic = isStatic;
    return r;
}

TEST(SceneCameraTest, SceneRightIsScreenRightAndRaysGoForward) {
    Engine e;
    SceneCamera* cam = MakeCamera(e);
    const glm::vec3 right = cam->WorldToScreenPoint({1, 0, 5});
    // Screen y grows downwards, so a point above the view's centre has a y below half the height.
    const glm::vec3 up = cam->WorldToScreenPoint({0, 1, 5});
    EXPECT_GT(right.x, e.ScreenWidth() / 2.0f);
    EXPECT_LT(up.y, e.ScreenHeight() / 2.0f);
    // The z of a screen point is its depth in scene units. The camera sits at the origin facing
    // +Z, so a point at z = 5 gives 5.
    EXPECT_NEAR(right.z, 5.0f, 1e-4);
    const Ray ray = cam->ScreenPointToRay({e.ScreenWidth() / 2.0f, e.ScreenHeight() / 2.0f});
    EXPECT_NEAR(ray.direction.z, 1.0f, 1e-4);
    // Round trip through a turned camera.
    cam->GetTransform().SetEulerAngles({10, 40, 0});
    const glm::vec3 p(3, -1, 7);
    const glm::vec3 s = cam->WorldToScreenPoint(p);
    // The depth kept in s.z is what makes the way back unique; x and y alone name a whole ray.
    const glm::vec3 back = cam->ScreenToWorldPoint(s);
    EXPECT_NEAR(glm::distance(back, p), 0.0f, 1e-3);
}

TEST(RenderSystemTest, FrameHoldsWorldBatchAndHandsOverlay) {
    Engine e;
    MakeCamera(e);
    SceneObject* handsCamObj = e.CreateObject("Hands Camera");
    auto* hands = handsCamObj->AddComponent<SceneCamera>();
    // The second camera's picture is expected in overlays, apart from the world drawn by the main
    // camera.
    hands->depth = 1;
    hands->cullingMask = 1u << kHandsLayer;
    MakeBox(e, {0, 0, 5}, {1, 0, 0, 1}, true);
    MakeBox(e, {2, 0, 5}, {0, 1, 0, 1}, true);
    MakeBox(e, {-2, 0, 5}, {0, 0, 1, 1}, false);
    MeshRenderer* bow = MakeBox(e, {0, -0.5f, 1}, {1, 1, 0, 1}, false, kHandsLayer);
    const Frame& f = RenderSystem::Get().BuildFrame();
    EXPECT_EQ(f.world.batches.size(), 1u);
    EXPECT_EQ(f.world.batches[0]->Parts().size(), 2u);  // two static materials
    EXPECT_EQ(f.world.items.size(), 1u);                // the moving box
    ASSERT_EQ(f.overlays.size(), 1u);
    ASSERT_EQ(f.overlays[0].items.size(), 1u);
    EXPECT_EQ(f.overlays[0].items[0].material, bow->materials[0].Get());
    // Hidden and inactive renderers are left out; a destroyed one is gone.
    bow->visible = false;
    EXPECT_TRUE(RenderSystem::Get().BuildFrame().overlays[0].items.empty());
    bow->visible = true;
    e.Destroy(&bow->GetSceneObject());
    // A step runs between Destroy and the next build, so nothing is claimed here about a frame
    // built straight after Destroy.
    e.Step(0.01f);
    EXPECT_TRUE(RenderSystem::Get().BuildFrame().overlays[0].items.empty());
}

TEST(RenderSystemTest, AFigureTakesItsPartsAsTheyAreEachFrame) {
    Engine e;
    MakeCamera(e);
    SceneObject* figureObject = e.CreateObject("Figure");
    figureObject->GetTransform().SetPosition({0, 0, 5});
    auto* figure = figureObject->AddComponent<FigureRenderer>();
    // Hangs a moving box under the given parent. The local position is set after SetParent, so it
    // counts from the parent and not from the scene's origin.
    auto part = [&](const char* name, Transform* parent, glm::vec3 at, glm::vec4 colour) {
        MeshRenderer* r = MakeBox(e, {}, colour, false);
        r->GetSceneObject().GetTransform().SetParent(parent, false);
        r->GetSceneObject().GetTransform().SetLocalPosition(at);
        r->GetSceneObject().SetName(name);
        return r;
    };
    MeshRenderer* body = part("Body", &figureObject->GetTransform(), {0, 1, 0}, {1, 0, 0, 1});
    MeshRenderer* head = part("Head", &body->GetTransform(), {0, 1, 0}, {0, 1, 0, 1});
    MeshRenderer* glass = part("Glass", &head->GetTransform(), {0, 0, 0.5f}, {1, 1, 1, 0.5f});
    // Transparency keeps the visor out of the combined mesh, which is why two parts are expected
    // below and not three.
    glass->EditMaterial().transparent = true;
    MakeBox(e, {3, 0, 5}, {0, 0, 1, 1}, false);  // not part of any figure

    const Frame& f = RenderSystem::Get().BuildFrame();
    ASSERT_EQ(f.world.parted.size(), 1u);
    const PartedItem& item = f.world.parted[0];
    ASSERT_EQ(item.partWorld.size(), 2u);
    EXPECT_EQ(item.partMaterials[0], body->materials[0].Get());
    EXPECT_EQ(item.partMaterials[1], head->materials[0].Get());
    // Column 3 of the matrix is the translation: figure 0 + body 1 + head 1 = 2.
    EXPECT_NEAR(item.partWorld[1][3].y, 2.0f, 1e-5f);  // the head where its parent put it
    // Each vertex carries the index of its part, which picks the matrix and material. The last
    // vertex belongs to the head, part 1.
    EXPECT_EQ(item.mesh->PartIndices().size(), item.mesh->Vertices().size());
    EXPECT_EQ(item.mesh->PartIndices().back(), 1);
    // The transparent visor and the stranger are drawn on their own.
    EXPECT_EQ(f.world.items.size(), 2u);

    // Next frame: a tint, a hidden body, a hat hung on the head later and a moved head.
    const Mesh* built = figure->CombinedMesh();
    head->EditMaterial().colour = {0, 0, 1, 1};
    body->visible = false;
    MeshRenderer* hat = part("Hat", &head->GetTransform(), {0, 0.6f, 0}, {1, 1, 0, 1});
    head->GetTransform().SetLocalPosition({0, 2, 0});
    const Frame& g = RenderSystem::Get().BuildFrame();
    ASSERT_EQ(g.world.parted.size(), 1u);
    ASSERT_EQ(g.world.parted[0].partWorld.size(), 2u);
    // Slots are handed out among the drawn parts, so with the body hidden the head moves up to 0
    // and the hat takes 1.
    EXPECT_EQ(g.world.parted[0].partMaterials[0], head->materials[0].Get());
    EXPECT_EQ(g.world.parted[0].partMaterials[0]->colour, glm::vec4(0, 0, 1, 1));
    EXPECT_EQ(g.world.parted[0].partMaterials[1], hat->materials[0].Get());
    // The hidden body still carries the head: body 1 + the head's new local 2 = 3.
    EXPECT_NEAR(g.world.parted[0].partWorld[0][3].y, 3.0f, 1e-5f);
    EXPECT_EQ(figure->CombinedMesh(), built) << "the same mesh object, rebuilt in place";
    EXPECT_EQ(figure->DrawnPartCount(), 2);

    // Switched off, every part is drawn alone again.
    figure->enabled = false;
    const Frame& h = RenderSystem::Get().BuildFrame();
    EXPECT_TRUE(h.world.parted.empty());
    EXPECT_EQ(h.world.items.size(), 4u);  // head, hat, visor, stranger
}

// A red box right of the view centre shows up on the right half of the picture.
TEST(RenderSystemTest, DrawsSceneRightOnTheRight) {
    testsupport::GlTestContext gl(90, 160);
    if (!gl.Ok()) GTEST_SKIP() << "no GL context: " << gl.Reason();
    {
        // The driver allocates for itself on the first draws; this test checks pixels only.
        [[maybe_unused]] testsupport::IgnoreDriverAllocations ignore;
        // These live in the inner block so that they are destroyed before gl, while the context
        // still exists.
        auto renderer = Renderer::Create();
        ASSERT_NE(renderer, nullptr);
        auto target = RenderTarget::Create(90, 160);
        target->Bind();
        Engine e;
        e.SetScreenSize(90, 160);
        MakeCamera(e);
        MakeBox(e, {1.5f, 0, 6}, {1, 0, 0, 1}, true);
        // A black sky can't pass the red test below, so the counted pixels come from the box.
        RenderSystem::Get().Settings().sky.mode = Sky::Mode::Solid;
        RenderSystem::Get().Settings().sky.top = {0, 0, 0};
        // Must come before Step, which draws the frame that ReadPixels then fetches from the bound
        // target.
        RenderSystem::Get().SetRenderer(renderer.get(), 90, 160);
        e.Step(0.01f);
        const auto px = ReadPixels(90, 160);
        int redLeft = 0, redRight = 0;
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 90; ++x) {
                // Four bytes per pixel, row after row: pixel (45, 2) starts at (2 * 90 + 45) * 4 =
                // 900.
                const uint8_t* p = &px[(y * 90 + x) * 4];
                if (p[0] > 80 && p[1] < 40 && p[2] < 40) ++(x < 45 ? redLeft : redRight);
            }
        EXPECT_GT(redRight, 50);
        EXPECT_EQ(redLeft, 0);
        // RenderSystem was given a raw pointer, so it is cleared before the renderer goes at the
        // end of the block.
        RenderSystem::Get().SetRenderer(nullptr, 0, 0);
        RenderTarget::BindDefault();
    }
}

}  // namespace
}  // namespace engine
