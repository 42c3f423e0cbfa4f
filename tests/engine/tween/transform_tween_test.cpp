/*
 * Checks the tweens that drive a Transform: moves, turns, scaling, jumps, shakes and paths, then
 * what happens when the target is destroyed or its tweens are killed. The fixture gives each test
 * a fresh Engine with one object, and a test starts tweens on it, steps the Engine and reads the
 * Transform back. Linear easing is set where values on the way are checked; tests that look only
 * at the end may leave the default. The scene faces +Z when unturned, so a turn of 90 degrees
 * about Y faces +X.
 */
#include "engine/tween/tween.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace engine {
namespace {

// Compares axis by axis. A tolerance of 0 demands the exact value, used where a tween has to land
// on its target without rounding left over.
void ExpectNear(const glm::vec3& a, const glm::vec3& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The members are set up in the order written, so the Engine must stay first: obj is made from it,
// and t refers into obj.
class TransformTweenTest : public ::testing::Test {
protected:
    Engine e;
    SceneObject* obj = e.CreateObject("obj");
    Transform& t = obj->GetTransform();
};

TEST_F(TransformTweenTest, MoveStartsFromWhereTheObjectIsWhenTheDelayEnds) {
    Tweens::Move(t, {4, 0, 0}, 1.0f).SetEase(Ease::Linear).SetDelay(0.25f);
    e.Step(0.125f);
    t.SetPosition({0, 2, 0});
    e.Step(0.125f);  // starts here, at (0, 2, 0)
    e.Run(2, 0.25f);
    // Halfway from (0, 2, 0) to (4, 0, 0). A start taken when the tween was made would give y = 0
    // here.
    ExpectNear(t.Position(), {2, 1, 0});
    e.Run(2, 0.25f);
    ExpectNear(t.Position(), {4, 0, 0}, 0.0f);
}

TEST_F(TransformTweenTest, LocalMoveAndScaleWorkInTheParentsSpace) {
    SceneObject* parent = e.CreateObject("parent");
    parent->GetTransform().SetPosition({10, 0, 0});
    parent->GetTransform().SetLocalScale(glm::vec3(2.0f));
    t.SetParent(&parent->GetTransform(), false);
    Tweens::LocalMove(t, {0, 0, 4}, 1.0f).SetEase(Ease::Linear);
    Tweens::Scale(t, 3.0f, 1.0f).SetEase(Ease::Linear);
    e.Run(2, 0.25f);
    ExpectNear(t.LocalPosition(), {0, 0, 2});
    // The parent's scale doubles the local offset: 10 + 0 on x and 2 * 2 = 4 on z.
    ExpectNear(t.Position(), {10, 0, 4});
    ExpectNear(t.LocalScale(), glm::vec3(2.0f));
}

TEST_F(TransformTweenTest, RotateFastTakesTheShortWayAndBeyond360Spins) {
    Tweens::Rotate(t, glm::vec3(0, 90, 0), 1.0f).SetEase(Ease::Linear);
    e.Run(2, 0.25f);
    ExpectNear(t.EulerAngles(), {0, 45, 0}, 1e-3f);
    e.Run(2, 0.25f);
    ExpectNear(t.Forward(), {1, 0, 0});

    // To 360 the fast way is no turn at all; Beyond360 turns once round.
    SceneObject* spinner = e.CreateObject("spinner");
    Tweens::Rotate(spinner->GetTransform(), glm::vec3(0, 360, 0), 1.0f, RotateMode::Beyond360)
        .SetEase(Ease::Linear);
    // 450 degrees is the same facing as 90, where t already stands, so the short way doesn't move
    // it. The spinner is at 180 degrees at that moment and faces back.
    Tweens::Rotate(t, glm::vec3(0, 450, 0), 1.0f).SetEase(Ease::Linear);
    e.Run(2, 0.25f);
    ExpectNear(spinner->GetTransform().Forward(), {0, 0, -1});
    ExpectNear(t.Forward(), {1, 0, 0});
}

TEST_F(TransformTweenTest, RelativeRotationIsAddedToTheStart) {
    t.SetRotation(EulerToQuat({0, 90, 0}));
    // Relative adds the 90 degrees to the 90 already there and ends at 180, facing -Z. Without it
    // the object would stay facing +X.
    Tweens::Rotate(t, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)), 1.0f).SetRelative();
    e.Run(4, 0.25f);
    ExpectNear(t.Forward(), {0, 0, -1});
    // Local rotation of a child under a turned parent.
    SceneObject* parent = e.CreateObject("parent");
    parent->GetTransform().SetRotation(EulerToQuat({0, 90, 0}));
    SceneObject* child = e.CreateObject("child", &parent->GetTransform());
    Tweens::LocalRotate(child->GetTransform(), glm::vec3(0, 90, 0), 1.0f);
    e.Run(4, 0.25f);
    // The local 90 degrees add to the parent's 90, so the child faces -Z in the world.
    ExpectNear(child->GetTransform().Forward(), {0, 0, -1});
}

