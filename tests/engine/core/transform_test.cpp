#include "engine/core/engine.h"

#include <gtest/gtest.h>
#include <glm/gtc/epsilon.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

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

// Poses written together leave every transform as the setters one by one would: the same
// local and world values, and a changed version exactly where the setters changed it, in
// whatever order the writes come, with a bone listed twice or a child read in between.
TEST(TransformTest, WritePosesMatchesTheSettersOneByOne) {
    struct Tree {
        std::vector<Transform*> nodes;  // 0 root, 1 spine, 2 chest, 3 arm, 4 hand, 5 head, 6 leg
    };
    Engine e;
    auto build = [&] {
        Tree tree;
        const int parent[] = {-1, 0, 1, 2, 3, 2, 0};
        for (int i = 0; i < 7; ++i) {
            Transform* p = parent[i] < 0 ? nullptr : tree.nodes[parent[i]];
            Transform& t = e.CreateObject("n" + std::to_string(i), p)->GetTransform();
            t.SetLocalPosition({0.1f * i, 0.3f, 0.05f * i});
            tree.nodes.push_back(&t);
        }
        return tree;
    };
    Tree batched = build(), single = build();
    const std::vector<std::vector<int>> rounds = {{0, 2, 3, 5}, {5, 3, 2}, {4},      {2, 2, 6},
                                                  {6, 0},       {},        {3, 1, 4}};
    for (size_t r = 0; r < rounds.size(); ++r) {
        // Read (and so clean) some world poses first, as the physics sync would.
        for (Tree* tree : {&batched, &single}) tree->nodes[r % 7]->Position();
        std::vector<unsigned> before, beforeSingle;
        for (int i = 0; i < 7; ++i) {
            before.push_back(batched.nodes[i]->Version());
            beforeSingle.push_back(single.nodes[i]->Version());
        }
        std::vector<glm::vec3> positions, scales;
        std::vector<glm::quat> rotations;
        for (int n : rounds[r]) {
            positions.push_back({0.2f * n + r, 1.0f, -0.1f * r});
            rotations.push_back(glm::quat(1.0f, 0.1f * n, 0.05f * r, 0.0f));  // not unit
            scales.push_back(glm::vec3(1.0f + 0.1f * r));
        }
        std::vector<Transform::PoseWrite> writes;
        for (size_t k = 0; k < rounds[r].size(); ++k) {
            const int n = rounds[r][k];
            // Every other write leaves a channel out.
            writes.push_back({batched.nodes[n], k % 2 ? nullptr : &positions[k], &rotations[k],
                              n == 4 ? &scales[k] : nullptr});
            if (!(k % 2)) single.nodes[n]->SetLocalPosition(positions[k]);
            single.nodes[n]->SetLocalRotation(rotations[k]);
            if (n == 4) single.nodes[n]->SetLocalScale(scales[k]);
        }
        Transform::WritePoses(writes);
        for (int i = 0; i < 7; ++i) {
            const Transform& a = *batched.nodes[i];
            const Transform& b = *single.nodes[i];
            EXPECT_EQ(a.Version() != before[i], b.Version() != beforeSingle[i])
                << "round " << r << " node " << i;
            EXPECT_EQ(a.LocalPosition(), b.LocalPosition());
            EXPECT_EQ(a.LocalRotation(), b.LocalRotation());
            EXPECT_EQ(a.LocalScale(), b.LocalScale());
            EXPECT_EQ(a.LocalToWorldMatrix(), b.LocalToWorldMatrix())
                << "round " << r << " node " << i;
        }
    }
}

// The world matrix is the parent's times translation * rotation * scale: every entry the same
// number as those products give (an exact zero may differ in sign only), so poses, physics and
// drawing see the same values whichever way it is worked out.
TEST(TransformTest, WorldMatrixIsTheProductOfTranslationRotationAndScale) {
    Engine e;
    struct Pose {
        glm::vec3 position;
        glm::quat rotation;
        glm::vec3 scale;
    };
    const std::vector<Pose> poses = {
        {{0, 0, 0}, glm::quat(1, 0, 0, 0), {1, 1, 1}},
        {{1.5f, -0.25f, 3.0f}, glm::normalize(glm::quat(0.9f, 0.1f, -0.4f, 0.2f)), {1, 1, 1}},
        {{-2.0f, 0.7f, 0.0f}, glm::normalize(glm::quat(0.3f, -0.8f, 0.5f, 0.1f)), {0.5f, 2, 1.25f}},
        {{0.0f, -0.0f, 1e-7f}, glm::normalize(glm::quat(0.0f, 0.0f, 1.0f, 0.0f)), {-1, 1, 3}},
    };
    Transform* parent = nullptr;
    glm::mat4 expected(1.0f);
    for (const Pose& p : poses) {
        Transform& t = e.CreateObject("node", parent)->GetTransform();
        t.SetLocalPosition(p.position);
        t.SetLocalRotation(p.rotation);
        t.SetLocalScale(p.scale);
        const glm::mat4 local = glm::translate(glm::mat4(1.0f), t.LocalPosition()) *
                                glm::mat4_cast(t.LocalRotation()) *
                                glm::scale(glm::mat4(1.0f), t.LocalScale());
        expected = parent ? expected * local : local;
        const glm::mat4& got = t.LocalToWorldMatrix();
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) EXPECT_EQ(got[c][r], expected[c][r]) << c << "," << r;
        parent = &t;
    }
}

}  // namespace
}  // namespace engine
