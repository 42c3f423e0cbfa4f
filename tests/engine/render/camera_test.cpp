#include "engine/render/camera.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace engine {
namespace {

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A square 100 x 100 camera at the origin, looking down -Z with a 90 degree field of view: a
// point at depth d and height d sits exactly on the top edge.
Camera SquareCamera() {
    Camera c;
    c.verticalFov = 90.0f;
    c.viewportWidth = 100;
    c.viewportHeight = 100;
    return c;
}

TEST(Camera, WorldToScreenOfKnownPoints) {
    struct Case {
        glm::vec3 world;
        glm::vec3 screen;  // pixels from top-left, depth
    };
    const Case cases[] = {
        {{0, 0, -5}, {50, 50, 5}},      // straight ahead: the centre
        {{5, 0, -5}, {100, 50, 5}},     // right edge
        {{0, 5, -5}, {50, 0, 5}},       // top edge: y grows downwards
        {{-5, -5, -5}, {0, 100, 5}},    // bottom-left corner
        {{1, -2, -4}, {62.5f, 75, 4}},  // inside
        {{0, 0, 3}, {50, 50, -3}},      // behind: negative depth
    };
    const Camera cam = SquareCamera();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "world " << c.world.x << "," << c.world.y << "," << c.world.z);
        ExpectNear(cam.WorldToScreen(c.world), c.screen, 1e-3f);
    }
}

TEST(Camera, PortraitAspectWidensNothingButTheWidth) {
    Camera cam;  // 540 x 960, 60 degrees
    ASSERT_NEAR(cam.Aspect(), 540.0f / 960.0f, 1e-6f);
    const float d = 10.0f;
    const float halfH = std::tan(glm::radians(30.0f)) * d;
    ExpectNear(cam.WorldToScreen({0, halfH, -d}), {270, 0, d}, 1e-2f);
    ExpectNear(cam.WorldToScreen({halfH * cam.Aspect(), 0, -d}), {540, 480, d}, 1e-2f);
}

// A phone taller than 9:16 sees the same width of the world and more above and below it; a
// 9:16 or wider picture is untouched.
TEST(Camera, KeepsTheSidesOfItsAspectOnTallerScreens) {
    Camera tall;
    tall.keepWidthOfAspect = 9.0f / 16.0f;
    tall.viewportWidth = 1080;
    tall.viewportHeight = 2400;
    Camera reference = tall;
    reference.viewportHeight = 1920;
    EXPECT_GT(tall.EffectiveVerticalFov(), 60.0f);
    EXPECT_FLOAT_EQ(reference.EffectiveVerticalFov(), 60.0f);
    // A point on the right edge of the 9:16 picture is on the right edge of the taller one.
    const float d = 10.0f;
    const float halfW = std::tan(glm::radians(30.0f)) * d * 9.0f / 16.0f;
    EXPECT_NEAR(reference.WorldToScreen({halfW, 0, -d}).x, 1080.0f, 0.05f);
    EXPECT_NEAR(tall.WorldToScreen({halfW, 0, -d}).x, 1080.0f, 0.05f);
    // And the ray back through that pixel finds it.
    const Ray ray = tall.ScreenPointToRay({1080.0f, 1200.0f});
    EXPECT_NEAR(glm::dot(ray.direction, glm::normalize(glm::vec3(halfW, 0, -d))), 1.0f, 1e-5f);
    // Switched off, the vertical view is the field of view whatever the shape.
    tall.keepWidthOfAspect = 0.0f;
    EXPECT_FLOAT_EQ(tall.EffectiveVerticalFov(), 60.0f);
}

TEST(Camera, LookAtPutsTheTargetInTheCentre) {
    Camera cam;
    cam.position = {3, 4, 5};
    cam.LookAt({-1, 0.5f, 2});
    const glm::vec3 s = cam.WorldToScreen({-1, 0.5f, 2});
    ExpectNear(s, {270, 480, glm::length(glm::vec3(4, 3.5f, 3))}, 1e-2f);
    ExpectNear(cam.Forward(), glm::normalize(glm::vec3(-4, -3.5f, -3)), 1e-5f);
    // Up stays on the world's upper side: a point above the target is higher on screen.
    EXPECT_LT(cam.WorldToScreen({-1, 1.5f, 2}).y, s.y);
}