TEST_F(TransformTweenTest, LookAtTurnsTowardsThePoint) {
    t.SetPosition({1, 0, 0});
    // The target is a point and not a direction: from (1, 0, 0) it lies along +X, and halfway
    // there the object faces 45 degrees between +Z and +X.
    Tweens::LookAt(t, {11, 0, 0}, 1.0f).SetEase(Ease::Linear);
    e.Run(2, 0.25f);
    const float s = std::sqrt(0.5f);
    ExpectNear(t.Forward(), {s, 0, s});
    e.Run(2, 0.25f);
    ExpectNear(t.Forward(), {1, 0, 0});
}

TEST_F(TransformTweenTest, JumpHopsAndLandsOnTheTarget) {
    std::vector<glm::vec3> at;
    // Two hops of height 2 share the second, so each takes 0.5 s and peaks at 0.25 s and 0.75 s,
    // while x moves on evenly.
    Tweens::Jump(t, {4, 0, 0}, 2.0f, 2, 1.0f).SetEase(Ease::Linear).OnUpdate([&] {
        at.push_back(t.Position());
    });
    e.Run(4, 0.25f);
    ASSERT_EQ(at.size(), 4u);
    ExpectNear(at[0], {1, 2, 0});  // top of the first hop
    ExpectNear(at[1], {2, 0, 0});  // between the hops, on the ground
    ExpectNear(at[2], {3, 2, 0});
    ExpectNear(at[3], {4, 0, 0}, 0.0f);
}

TEST_F(TransformTweenTest, ShakeStaysWithinItsStrengthFadesAndReturnsHome) {
    t.SetLocalPosition({5, 5, 5});
    std::vector<glm::vec3> offsets;
    // The strength is given for each axis, and a strength of 0 must leave that axis untouched.
    Tweens::ShakePosition(t, 1.0f, glm::vec3(0.5f, 1.0f, 0.0f), 20, 90.0f, true)
        .SetEase(Ease::Linear)
        .OnUpdate([&] { offsets.push_back(t.LocalPosition() - glm::vec3(5, 5, 5)); });
    e.Run(100, 0.01f);
    ASSERT_EQ(offsets.size(), 100u);
    float early = 0, late = 0;
    for (size_t i = 0; i < offsets.size(); ++i) {
        const glm::vec3& o = offsets[i];
        EXPECT_LE(std::abs(o.x), 0.5f + 1e-5f);
        EXPECT_LE(std::abs(o.y), 1.0f + 1e-5f);
        EXPECT_EQ(o.z, 0.0f);  // no strength on Z
        // Compares the largest offset in the first quarter with that in the last. Peaks are used
        // because a single sample may fall near the middle of a swing.
        if (i < 25) early = std::max(early, glm::length(o));
        if (i >= 75) late = std::max(late, glm::length(o));
    }
    EXPECT_GT(early, 0.45f);
    EXPECT_LT(late, early * 0.6f);
    ExpectNear(t.LocalPosition(), {5, 5, 5}, 0.0f);
}

TEST(TransformTweenSeedTest, ShakeFollowsTheEnginesSeed) {
    // Builds its own Engine, as the seed has to be in the config. It stops after 0.3 s, in the
    // middle of the shake, since a finished shake is back home whatever the seed.
    auto run = [](uint64_t seed) {
        EngineConfig config;
        config.seed = seed;
        Engine e(config);
        Transform& t = e.CreateObject("o")->GetTransform();
        Tweens::ShakePosition(t, 1.0f, 1.0f).SetEase(Ease::Linear);
        e.Run(3, 0.1f);
        return t.Position();
    };
    EXPECT_EQ(run(7), run(7));
    EXPECT_NE(run(7), run(8));
}

