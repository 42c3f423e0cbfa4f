/*
 * Checks the weights that the 1D and 2D blend functions give to the children of a blend tree.
 * Small wrappers call BlendWeights1D and BlendWeights2D with an empty output vector, and
 * ExpectWeights compares the result slot by slot in child order. Hand-worked positions pin exact
 * weights, and a grid sweep then checks the rules that hold at every sampled point for both 2D
 * types.
 */
#include "engine/animation/blend_tree.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace engine {
namespace {

constexpr float kTol = 1e-4f;

std::vector<float> W1(const std::vector<float>& thresholds, float v) {
    std::vector<float> w;
    BlendWeights1D(thresholds, v, w);
    return w;
}

std::vector<float> W2(BlendTreeType type, const std::vector<glm::vec2>& p, glm::vec2 in) {
    std::vector<float> w;
    BlendWeights2D(type, p, in, w);
    return w;
}

void ExpectWeights(const std::vector<float>& got, const std::vector<float>& want,
                   const char* what) {
    // The size check comes first because the loop indexes want by got's size. A failure here
    // leaves only this helper, so the calling test carries on.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], kTol) << what << " [" << i << "]";
}

TEST(BlendTree1D, BlendsNeighboursAndHoldsTheEnds) {
    // Unsorted on purpose: the order of children is the author's, not the line's.
    const std::vector<float> t = {1.0f, 0.0f, 3.0f};
    ExpectWeights(W1(t, -1.0f), {0, 1, 0}, "below");
    ExpectWeights(W1(t, 0.25f), {0.25f, 0.75f, 0}, "first segment");
    // 2.5 is three quarters of the way from 1 (slot 0) to 3 (slot 2), so slot 2 gets 0.75 and slot
    // 0 the remaining 0.25.
    ExpectWeights(W1(t, 2.5f), {0.25f, 0, 0.75f}, "second segment");
    ExpectWeights(W1(t, 1.0f), {1, 0, 0}, "on a child");
    ExpectWeights(W1(t, 9.0f), {0, 0, 1}, "above");
}

// Four corners and the centre: the layout of the hands' states.
const std::vector<glm::vec2> kSquare = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {0, 0}};

TEST(BlendTree2D, FreeformGivesEachCornerAndTheCentreItsOwnPose) {
    for (size_t i = 0; i < kSquare.size(); ++i) {
        std::vector<float> want(kSquare.size(), 0.0f);
        want[i] = 1;
        ExpectWeights(W2(BlendTreeType::FreeformCartesian2D, kSquare, kSquare[i]), want,
                      "on a child");
    }
    // Half-way from the centre to a corner: only those two share.
    const auto w = W2(BlendTreeType::FreeformCartesian2D, kSquare, {0.5f, 0.5f});
    // Slot 2 is the corner (1, 1) and slot 4 the centre. A sum of 1 and equal shares put both at
    // 0.5.
    EXPECT_NEAR(w[2] + w[4], 1.0f, kTol);
    EXPECT_NEAR(w[2], w[4], kTol);
}

TEST(BlendTree2D, DirectionalUsesTheEnclosingPairAndTheCentre) {
    const std::vector<glm::vec2> p = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}, {0, 0}};
    ExpectWeights(W2(BlendTreeType::SimpleDirectional2D, p, {0, 0}), {0, 0, 0, 0, 1}, "centre");
    ExpectWeights(W2(BlendTreeType::SimpleDirectional2D, p, {1, 0}), {0, 1, 0, 0, 0}, "east");
    ExpectWeights(W2(BlendTreeType::SimpleDirectional2D, p, {0.5f, 0.5f}), {0.5f, 0.5f, 0, 0, 0},
                  "on the outer edge");
    // 0.25 of north plus 0.25 of east already gives this point, which leaves 0.5 for the centre.
    ExpectWeights(W2(BlendTreeType::SimpleDirectional2D, p, {0.25f, 0.25f}),
                  {0.25f, 0.25f, 0, 0, 0.5f}, "inside the triangle");
    ExpectWeights(W2(BlendTreeType::SimpleDirectional2D, p, {2, 2}), {0.5f, 0.5f, 0, 0, 0},
                  "beyond the edge");
    // Without a centre child the centre's share goes to the pair.
    const std::vector<glm::vec2> noCentre(p.begin(), p.end() - 1);
    // The raw shares are 0.3 north and 0.1 east; divided by their sum, 0.4, they become 0.75 and
    // 0.25.
    ExpectWeights(W2(BlendTreeType::SimpleDirectional2D, noCentre, {0.1f, 0.3f}),
                  {0.75f, 0.25f, 0, 0}, "no centre");
    // The zero input has no direction to pick a pair by, so all four share equally.
    ExpectWeights(W2(BlendTreeType::SimpleDirectional2D, noCentre, {0, 0}),
                  {0.25f, 0.25f, 0.25f, 0.25f}, "no centre, at the centre");
}

TEST(BlendTree2D, WeightsAreNeverNegativeAndAlwaysSumToOne) {
    for (BlendTreeType type :
         {BlendTreeType::FreeformCartesian2D, BlendTreeType::SimpleDirectional2D}) {
        // Steps of 0.25 are exact in binary, so the sweep lands exactly on the children as well as
        // between and outside them.
        for (float x = -2.0f; x <= 2.0f; x += 0.25f) {
            for (float y = -2.0f; y <= 2.0f; y += 0.25f) {
                const auto w = W2(type, kSquare, {x, y});
                for (float v : w) EXPECT_GE(v, -kTol) << x << "," << y;
                EXPECT_NEAR(std::accumulate(w.begin(), w.end(), 0.0f), 1.0f, kTol)
                    << static_cast<int>(type) << " at " << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace engine