// Round trips over several poses and both projections.
class CameraRoundTrip : public testing::TestWithParam<Camera::Projection> {};

TEST_P(CameraRoundTrip, ScreenToWorldInvertsWorldToScreen) {
    const glm::vec3 positions[] = {{0, 0, 0}, {2, 5, -3}, {-10, 1.7f, 8}};
    const glm::vec3 targets[] = {{0, 0, -1}, {0, 0, 0}, {4, 0, 20}};
    const glm::vec3 screens[] = {{0, 0, 1}, {540, 960, 7.5f}, {123, 456, 42}, {270, 480, 0.5f}};
    for (int i = 0; i < 3; ++i) {
        Camera cam;
        cam.projection = GetParam();
        cam.position = positions[i];
        cam.LookAt(targets[i]);
        for (const glm::vec3& s : screens) {
            SCOPED_TRACE(testing::Message() << "pose " << i << " pixel " << s.x << "," << s.y);
            const glm::vec3 world = cam.ScreenToWorld(s);
            ExpectNear(cam.WorldToScreen(world), s, 2e-2f);
            // Depth is along the view direction.
            EXPECT_NEAR(glm::dot(world - cam.position, cam.Forward()), s.z, 1e-3f);
        }
    }
}

TEST_P(CameraRoundTrip, RayThroughAPixelHitsWhatProjectsThere) {
    Camera cam;
    cam.projection = GetParam();
    cam.position = {1, 6, 9};
    cam.LookAt({0, 0, 0});
    const glm::vec2 pixels[] = {{10, 20}, {270, 480}, {530, 900}};
    for (const glm::vec2& p : pixels) {
        SCOPED_TRACE(testing::Message() << "pixel " << p.x << "," << p.y);
        const Ray ray = cam.ScreenPointToRay(p);
        EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
        // The ray starts on the near plane and every point on it lands on the same pixel.
        EXPECT_NEAR(cam.WorldToScreen(ray.origin).z, cam.nearPlane, 1e-4f);
        for (float t : {0.0f, 3.0f, 50.0f}) {
            const glm::vec3 s = cam.WorldToScreen(ray.At(t));
            EXPECT_NEAR(s.x, p.x, 2e-2f);
            EXPECT_NEAR(s.y, p.y, 2e-2f);
        }
    }
    // A pointer on the floor: the ray from the centre pixel meets y = 0 at the look target.
    const Ray centre = cam.ScreenPointToRay({270, 480});
    const float t = -centre.origin.y / centre.direction.y;
    ExpectNear(centre.At(t), {0, 0, 0}, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Projections, CameraRoundTrip,
                         testing::Values(Camera::Projection::Perspective,
                                         Camera::Projection::Orthographic));

TEST(Camera, OrthographicKeepsSizeWithDepth) {
    Camera cam;
    cam.projection = Camera::Projection::Orthographic;
    cam.orthographicSize = 5.0f;
    cam.viewportWidth = 100;
    cam.viewportHeight = 200;
    for (float d : {1.0f, 10.0f, 100.0f}) {
        ExpectNear(cam.WorldToScreen({0, 5, -d}), {50, 0, d}, 1e-3f);
        ExpectNear(cam.WorldToScreen({2.5f, -5, -d}), {100, 200, d}, 1e-3f);
    }
    const Ray a = cam.ScreenPointToRay({0, 0}), b = cam.ScreenPointToRay({100, 200});
    ExpectNear(a.direction, b.direction, 1e-6f);
    ExpectNear(a.origin, {-2.5f, 5, -cam.nearPlane}, 1e-4f);
}

}  // namespace
}  // namespace engine
