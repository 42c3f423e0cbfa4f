#include "engine/core/engine.h"

#include <glm/gtc/epsilon.hpp>
#include <gtest/gtest.h>

namespace engine {
namespace {

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(TransformTest, AxesAndEulerConvention) {
    Engine e;
    Transform& t = e.CreateObject("t")->GetTransform();
    ExpectNear(t.Forward(), {0, 0, 1});
    t.SetEulerAngles({0, 90, 0});  // yaw right
    ExpectNear(t.Forward(), {1, 0, 0});
    ExpectNear(t.Right(), {0, 0, -1});
    t.SetEulerAngles({90, 0, 0});  // pitch down
    ExpectNear(t.Forward(), {0, -1, 0});
    // Round trip of a general rotation.
    t.SetEulerAngles({30, 200, 10});
    ExpectNear(t.EulerAngles(), {30, 200, 10}, 1e-3f);
}

TEST(TransformTest, HierarchyPosesAndPointTransforms) {
    Engine e;
    Transform& parent = e.CreateObject("p")->GetTransform();
    Transform& child = e.CreateObject("c", &parent)->GetTransform();
    parent.SetPosition({10, 0, 0});
    parent.SetEulerAngles({0, 90, 0});
    parent.SetLocalScale({2, 2, 2});
    child.SetLocalPosition({0, 0, 1});
    ExpectNear(child.Position(), {12, 0, 0});
    ExpectNear(parent.InverseTransformPoint(child.Position()), {0, 0, 1});
    ExpectNear(parent.TransformDirection({0, 0, 1}), {1, 0, 0});
    ExpectNear(parent.TransformVector({0, 0, 1}), {2, 0, 0});
    // Moving the parent moves the child (cached matrices are refreshed).
    parent.SetPosition({0, 5, 0});
    ExpectNear(child.Position(), {2, 5, 0});
    child.SetPosition({0, 0, 0});
    ExpectNear(child.LocalPosition(), {0, -2.5f, 0});
}

TEST(TransformTest, ReparentKeepsWorldPoseAndSiblingOrder) {
    Engine e;
    Transform& a = e.CreateObject("a")->GetTransform();
    Transform& b = e.CreateObject("b")->GetTransform();
    Transform& c = e.CreateObject("c")->GetTransform();
    a.SetPosition({1, 2, 3});
    a.SetEulerAngles({0, 45, 0});
    b.SetPosition({-5, 0, 0});
    b.SetEulerAngles({0, -30, 0});
    const glm::vec3 pos = a.Position();
    const glm::vec3 fwd = a.Forward();
    a.SetParent(&b);
    ExpectNear(a.Position(), pos);
    ExpectNear(a.Forward(), fwd);
    c.SetParent(&b);
    EXPECT_EQ(a.GetSiblingIndex(), 0);
    EXPECT_EQ(c.GetSiblingIndex(), 1);
    c.SetAsFirstSibling();
    EXPECT_EQ(b.GetChild(0), &c);
    // A cycle is refused.
    b.SetParent(&a);
    EXPECT_EQ(b.Parent(), nullptr);
    // Without keeping the world pose the local values stay.
    const glm::vec3 local = a.LocalPosition();
    a.SetParent(nullptr, false);
    ExpectNear(a.Position(), local);
}

TEST(TransformTest, LookAtPointsForwardAtTarget) {
    Engine e;
    Transform& t = e.CreateObject("t")->GetTransform();
    t.SetPosition({1, 1, 1});
    t.LookAt({4, 5, 1});
    ExpectNear(t.Forward(), glm::normalize(glm::vec3(3, 4, 0)));
    EXPECT_NEAR(glm::dot(t.Right(), glm::vec3(0, 1, 0)), 0.0f, 1e-4f);  // no roll
    // Straight up: no NaN.
    t.LookAt({1, 10, 1});
    ExpectNear(t.Forward(), {0, 1, 0});
}

}  // namespace
}  // namespace engine
