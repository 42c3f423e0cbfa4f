/*
 * Checks the easing functions against known values and against rules that hold for whole groups of
 * curves, then the curves built from keys. Several tests walk the Ease enum by number up to
 * Ease::Count, so a new curve is picked up by them without a new line here. They also lean on the
 * enum's order, which has to stay in groups of In, Out and InOut. LogCapture is used to see the
 * reports about bad keys.
 */
#include "engine/tween/ease.h"

#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace engine {
namespace {

// One point on a curve: at time t the ease has to give expected.
struct EaseCase {
    Ease ease;
    float t;
    float expected;
};

// Worked out by hand from the curve definitions (not from the code under test).
const EaseCase kKnownPoints[] = {
    {Ease::Linear, 0.5f, 0.5f},
    {Ease::Linear, 0.25f, 0.25f},
    {Ease::InSine, 0.5f, 0.29289322f},  // 1 - cos(pi/4)
    {Ease::OutSine, 0.5f, 0.70710678f},
    {Ease::InOutSine, 0.5f, 0.5f},
    {Ease::InOutSine, 0.25f, 0.14644661f},
    {Ease::InQuad, 0.5f, 0.25f},
    {Ease::OutQuad, 0.5f, 0.75f},
    {Ease::InOutQuad, 0.25f, 0.125f},
    {Ease::InOutQuad, 0.75f, 0.875f},
    {Ease::InCubic, 0.5f, 0.125f},
    {Ease::OutCubic, 0.5f, 0.875f},
    {Ease::InOutCubic, 0.25f, 0.0625f},
    {Ease::InOutCubic, 0.5f, 0.5f},
    {Ease::InQuart, 0.5f, 0.0625f},
    {Ease::OutQuart, 0.5f, 0.9375f},
    {Ease::InOutQuart, 0.25f, 0.03125f},
    {Ease::InQuint, 0.5f, 0.03125f},
    {Ease::OutQuint, 0.5f, 0.96875f},
    {Ease::InOutQuint, 0.25f, 0.015625f},
    {Ease::InExpo, 0.5f, 0.03125f},  // 2^-5
    {Ease::OutExpo, 0.5f, 0.96875f},
    {Ease::InOutExpo, 0.25f, 0.015625f},
    {Ease::InOutExpo, 0.5f, 0.5f},
    {Ease::InCirc, 0.5f, 0.13397460f},  // 1 - sqrt(3/4)
    {Ease::OutCirc, 0.5f, 0.86602540f},
    {Ease::InOutCirc, 0.25f, 0.06698730f},
    {Ease::InBack, 0.5f, -0.0876975f},  // 2.70158 / 8 - 1.70158 / 4
    {Ease::InBack, 0.3f, -0.0801995f},
    {Ease::OutBack, 0.5f, 1.0876975f},
    {Ease::InOutBack, 0.25f, -0.0996818f},
    {Ease::InOutBack, 0.5f, 0.5f},
    {Ease::InElastic, 0.5f, -0.015625f},  // -2^-5 * sin(pi/6)
    {Ease::OutElastic, 0.5f, 1.015625f},
    {Ease::InOutElastic, 0.25f, 0.0119694f},
    {Ease::InOutElastic, 0.5f, 0.5f},
    {Ease::InBounce, 0.5f, 0.234375f},
    {Ease::OutBounce, 0.5f, 0.765625f},
    {Ease::OutBounce, 1.0f / 2.75f, 1.0f},  // the first bounce touches the ground
    {Ease::OutBounce, 0.9f, 0.988125f},
    {Ease::InOutBounce, 0.25f, 0.1171875f},
    {Ease::InOutBounce, 0.5f, 0.5f},
};

// InOut curves are often half of the In curve at double speed: InBounce gives 0.234375 at 0.5, so
// InOutBounce gives 0.1171875 at 0.25. Back and Elastic don't follow this. Half of InBack's
// -0.0876975 is about -0.0438, but InOutBack has -0.0996818, so their rows can't be worked out
// from the In rows.
TEST(EaseTest, KnownPoints) {
    for (const EaseCase& c : kKnownPoints)
        EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 2e-6f) << EaseName(c.ease) << " at " << c.t;
}

// The ends need care in curves built on powers of two: 2^(10 * (t - 1)) is about 0.00098 at t = 0,
// far outside the tolerance of 1e-6.
TEST(EaseTest, EveryCurveRunsFromZeroToOne) {
    for (int i = 0; i < static_cast<int>(Ease::Count); ++i) {
        const Ease e = static_cast<Ease>(i);
        EXPECT_NEAR(EaseValue(e, 0.0f), 0.0f, 1e-6f) << EaseName(e);
        EXPECT_NEAR(EaseValue(e, 1.0f), 1.0f, 1e-6f) << EaseName(e);
    }
}

