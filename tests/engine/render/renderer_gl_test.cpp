// Renders small scenes on a real GL 3.3 core context (Mesa llvmpipe through EGL under
// SDL_VIDEODRIVER=offscreen) and checks the pixels. Skipped only when no context can be made.

#include "engine/render/renderer.h"

#include "engine/render/material.h"
#include "engine/render/mesh_builders.h"
#include "engine/render/static_batch.h"
#include "engine/render/texture.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>

#include "tests/support/gl_test_context.h"
#include "tests/support/gl_warm_up.h"

namespace engine {
namespace {

using testsupport::IgnoreDriverAllocations;

// Draws small scenes into an off-screen target, reads the pixels back and compares them with
// colours worked out by hand from the light, fog and blend settings. The suite shares one GL
// context, while each test starts with a new renderer, target and frame. A test fills in the
// frame, calls Draw, then samples the picture by pixel or by projecting a world point through the
// camera. The renderer's counters for the last frame show what was drawn, culled or uploaded.
// Scene items refer to the test's own meshes and materials, which therefore have to outlive the
// draws.
constexpr int kWidth = 180, kHeight = 320;  // 9:16, small enough for a quick software render

class RendererGl : public testing::Test {
protected:
    static void SetUpTestSuite() {
        [[maybe_unused]] IgnoreDriverAllocations ignore;
        s_gl = new testsupport::GlTestContext(kWidth, kHeight);
        if (!s_gl->Ok()) {
            // Kept in a static so that the skip message of each test can say why the context
            // failed.
            s_reason = s_gl->Reason();
            return;
        }
        testsupport::WarmUpDriver();
    }
    static void TearDownTestSuite() {
        [[maybe_unused]] IgnoreDriverAllocations ignore;
        delete s_gl;
        s_gl = nullptr;
    }

    void SetUp() override {
        if (!s_gl || !s_gl->Ok()) GTEST_SKIP() << "no OpenGL 3.3 core context: " << s_reason;
        renderer = Renderer::Create();
        ASSERT_NE(renderer, nullptr);
        target = RenderTarget::Create(kWidth, kHeight);
        ASSERT_NE(target, nullptr);
        target->Bind();
        // Fog would tint each expected colour, so it starts off and the tests that need it turn it
        // on.
        frame.settings.fog.enabled = false;
        frame.world.camera.position = {0, 0, 0};
    }
    void TearDown() override {
        renderer.reset();
        // After a skip both pointers are null and there may be no context, so GL is left alone.
        // Otherwise the target is unbound before it is destroyed.
        if (target) RenderTarget::BindDefault();
        target.reset();
    }

    // Renders `frame` and returns the picture, rows from the top.
    std::vector<uint8_t> Draw(int w = kWidth, int h = kHeight) {
        // Reads from whatever target is bound, so w and h have to match the part of it that was
        // just drawn.
        renderer->Render(frame, w, h);
        return ReadPixels(w, h);
    }
    // Four bytes per pixel, rows from the top: pixel (10, 2) at width 180 starts at byte (2 * 180
    // + 10) * 4 = 1480. Alpha is dropped.
    static glm::vec3 At(const std::vector<uint8_t>& px, int x, int y, int w = kWidth) {
        const uint8_t* p = &px[(size_t(y) * w + x) * 4];
        return glm::vec3(p[0], p[1], p[2]) / 255.0f;
    }
    static glm::vec3 AtWorld(const std::vector<uint8_t>& px, const Camera& cam,
                             const glm::vec3& world) {
        // The projection needs the picture's size, which is set on a copy so that the caller's
        // camera stays as it was. The point should be visible in the picture, since the sample is
        // whatever surface was drawn at that pixel.
        Camera c = cam;
        c.viewportWidth = kWidth;
        c.viewportHeight = kHeight;
        const glm::vec3 s = c.WorldToScreen(world);
        return At(px, int(s.x), int(s.y));
    }