TEST_F(TransformTweenTest, PathGoesThroughEveryPointAtAnEvenSpeed) {
    // With the start at the origin the straight gaps are 4, 4, about 4.47 and 1, uneven on purpose
    // for the speed check below.
    const std::vector<glm::vec3> points = {{4, 0, 0}, {4, 0, 4}, {0, 0, 6}, {-1, 0, 6}};
    std::vector<glm::vec3> at;
    PathOptions options;  // the default resolution
    options.orientToPath = true;
    Tweens::Path(t, points, 2.0f, options).SetEase(Ease::Linear).OnUpdate([&] {
        at.push_back(t.Position());
    });
    e.Run(200, 0.01f);
    ASSERT_EQ(at.size(), 200u);
    ExpectNear(at.back(), points.back(), 1e-5f);
    for (const glm::vec3& p : points) {
        float nearest = 1e9f;
        for (const glm::vec3& q : at) nearest = std::min(nearest, glm::length(q - p));
        // The samples lie about 13.5 / 200 = 0.07 apart, so the nearest one to a point on the
        // curve is within about 0.035.
        EXPECT_LT(nearest, 0.05f) << p.x << " " << p.z;
    }
    // Equal time, equal distance along the curve (the uneven point spacing would show in
    // a curve walked by its parameter).
    float lo = 1e9f, hi = 0;
    // The object starts at the origin, so the first step is measured too.
    glm::vec3 prev(0.0f);
    for (const glm::vec3& q : at) {
        const float d = glm::length(q - prev);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
        prev = q;
    }
    EXPECT_LT(hi / lo, 1.03f);
    // Facing along the way it moves.
    EXPECT_GT(glm::dot(t.Forward(), glm::normalize(at[199] - at[198])), 0.99f);
}

TEST_F(TransformTweenTest, RelativePathIsOffsetByTheStart) {
    t.SetPosition({10, 0, 0});
    Tweens::Path(t, {{0, 0, 2}, {0, 0, 4}}, 1.0f).SetRelative();
    e.Run(4, 0.25f);
    // The last point (0, 0, 4) is added to the start (10, 0, 0).
    ExpectNear(t.Position(), {10, 0, 4}, 1e-5f);
}

TEST_F(TransformTweenTest, DestroyedTargetStopsItsTweensWithoutCallbacks) {
    int callbacks = 0;
    Tween move = Tweens::Move(t, {10, 0, 0}, 1.0f).OnComplete([&] { ++callbacks; }).OnKill([&] {
        ++callbacks;
    });
    // In a sequence, the whole sequence goes when it reaches the dead target.
    SceneObject* other = e.CreateObject("other");
    // The target is gone before the scale tween begins at 0.5 s. The sequence ends there without
    // OnComplete, so the move of the other object never starts.
    Sequence s = Tweens::Sequence()
                     .AppendInterval(0.5f)
                     .Append(Tweens::Scale(t, 2.0f, 0.5f))
                     .Append(Tweens::Move(other->GetTransform(), {1, 0, 0}, 0.5f))
                     .OnComplete([&] { ++callbacks; });
    e.Step(0.25f);
    e.Destroy(obj);
    e.Step(0.25f);
    e.Run(8, 0.25f);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(callbacks, 0);
    ExpectNear(other->GetTransform().Position(), {0, 0, 0}, 0.0f);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TransformTweenTest, KillByTransform) {
    SceneObject* other = e.CreateObject("other");
    Tweens::Move(t, {1, 0, 0}, 1.0f);
    Tweens::Scale(t, 2.0f, 1.0f);
    Tween keep = Tweens::Move(other->GetTransform(), {1, 0, 0}, 1.0f);
    e.Step(0.25f);
    EXPECT_TRUE(Tweens::IsTweening(&t));
    // Returns how many tweens it stopped. Passing true finishes them first, so both values jump to
    // their ends from a quarter of the way.
    EXPECT_EQ(Tweens::Kill(&t, true), 2);
    ExpectNear(t.Position(), {1, 0, 0}, 0.0f);
    ExpectNear(t.LocalScale(), glm::vec3(2.0f), 0.0f);
    EXPECT_FALSE(Tweens::IsTweening(&t));
    EXPECT_TRUE(keep.IsActive());
}

TEST_F(TransformTweenTest, PathAndShakeInputErrorsAreReported) {
    LogCapture log;
    // With no points there is nothing to play and the tween comes back inactive. A resolution of 0
    // is also reported, but that path still runs.
    EXPECT_FALSE(Tweens::Path(t, {}, 1.0f).IsActive());
    EXPECT_TRUE(log.Contains("Tweens::Path: no points"));
    PathOptions bad;
    bad.resolution = 0;
    EXPECT_TRUE(Tweens::Path(t, {{1, 0, 0}}, 1.0f, bad).IsActive());
    EXPECT_TRUE(log.Contains("resolution 0"));
    Tweens::ShakePosition(t, 1.0f, 1.0f, 0);
    EXPECT_TRUE(log.Contains("vibrato 0"));
    Tweens::Jump(t, {1, 0, 0}, 1.0f, 0, 1.0f);
    EXPECT_TRUE(log.Contains("Tweens::Jump: 0 jumps"));
}

}  // namespace
}  // namespace engine