// In(t) = 1 - Out(1 - t) and InOut is point-symmetric about (0.5, 0.5), for every family.
TEST(EaseTest, InOutAndInOutAreMirrorImages) {
    // Steps from family to family, so the enum must run In, Out, InOut without a gap from InSine
    // to Count. One curve out of place would pair the wrong functions from there on.
    for (int family = static_cast<int>(Ease::InSine); family < static_cast<int>(Ease::Count);
         family += 3) {
        const Ease in = static_cast<Ease>(family);
        const Ease out = static_cast<Ease>(family + 1);
        const Ease inOut = static_cast<Ease>(family + 2);
        for (int k = 0; k <= 20; ++k) {
            const float t = k / 20.0f;
            // For example InQuad(0.25) = 0.0625 and OutQuad(0.75) = 0.9375, which add up to 1.
            EXPECT_NEAR(EaseValue(in, t), 1.0f - EaseValue(out, 1.0f - t), 2e-5f)
                << EaseName(in) << " at " << t;
            EXPECT_NEAR(EaseValue(inOut, t), 1.0f - EaseValue(inOut, 1.0f - t), 2e-5f)
                << EaseName(inOut) << " at " << t;
        }
    }
}

TEST(EaseTest, OnlyBackAndElasticLeaveTheUnitRange) {
    for (int i = 0; i < static_cast<int>(Ease::Count); ++i) {
        const Ease e = static_cast<Ease>(i);
        // Starting at the range's own ends means that lo and hi move only when a sample leaves it.
        float lo = 0, hi = 1;
        for (int k = 0; k <= 200; ++k) {
            const float v = EaseValue(e, k / 200.0f);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        // Relies on Back and Elastic being neighbours in the enum. The comparison works both ways:
        // these must overshoot and all the others must not.
        const bool overshoots = (e >= Ease::InBack && e <= Ease::InOutElastic);
        EXPECT_EQ(lo < -1e-4f || hi > 1.0f + 1e-4f, overshoots) << EaseName(e);
    }
    // By the cubic, 2.70158 * 0.008 - 1.70158 * 0.04 is about -0.046, and OutBack mirrors it to
    // about 1.046.
    EXPECT_LT(EaseValue(Ease::InBack, 0.2f), 0.0f);
    EXPECT_GT(EaseValue(Ease::OutBack, 0.8f), 1.0f);
}

TEST(EaseTest, NamesRoundTrip) {
    for (int i = 0; i < static_cast<int>(Ease::Count); ++i) {
        Ease parsed = Ease::Linear;
        const Ease e = static_cast<Ease>(i);
        ASSERT_TRUE(ParseEase(EaseName(e), parsed)) << EaseName(e);
        EXPECT_EQ(parsed, e);
    }
    // A failed parse must leave the output alone, so it starts from a value other than Linear.
    // Letter case counts in names.
    Ease out = Ease::OutQuad;
    EXPECT_FALSE(ParseEase("outquad", out));
    EXPECT_FALSE(ParseEase("", out));
    EXPECT_EQ(out, Ease::OutQuad);
}

TEST(EaseCurveTest, LinearKeysInterpolateAndClamp) {
    const EaseCurve c({{0.0f, 0.0f}, {0.5f, 0.8f}, {1.0f, 1.0f}}, EaseCurve::Interpolation::Linear);
    // Halfway between the keys at 0 and 0.5, so half of 0.8. Times outside the keys take the
    // nearest end key's value.
    EXPECT_FLOAT_EQ(c.Evaluate(0.25f), 0.4f);
    EXPECT_FLOAT_EQ(c.Evaluate(0.75f), 0.9f);
    EXPECT_FLOAT_EQ(c.Evaluate(-1.0f), 0.0f);
    EXPECT_FLOAT_EQ(c.Evaluate(2.0f), 1.0f);
}

TEST(EaseCurveTest, SmoothCurvePassesThroughEveryKeyAndBendsBetween) {
    const EaseCurve c({{0.0f, 0.0f}, {0.3f, 0.7f}, {1.0f, 1.0f}});
    EXPECT_FLOAT_EQ(c.Evaluate(0.0f), 0.0f);
    EXPECT_NEAR(c.Evaluate(0.3f), 0.7f, 1e-6f);
    EXPECT_FLOAT_EQ(c.Evaluate(1.0f), 1.0f);
    // Not the straight line between the keys (0.85 at 0.65).
    EXPECT_GT(std::abs(c.Evaluate(0.65f) - 0.85f), 0.01f);
}

TEST(EaseCurveTest, BadKeysAreReported) {
    LogCapture log;
    // The last argument names the source and leads the message, and the key is counted from 0. The
    // curve stays usable after the report.
    const EaseCurve unsorted({{1.0f, 1.0f}, {0.0f, 0.0f}}, EaseCurve::Interpolation::Linear,
                             "hit.json: ease");
    EXPECT_TRUE(log.Contains("hit.json: ease: key 1"));
    EXPECT_FLOAT_EQ(unsorted.Evaluate(0.5f), 0.5f);
    log.Clear();
    // Without keys the curve hands back the time itself, so 0.3 gives 0.3.
    const EaseCurve empty({}, EaseCurve::Interpolation::Smooth, "menu.json: fade");
    EXPECT_TRUE(log.Contains("menu.json: fade: no keys"));
    EXPECT_FLOAT_EQ(empty.Evaluate(0.3f), 0.3f);
}

}  // namespace
}  // namespace engine