    static testsupport::GlTestContext* s_gl;
    static std::string s_reason;

    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<RenderTarget> target;
    Frame frame;
};

testsupport::GlTestContext* RendererGl::s_gl = nullptr;
std::string RendererGl::s_reason;

// Three steps of an 8-bit channel, about 0.012: room for rounding in the shader and in the target,
// yet far less than the differences the tests look for.
constexpr float kTol = 3.0f / 255.0f;

// A macro and not a function, so that a failure is reported at the line of the test. Both
// arguments are evaluated once, and the do-while makes it a single statement.
#define EXPECT_COLOUR(actual, expected)                 \
    do {                                                \
        const glm::vec3 a_ = (actual), e_ = (expected); \
        EXPECT_NEAR(a_.r, e_.r, kTol) << "red";         \
        EXPECT_NEAR(a_.g, e_.g, kTol) << "green";       \
        EXPECT_NEAR(a_.b, e_.b, kTol) << "blue";        \
    } while (0)

// The scale applies to the mesh first and the move after it, so p is in world units whatever the
// scale is.
glm::mat4 Place(const glm::vec3& p, const glm::vec3& scale = glm::vec3(1.0f)) {
    return glm::scale(glm::translate(glm::mat4(1.0f), p), scale);
}

// Pixel centres lie half a row inside the edge, so row 0 is only 0.5 / 320 of the way down. That
// shifts red by about 0.001, well within the tolerance. Red climbs from 0.1 to 0.9, which is why
// the monotone check can use that channel alone.
TEST_F(RendererGl, SkyGradientRunsTopToBottom) {
    frame.settings.sky = {Sky::Mode::Gradient, {0.1f, 0.3f, 0.9f}, {0.9f, 0.7f, 0.3f}};
    const auto px = Draw();
    EXPECT_COLOUR(At(px, 10, 0), frame.settings.sky.top);
    EXPECT_COLOUR(At(px, 170, kHeight - 1), frame.settings.sky.bottom);
    EXPECT_COLOUR(At(px, 90, kHeight / 2),
                  (frame.settings.sky.top + frame.settings.sky.bottom) * 0.5f);
    // Monotone down the screen, the same across it.
    for (int y = 1; y < kHeight; ++y) ASSERT_GE(At(px, 50, y).r + 1e-6f, At(px, 50, y - 1).r);
    EXPECT_EQ(At(px, 0, 100), At(px, kWidth - 1, 100));
    EXPECT_EQ(renderer->Stats().drawCalls, 1);

    frame.settings.sky.mode = Sky::Mode::Solid;
    const auto solid = Draw();
    EXPECT_COLOUR(At(solid, 10, 0), frame.settings.sky.top);
    EXPECT_COLOUR(At(solid, 170, kHeight - 1), frame.settings.sky.top);
    EXPECT_EQ(renderer->Stats().drawCalls, 0);  // a solid sky is the clear colour
}

TEST_F(RendererGl, DefaultFramebufferWorksToo) {
    // SetUp bound the off-screen target. The context was made at kWidth by kHeight, so the default
    // framebuffer takes the same Draw and read-back.
    RenderTarget::BindDefault();
    frame.settings.sky = {Sky::Mode::Solid, {0.2f, 0.6f, 0.4f}, {}};
    const auto px = Draw();
    EXPECT_COLOUR(At(px, 90, 160), glm::vec3(0.2f, 0.6f, 0.4f));
}

TEST_F(RendererGl, BoxFacesTakeTheSoftLight) {
    frame.settings.sky = {Sky::Mode::Solid, {0, 0, 0}, {}};
    frame.settings.ambient = {0.3f, 0.3f, 0.3f};
    frame.settings.light = {{0, -1, 0}, {1, 1, 1}, 0.6f, 0.5f};
    Material m;
    m.colour = {0.8f, 0.3f, 0.2f, 1.0f};
    const Mesh box = BuildBox({2, 2, 2});
    frame.world.camera.position = {0, 6, 6};
    frame.world.camera.LookAt({0, 0, 0});
    frame.world.Add(box, m, glm::mat4(1.0f));
    const auto px = Draw();
    const glm::vec3 c(m.colour);
    // The top faces the light: ambient + full light.
    EXPECT_COLOUR(AtWorld(px, frame.world.camera, {0, 1, 0.1f}), c * (0.3f + 0.6f));
    // The front is edge-on to the light: ambient + the wrapped part only.
    EXPECT_COLOUR(AtWorld(px, frame.world.camera, {0, 0, 1}), c * (0.3f + 0.6f * 0.5f / 1.5f));
    // Flat shading: one colour across the whole face.
    EXPECT_EQ(AtWorld(px, frame.world.camera, {-0.7f, 1, -0.7f}),
              AtWorld(px, frame.world.camera, {0.7f, 1, 0.7f}));
    EXPECT_EQ(renderer->Stats().drawCalls, 1);
    // Six faces of two triangles each: faces turned away from the camera still count, as the
    // figure is what was submitted.
    EXPECT_EQ(renderer->Stats().triangles, 12);
}

TEST_F(RendererGl, RimAndEmissionBrightenACharacter) {
    frame.settings.sky = {Sky::Mode::Solid, {0, 0, 0}, {}};
    // With the light at zero only ambient is left, so the plain box shows 0.4 * 0.5 = 0.2.
    // Emission is added on top without being scaled by ambient, which takes the glowing box's red
    // to 0.2 + 0.2 = 0.4.
    frame.settings.light.intensity = 0.0f;
    frame.settings.ambient = {0.5f, 0.5f, 0.5f};
    Material plain, glowing;
    plain.colour = glowing.colour = {0.4f, 0.4f, 0.4f, 1.0f};
    glowing.emission = {0.2f, 0.0f, 0.0f};
    const Mesh box = BuildBox();
    frame.world.camera.position = {0, 0, 5};
    frame.world.Add(box, plain, Place({-1, 0, 0}));
    frame.world.Add(box, glowing, Place({1, 0, 0}));
    const auto px = Draw();
    EXPECT_COLOUR(AtWorld(px, frame.world.camera, {-1, 0, 0.5f}), glm::vec3(0.2f));
    EXPECT_COLOUR(AtWorld(px, frame.world.camera, {1, 0, 0.5f}), glm::vec3(0.4f, 0.2f, 0.2f));

    // Rim light grows toward the silhouette: a sphere's edge is brighter than its centre.
    frame.world.items.clear();
    Material rim = plain;
    rim.rim = 1.0f;
    const Mesh ball = BuildSphere(1.0f, 24, 16, Shading::Smooth);
    frame.world.Add(ball, rim, glm::mat4(1.0f));
    const auto lit = Draw();
    const glm::vec3 centre = AtWorld(lit, frame.world.camera, {0, 0, 1});
    // Lies just inside the outline as seen from z = 5: 0.93 / 4.8 is about 0.194, and the outline
    // is at about 0.204. A point further out could sample the black sky.
    const glm::vec3 edge = AtWorld(lit, frame.world.camera, {0.93f, 0, 0.2f});
    EXPECT_COLOUR(centre, glm::vec3(0.2f));
    EXPECT_GT(edge.r, centre.r + 0.1f);
}

// The share kept is (50 - distance) / (50 - 10), held between 0 and 1. At 20 m that is 30 / 40 =
// 0.75 and at 45 m it is 0.125. The 5 m and 70 m cases lie beyond either end of the range.
struct FogCase {
    float distance;  // metres to the box face
    bool passFog;
    float clear;  // expected share of the surface colour
};

// Also supplies the test names, such as 20m and 70m_fog_off. The suffix keeps the two 70 m cases
// apart, as names must be unique. Distances should stay whole numbers, because a decimal point is
// not allowed in a test name.
void PrintTo(const FogCase& c, std::ostream* os) {
    *os << c.distance << "m" << (c.passFog ? "" : "_fog_off");
}

// A suite of its own to GoogleTest, so the inherited set-up makes a new context for it and the
// tear-down deletes that. The shared static pointer works because suites run one after the other.
class RendererFog : public RendererGl, public testing::WithParamInterface<FogCase> {};

TEST_P(RendererFog, BlendsLinearlyWithDistance) {
    const FogCase c = GetParam();
    frame.settings.sky = {Sky::Mode::Solid, {0, 0, 0}, {}};
    frame.settings.fog = {true, {0.6f, 0.7f, 0.8f}, 10.0f, 50.0f};
    // Fog is on in the settings in each case; this flag of the pass alone decides whether its
    // items take it.
    frame.world.fog = c.passFog;
    Material m;
    m.unlit = true;
    m.colour = {1.0f, 0.0f, 0.2f, 1.0f};
    const Mesh box = BuildBox({20, 20, 1});
    // The box is 1 deep, so its centre goes half a metre past the distance and the near face lands
    // exactly on it.
    frame.world.Add(box, m, Place({0, 0, -(c.distance + 0.5f)}));
    const auto px = Draw();
    // At 45 m the red is 0.6 * 0.875 + 1.0 * 0.125 = 0.65. The material is unlit, so fog is the
    // one thing that changes its colour.
    const glm::vec3 expected = glm::mix(frame.settings.fog.colour, glm::vec3(m.colour), c.clear);
    EXPECT_COLOUR(At(px, kWidth / 2, kHeight / 2), expected);
}

INSTANTIATE_TEST_SUITE_P(Distances, RendererFog,
                         testing::Values(FogCase{5, true, 1.0f}, FogCase{20, true, 0.75f},
                                         FogCase{30, true, 0.5f}, FogCase{45, true, 0.125f},
                                         FogCase{70, true, 0.0f}, FogCase{70, false, 1.0f}),
                         [](const auto& info) {
                             std::ostringstream name;
                             PrintTo(info.param, &name);
                             return name.str();
                         });

TEST_F(RendererGl, TransparentDrawsAfterOpaqueBackToFront) {
    frame.settings.sky = {Sky::Mode::Solid, {0, 0, 0}, {}};
    Material red, green, blue;
    // Unlit, so the blend can be worked out from the material colours alone.
    red.unlit = green.unlit = blue.unlit = true;
    red.colour = {1, 0, 0, 1};
    green.colour = {0, 1, 0, 0.5f};
    blue.colour = {0, 0, 1, 0.5f};
    green.transparent = blue.transparent = true;
    const Mesh wall = BuildBox({10, 10, 0.1f});
    // Listed nearest first, the opaque wall last: the renderer must reorder.
    frame.world.Add(wall, green, Place({0, 0, -2}));
    frame.world.Add(wall, blue, Place({0, 0, -3}));
    frame.world.Add(wall, red, Place({0, 0, -5}));
    // Red (1, 0, 0) under half blue gives (0.5, 0, 0.5), and half green over that gives (0.25,
    // 0.5, 0.25). Blending green before blue would end at (0.25, 0.25, 0.5), so the expected
    // colour also proves the order.
    const auto px = Draw();
    // ((red over nothing) then blue at half, then green at half).
    EXPECT_COLOUR(At(px, kWidth / 2, kHeight / 2), glm::vec3(0.25f, 0.5f, 0.25f));
}

TEST_F(RendererGl, HandsPassDrawsOverTheWorldWithItsOwnFieldOfView) {
    frame.settings.sky = {Sky::Mode::Solid, {0, 0, 0}, {}};
    Material wallMat, handMat;
    wallMat.unlit = handMat.unlit = true;
    wallMat.colour = {0, 0, 1, 1};
    handMat.colour = {1, 1, 0, 1};
    const Mesh wall = BuildBox({10, 10, 0.1f});
    const Mesh hand = BuildBox({0.2f, 0.2f, 0.2f});
    // The wall's near face is at 0.95 m and the hand's at 1.9 m, so the hand can show only if the
    // overlay pass starts with a cleared depth buffer.
    frame.world.Add(wall, wallMat, Place({0, 0, -1}));
    RenderPass hands;
    hands.camera.verticalFov = 30.0f;
    hands.camera.nearPlane = 0.01f;
    hands.fog = false;
    hands.Add(hand, handMat, Place({0.15f, 0, -2}));  // behind the wall in world terms
    frame.overlays.push_back(hands);
    const auto px = Draw();
    // Copies given the picture's size, as WorldToScreen depends on it. The sampled point is on the
    // hand's near face, close to its right edge, where a change of field of view moves it
    // furthest.
    Camera narrow = hands.camera, wide = frame.world.camera;
    narrow.viewportWidth = wide.viewportWidth = kWidth;
    narrow.viewportHeight = wide.viewportHeight = kHeight;
    // Where the hand is in the narrow view, and where it would be in the world's view.
    const glm::vec3 inNarrow = narrow.WorldToScreen({0.23f, 0, -1.9f});
    const glm::vec3 inWide = wide.WorldToScreen({0.23f, 0, -1.9f});
    ASSERT_GT(inNarrow.x - inWide.x, 3.0f);  // the two fields of view disagree visibly
    EXPECT_COLOUR(At(px, int(inNarrow.x), int(inNarrow.y)), glm::vec3(1, 1, 0));
    EXPECT_COLOUR(At(px, int(inNarrow.x) + 20, int(inNarrow.y)), glm::vec3(0, 0, 1));
    EXPECT_EQ(renderer->Stats().drawCalls, 2);

    // Without the depth clear the wall hides the hand.
    frame.overlays[0].clearDepth = false;
    const auto hidden = Draw();
    EXPECT_COLOUR(At(hidden, int(inNarrow.x), int(inNarrow.y)), glm::vec3(0, 0, 1));
}

// A level's worth of scenery: a floor and a field of crates and pillars.
struct Scenery {
    Material floorMat, crateMat, pillarMat;
    Mesh floor = BuildPlane({60, 60}, 4);
    Mesh crate = BuildBox({1.2f, 1.2f, 1.2f});
    Mesh pillar = BuildCylinder(0.4f, 3.0f, 6);
    // The items point at this object's own meshes and materials. A copied or moved Scenery would
    // still point at the old one, so it has to stay in place for as long as its items or a batch
    // made from them are in use.
    std::vector<DrawItem> items;
    Scenery() {
        floorMat.colour = {0.55f, 0.6f, 0.5f, 1};
        crateMat.colour = {0.8f, 0.55f, 0.3f, 1};
        pillarMat.colour = {0.7f, 0.7f, 0.75f, 1};
        items.push_back({&floor, &floorMat, glm::mat4(1.0f), -1});
        // Eight rows of six make 48 props, alternating like a chessboard: 24 crates and 24
        // pillars. Each stands on the floor because its centre is at half its height, 0.6 for a
        // crate and 1.5 for a pillar.
        for (int z = 0; z < 8; ++z)
            for (int x = 0; x < 6; ++x) {
                const bool isCrate = (x + z) % 2 == 0;
                const glm::vec3 p(x * 3.0f - 7.5f, isCrate ? 0.6f : 1.5f, -z * 3.0f - 2.0f);
                items.push_back(
                    {isCrate ? &crate : &pillar, isCrate ? &crateMat : &pillarMat, Place(p), -1});
            }
    }
};

TEST_F(RendererGl, StaticBatchingCutsDrawCallsNotPixels) {
    frame.settings.fog = {true, {0.8f, 0.85f, 0.9f}, 10.0f, 40.0f};
    frame.world.camera.position = {0, 3, 4};
    frame.world.camera.LookAt({0, 0, -8});
    Scenery s;
    frame.world.items = s.items;
    const auto unbatched = Draw();
    const FrameStats one = renderer->Stats();
    // Separate props are culled one by one, so the expected count is taken from the culled figure
    // and does not depend on the exact view.
    EXPECT_EQ(one.drawCalls, 1 + 1 + 48 - one.culled);  // sky + floor + props in view
    // Guards the comparison: if most props were out of view, batching would have little to save.
    EXPECT_GT(one.drawCalls, 30);

    // The frame keeps only a pointer to the batch, so the batch must live until the last Draw that
    // uses it.
    const StaticBatch batch(s.items);
    frame.world.items.clear();
    frame.world.batches = {&batch};
    const auto batched = Draw();
    const FrameStats merged = renderer->Stats();
    EXPECT_EQ(merged.drawCalls, 1 + 3);  // sky + one per material
    // A merged batch is drawn whole, including props that were culled when they were separate, so
    // the triangle count may rise while the draw count falls.
    EXPECT_GE(merged.triangles, one.triangles);

    // The same picture, up to rounding where merged vertices were moved on the CPU.
    int differing = 0;
    // Counts bytes, not pixels. The picture has 180 * 320 * 4 = 230400 of them, so fewer than 576
    // may be off by more than 2 steps.
    for (size_t i = 0; i < unbatched.size(); ++i)
        if (std::abs(int(unbatched[i]) - int(batched[i])) > 2) ++differing;
    EXPECT_LT(differing, int(unbatched.size() / 400)) << "of " << unbatched.size();
}

TEST_F(RendererGl, AFigureOfPartsIsOneDrawWithThePicturePartByPart) {
    frame.settings.fog = {true, {0.8f, 0.85f, 0.9f}, 3.0f, 20.0f};
    frame.settings.sky = {Sky::Mode::Solid, {0, 0, 0}, {}};
    frame.world.camera.position = {0, 1.5f, 5};
    frame.world.camera.LookAt({0, 1, 0});
    // A body, a head turned and lifted, an arm tinted and glowing, and a textured face.
    const Mesh body = BuildBox({0.8f, 1.2f, 0.4f});
    const Mesh head = BuildBox({0.4f, 0.4f, 0.4f});
    const Mesh arm = BuildBox({0.2f, 0.9f, 0.2f});
    const Mesh face = BuildBox({0.3f, 0.3f, 0.02f});
    Material shirt, skin, sleeve, faceMaterial;
    shirt.colour = {0.9f, 0.3f, 0.1f, 1};
    shirt.rim = 0.5f;
    skin.colour = {0.9f, 0.7f, 0.55f, 1};
    sleeve.colour = {0.2f, 0.3f, 0.8f, 1};
    sleeve.emission = {0.1f, 0.0f, 0.2f};
    const uint8_t pixels[16] = {255, 255, 255, 255, 20,  20,  20,  255,
                                20,  20,  20,  255, 255, 255, 255, 255};
    faceMaterial.texture = Texture::FromPixels(2, 2, pixels);
    // Nearest keeps the 2 by 2 checker's edges hard, so a slip in the texture coordinates would
    // show up in the comparison.
    faceMaterial.texture->filter = Texture::Filter::Nearest;
    const glm::mat4 bodyAt = Place({0, 0.6f, 0});
    const glm::mat4 headAt = glm::rotate(Place({0.05f, 1.45f, 0}), 0.4f, glm::vec3(0, 1, 0));
    const glm::mat4 armAt = glm::rotate(Place({0.6f, 0.7f, 0.1f}), 0.5f, glm::vec3(0, 0, 1));
    // Built on the head's matrix, so the face turns with it. The head reaches 0.2 forward and the
    // plate is 0.02 thick, so a centre at 0.21 puts the plate's back on the head and its front
    // clear of it.
    const glm::mat4 faceAt = headAt * Place({0, 0, 0.21f});
    frame.world.Add(body, shirt, bodyAt);
    frame.world.Add(head, skin, headAt);
    frame.world.Add(arm, sleeve, armAt);
    frame.world.Add(face, faceMaterial, faceAt);
    const auto apart = Draw();
    EXPECT_EQ(renderer->Stats().drawCalls, 4);  // a solid sky is the clear colour

    // The same parts in one mesh, each vertex naming its part.
    Mesh figure;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<uint8_t> parts;
    uint8_t part = 0;
    // The order of this list sets the part numbers: body 0, head 1, arm 2, face 3. The matrix and
    // material arrays below are looked up by these numbers and must keep the same order.
    for (const Mesh* m : {&body, &head, &arm, &face}) {
        // Taken before the vertices are added, so it is the place of this mesh's first vertex. If
        // the body has n vertices, the head's index 0 becomes n.
        const auto base = static_cast<uint32_t>(vertices.size());
        vertices.insert(vertices.end(), m->Vertices().begin(), m->Vertices().end());
        parts.insert(parts.end(), m->Vertices().size(), part++);
        for (uint32_t i : m->Indices()) indices.push_back(base + i);
    }
    figure.Set(vertices, indices);
    // One entry per vertex, in the same order as the vertices set just before.
    figure.EditPartIndices() = parts;
    // These arrays and the mesh are used through the item, so they have to stay alive until the
    // last Draw of the test.
    const glm::mat4 world[] = {bodyAt, headAt, armAt, faceAt};
    const Material* materials[] = {&shirt, &skin, &sleeve, &faceMaterial};
    PartedItem item;
    item.mesh = &figure;
    item.partWorld = world;
    item.partMaterials = materials;
    item.texture = faceMaterial.texture.get();
    // The box is the union of the four parts' boxes in world space. A part left out could vanish
    // while still in view, since the figure is culled as a whole.
    for (int i = 0; i < 4; ++i)
        item.worldBounds.Encapsulate((i == 0   ? body
                                      : i == 1 ? head
                                      : i == 2 ? arm
                                               : face)
                                         .GetBounds()
                                         .Transformed(world[i]));
    frame.world.items.clear();
    frame.world.parted = {item};
    const auto together = Draw();
    EXPECT_EQ(renderer->Stats().drawCalls, 1);
    EXPECT_EQ(renderer->Stats().triangles, static_cast<int64_t>(indices.size() / 3));
    int differing = 0, figurePixels = 0;
    for (size_t i = 0; i < apart.size(); i += 4) {
        // Collected per pixel, so a pixel that is off in all three channels counts once.
        bool differs = false;
        for (size_t c = 0; c < 3; ++c)
            differs |= std::abs(int(apart[i + c]) - int(together[i + c])) > 2;
        differing += differs;
        // The sky is black, so a channel sum above 24 marks a pixel of the figure. Without this
        // count, two empty pictures would pass as equal.
        figurePixels += int(apart[i]) + int(apart[i + 1]) + int(apart[i + 2]) > 24;
    }
    EXPECT_GT(figurePixels, 1000) << "the figure covers part of the picture";
    EXPECT_LT(differing, 10) << "of " << apart.size() / 4;

    // Out of view it is culled like any draw.
    frame.world.camera.LookAt({0, 1, 20});
    Draw();
    EXPECT_EQ(renderer->Stats().drawCalls, 0);
    EXPECT_EQ(renderer->Stats().culled, 1);
}

TEST_F(RendererGl, CullsWhatIsOutOfView) {
    Material m;
    const Mesh box = BuildBox();
    frame.world.Add(box, m, Place({0, 0, 5}));     // behind
    frame.world.Add(box, m, Place({0, 0, -600}));  // past the far plane
    frame.world.Add(box, m, Place({0, 0, -5}));
    Draw();
    EXPECT_EQ(renderer->Stats().culled, 2);
    EXPECT_EQ(renderer->Stats().drawCalls, 2);  // sky + the box ahead
}

TEST_F(RendererGl, RunTimeMeshIsUploadedOnceAndAgainAfterAnEdit) {
    frame.settings.sky = {Sky::Mode::Solid, {0, 0, 0}, {}};
    Material m;
    m.unlit = true;
    Mesh mesh = BuildBox({4, 4, 1});
    mesh.SetDynamic(true);
    mesh.SetColour({1, 0, 0, 1});
    frame.world.Add(mesh, m, Place({0, 0, -5}));
    auto px = Draw();
    EXPECT_EQ(renderer->Stats().meshUploads, 1);
    EXPECT_COLOUR(At(px, kWidth / 2, kHeight / 2), glm::vec3(1, 0, 0));
    Draw();
    // The counter is per frame: an unchanged mesh is drawn from the buffers it already has.
    EXPECT_EQ(renderer->Stats().meshUploads, 0);

    // The vertices are written through EditVertices, and that alone must make the next draw upload
    // them again. The scene item refers to this mesh, so it need not be added a second time.
    for (Vertex& v : mesh.EditVertices()) v.colour = {0, 1, 0, 1};
    px = Draw();
    EXPECT_EQ(renderer->Stats().meshUploads, 1);
    EXPECT_COLOUR(At(px, kWidth / 2, kHeight / 2), glm::vec3(0, 1, 0));

    // Growing past the buffers' size works too.
    mesh.Append(BuildBox({4, 4, 1}), Place({0, 6, 0}));
    mesh.SetColour({0, 0, 1, 1});
    px = Draw();
    // The box's 12 triangles plus the 12 of the appended one.
    EXPECT_EQ(renderer->Stats().triangles, 24);
    EXPECT_COLOUR(At(px, kWidth / 2, kHeight / 2), glm::vec3(0, 0, 1));

    // A copy is a mesh of its own on the GPU.
    const Mesh copy = mesh;
    frame.world.items.clear();
    frame.world.Add(copy, m, Place({0, 0, -5}));
    Draw();
    EXPECT_EQ(renderer->Stats().meshUploads, 1);
}

TEST_F(RendererGl, SubMeshesTakeTheirOwnMaterials) {
    frame.settings.sky = {Sky::Mode::Solid, {0, 0, 0}, {}};
    auto redShared = std::make_shared<Material>();
    auto greenShared = std::make_shared<Material>();
    redShared->unlit = greenShared->unlit = true;
    redShared->colour = {1, 0, 0, 1};
    greenShared->colour = {0, 1, 0, 1};
    Mesh body = BuildBox({1, 1, 1});
    // Append starts a new sub-mesh and does not merge into the first. The head spans y = 1 to 2
    // and the body ends at 0.5, so the two samples cannot hit the wrong part.
    body.Append(BuildBox({1, 1, 1}), Place({0, 1.5f, 0}));  // head: sub-mesh 1
    ASSERT_EQ(body.SubMeshes().size(), 2u);
    // Matched by position: sub-mesh 0 takes the first material and sub-mesh 1 the second.
    std::vector<MaterialRef> mats = {MaterialRef(redShared), MaterialRef(greenShared)};
    frame.world.camera.position = {0, 0.75f, 6};
    frame.world.Add(body, std::span<const MaterialRef>(mats), glm::mat4(1.0f));
    auto px = Draw();
    const Camera& cam = frame.world.camera;
    EXPECT_COLOUR(AtWorld(px, cam, {0, 0, 0.5f}), glm::vec3(1, 0, 0));
    EXPECT_COLOUR(AtWorld(px, cam, {0, 1.5f, 0.5f}), glm::vec3(0, 1, 0));
    EXPECT_EQ(renderer->Stats().drawCalls, 2);  // solid sky: no sky draw

    // Tinting this one character's head leaves the shared green alone.
    mats[1].Edit().colour = {1, 1, 1, 1};
    frame.world.items.clear();
    frame.world.Add(body, std::span<const MaterialRef>(mats), glm::mat4(1.0f));
    px = Draw();
    EXPECT_COLOUR(AtWorld(px, cam, {0, 1.5f, 0.5f}), glm::vec3(1, 1, 1));
    EXPECT_EQ(greenShared->colour, glm::vec4(0, 1, 0, 1));
}

TEST_F(RendererGl, TextureUvOriginIsTheBottomLeft) {
    frame.settings.sky = {Sky::Mode::Solid, {0, 0, 0}, {}};
    // 2 x 2, rows from the top: red green / blue white.
    const std::vector<uint8_t> rgba = {255, 0, 0,   255, 0,   255, 0,   255,
                                       0,   0, 255, 255, 255, 255, 255, 255};
    Material m;
    m.unlit = true;
    m.texture = Texture::FromPixels(2, 2, rgba);
    // With nearest filtering each texel fills a flat quarter of the face. The samples at 1 metre
    // either side are the centres of those quarters on a 4 metre face.
    m.texture->filter = Texture::Filter::Nearest;
    // The box is 0.1 deep and centred at z = -6, so this face lies at -5.95, the depth used by the
    // samples below.
    const Mesh quad = BuildBox({4, 4, 0.1f});  // the +Z face has uv (0,0) at its bottom-left
    frame.world.Add(quad, m, Place({0, 0, -6}));
    const auto px = Draw();
    const Camera& cam = frame.world.camera;
    EXPECT_COLOUR(AtWorld(px, cam, {-1, 1, -5.95f}), glm::vec3(1, 0, 0));
    EXPECT_COLOUR(AtWorld(px, cam, {1, 1, -5.95f}), glm::vec3(0, 1, 0));
    EXPECT_COLOUR(AtWorld(px, cam, {-1, -1, -5.95f}), glm::vec3(0, 0, 1));
    EXPECT_COLOUR(AtWorld(px, cam, {1, -1, -5.95f}), glm::vec3(1, 1, 1));
    EXPECT_EQ(renderer->Stats().textureUploads, 1);
}

TEST_F(RendererGl, ScreenshotWritesWhatWasDrawn) {
    // The showcase scene at the phone's size: floor, props, a character, an enemy and its
    // cone of view, fog and the player's hands.
    constexpr int w = 540, h = 960;
    auto big = RenderTarget::Create(w, h);
    ASSERT_NE(big, nullptr);
    // Takes the place of the fixture's smaller target, so both Render and the read-backs that
    // follow work on this one.
    big->Bind();
    frame.settings.fog = {true, {0.8f, 0.88f, 0.96f}, 12.0f, 45.0f};
    frame.settings.sky = {Sky::Mode::Gradient, {0.45f, 0.68f, 0.95f}, {0.8f, 0.88f, 0.96f}};
    frame.world.camera.position = {0, 1.7f, 4};
    frame.world.camera.LookAt({0, 1.0f, -6});
    Scenery s;
    const StaticBatch batch(s.items, {12.0f});
    frame.world.batches = {&batch};
    Material enemyMat, coneMat, handMat, rampMat, ballMat;
    enemyMat.colour = {0.85f, 0.2f, 0.2f, 1};
    enemyMat.rim = 0.6f;
    coneMat.colour = {1.0f, 0.9f, 0.2f, 0.35f};
    coneMat.transparent = coneMat.unlit = coneMat.doubleSided = true;
    handMat.colour = {0.95f, 0.75f, 0.6f, 1};
    rampMat.colour = {0.4f, 0.5f, 0.8f, 1};
    ballMat.colour = {0.3f, 0.8f, 0.4f, 1};
    ballMat.emission = {0.1f, 0.25f, 0.1f};
    const Mesh body = BuildCapsule(0.35f, 1.8f, 8, 2);
    const Mesh head = BuildSphere(0.25f, 8, 6);
    const Mesh fan = BuildFan(5.0f, 70.0f, 14);
    const Mesh ramp = BuildRamp({2, 1, 3});
    const Mesh ball = BuildSphere(0.4f, 8, 6);
    const Mesh cone = BuildCone(0.3f, 0.8f, 8);
    // The root of the enemy: its parts are placed relative to the feet and turn with it. The
    // capsule is 1.8 tall and centred at 0.9, so it stands on the floor.
    const glm::mat4 enemy = glm::rotate(Place({0.5f, 0, -5}), glm::radians(200.0f), {0, 1, 0});
    frame.world.Add(body, enemyMat, enemy * Place({0, 0.9f, 0}));
    frame.world.Add(head, enemyMat, enemy * Place({0, 2.0f, 0}));
    // Lifted 5 cm, since a fan lying exactly in the floor's plane would flicker against it in the
    // depth test.
    frame.world.Add(fan, coneMat, enemy * Place({0, 0.05f, 0}));
    frame.world.Add(ramp, rampMat, Place({-3, 0.5f, -4}));
    frame.world.Add(ball, ballMat, Place({2.5f, 0.4f, -2}));
    frame.world.Add(cone, rampMat, Place({1.5f, 0.4f, -1}));
    RenderPass hands;
    hands.camera = frame.world.camera;
    hands.camera.verticalFov = 45.0f;
    hands.camera.nearPlane = 0.01f;
    hands.fog = false;
    const Mesh arm = BuildBox({0.12f, 0.12f, 0.6f});
    // The inverse view matrix takes camera space to world space, so the arm can be placed relative
    // to the eye: 0.22 right, 0.22 down and 0.45 ahead. It is 0.6 long and so begins 0.15 from the
    // eye, which the pass's near plane of 0.01 does not cut.
    const glm::mat4 eye = glm::inverse(hands.camera.ViewMatrix());
    hands.Add(arm, handMat, eye * Place({0.22f, -0.22f, -0.45f}));
    frame.overlays.push_back(hands);

    renderer->Render(frame, w, h);
    const auto px = ReadPixels(w, h);
    const std::string path = testing::TempDir() + "render_scene.png";
    // Saves from the target that is still bound, so nothing may be drawn or bound between the
    // read-back above and this call.
    ASSERT_TRUE(SaveScreenshot(path, w, h));
    auto back = Texture::LoadFile(path);
    ASSERT_NE(back, nullptr);
    // PNG is lossless, so the bytes must match exactly, alpha and row order included.
    EXPECT_EQ(back->Pixels(), px);
    // The sky is at the top, the floor at the bottom.
    EXPECT_COLOUR(glm::vec3(px[0], px[1], px[2]) / 255.0f, frame.settings.sky.top);
    // The scenery alone has 49 items, so a count under 20 shows that the batch is merging them.
    EXPECT_LT(renderer->Stats().drawCalls, 20);
    // The big target is destroyed when the test returns, so it is unbound first. The fixture's own
    // target is bound again to leave things as SetUp did.
    RenderTarget::BindDefault();
    target->Bind();
}

}  // namespace
}  // namespace engine
