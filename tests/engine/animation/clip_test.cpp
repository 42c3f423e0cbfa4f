/*
 * Checks how curves are sampled between and beyond their keys, and how a clip turns normalised
 * time into seconds. Position curves are tried in each interpolation mode, rotation curves for
 * path and unit length. The clip tests cover looping, holding and the clean-up done by Finish.
 */
#include "engine/animation/animation_clip.h"

#include "engine/core/transform.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

constexpr float kTol = 1e-4f;

Vec3Curve Curve(KeyInterpolation mode) {
    Vec3Curve c;
    c.keys = {
        {0, {0, 0, 0}, mode}, {1, {1, 0, 0}, mode}, {2, {1, 0, 0}, mode}, {3, {0, 0, 0}, mode}};
    return c;
}

TEST(Curves, InterpolateTheWayTheEarlierKeySays) {
    EXPECT_NEAR(Curve(KeyInterpolation::Linear).Sample(0.25f).x, 0.25f, kTol);
    EXPECT_NEAR(Curve(KeyInterpolation::Constant).Sample(0.9f).x, 0.0f, kTol);
    // Cubic passes through the keys and eases out of a flat start.
    const Vec3Curve cubic = Curve(KeyInterpolation::Cubic);
    EXPECT_NEAR(cubic.Sample(1.0f).x, 1.0f, kTol);
    // Linear gives exactly 0.25 here, so a smaller value shows the slow start.
    EXPECT_LT(cubic.Sample(0.25f).x, 0.25f);
    // Ends hold their keys.
    EXPECT_NEAR(cubic.Sample(-1.0f).x, 0.0f, kTol);
    EXPECT_NEAR(cubic.Sample(9.0f).x, 0.0f, kTol);
}

TEST(Curves, RotationsTakeTheShortWayAndStayUnitLength) {
    QuatCurve c;
    // 170 and -170 degrees of yaw are 20 degrees apart through 180.
    c.keys = {{0, EulerToQuat({0, 170, 0})}, {1, EulerToQuat({0, -170, 0})}};
    const glm::quat mid = c.Sample(0.5f);
    EXPECT_NEAR(glm::length(mid), 1.0f, kTol);
    // The absolute value is needed because q and -q are the same rotation. The long way round
    // would pass through yaw 0, where this dot product is 0.
    EXPECT_NEAR(std::abs(glm::dot(mid, EulerToQuat({0, 180, 0}))), 1.0f, kTol);
    for (auto& k : c.keys) k.interpolation = KeyInterpolation::Cubic;
    const glm::quat cubicMid = c.Sample(0.5f);
    EXPECT_NEAR(glm::length(cubicMid), 1.0f, kTol);
    EXPECT_NEAR(std::abs(glm::dot(cubicMid, EulerToQuat({0, 180, 0}))), 1.0f, kTol);
}

TEST(Clips, ClipTimeWrapsWhenLoopingAndHoldsOtherwise) {
    AnimationClip clip;
    clip.length = 2;
    clip.loop = true;
    // 1.25 lengths of a 2 second clip is 2.5 seconds, which wraps to 0.5; without looping it holds
    // at 2.
    EXPECT_NEAR(clip.ClipTime(1.25), 0.5f, kTol);
    clip.loop = false;
    EXPECT_NEAR(clip.ClipTime(1.25), 2.0f, kTol);
    EXPECT_NEAR(clip.ClipTime(0.5), 1.0f, kTol);
}

TEST(Clips, FinishSortsAndTakesTheLengthFromTheLastKey) {
    AnimationClip clip;
    BoneTrack t;
    t.position.keys = {{1.5f, {1, 0, 0}}, {0.5f, {0, 0, 0}}};
    clip.tracks.push_back(t);
    // The keys are stored latest first, so taking the length before sorting would give 0.5, not
    // 1.5.
    clip.Finish();
    EXPECT_FLOAT_EQ(clip.length, 1.5f);
    EXPECT_FLOAT_EQ(clip.tracks[0].position.keys[0].time, 0.5f);
    AnimationClip pose;  // a single pose times as one second
    EXPECT_FLOAT_EQ(pose.TimingLength(), 1.0f);
}

}  // namespace
}  // namespace engine
