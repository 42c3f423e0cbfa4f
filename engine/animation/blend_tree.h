#pragma once
// Blend trees: one animator state that mixes several clips by one or two float parameters.
//
// Simple1D        children sit on a line at `threshold`; the parameter value blends the two
//                 neighbouring children linearly and holds the end child outside the range.
// SimpleDirectional2D
//                 children sit at 2-D `position`s that are directions from the centre (at
//                 most one child at the centre, (0, 0)). The input blends the two children
//                 whose directions enclose it, and the centre child, by barycentric
//                 weights in the triangle they form; beyond the outer edge the centre gets
//                 nothing. Without a centre child its share is split between the two
//                 enclosing children in proportion to their weights, so the input at (0, 0)
//                 gives every directional child an equal share.
// FreeformCartesian2D
//                 children anywhere in the plane, blended by gradient bands: each child's
//                 weight is the smallest, over all other children, of how far the input is
//                 from the other child towards this one (1 at this child, 0 at the other),
//                 then the weights are normalised. A child at the input gets weight 1.
//
// All children of a tree play in step: they share one normalised time, and the state's
// length is the weighted mean of the children's lengths.

#include <glm/vec2.hpp>

#include <memory>
#include <string>
#include <vector>

namespace engine {

class AnimationClip;

enum class BlendTreeType { Simple1D = 0, SimpleDirectional2D = 1, FreeformCartesian2D = 2 };

struct BlendTreeChild {
    std::shared_ptr<const AnimationClip> clip;
    float threshold = 0;       // Simple1D: position on the parameter's line
    glm::vec2 position{0.0f};  // 2-D trees: position in the (x, y) parameter plane
    float timeScale = 1;       // speed of this child relative to the state, > 0
};

struct BlendTree {
    BlendTreeType type = BlendTreeType::Simple1D;
    std::string parameterX;  // float parameter; the only one of a 1-D tree
    std::string parameterY;  // float parameter of 2-D trees
    std::vector<BlendTreeChild> children;
};

// Weights of the children of a 1-D tree at `value`, written to `out` (same order as
// `thresholds`, summing to 1). Thresholds need not be sorted.
void BlendWeights1D(const std::vector<float>& thresholds, float value, std::vector<float>& out);
// Weights of the children of a 2-D tree of `type` at `input` (summing to 1).
void BlendWeights2D(BlendTreeType type, const std::vector<glm::vec2>& positions, glm::vec2 input,
                    std::vector<float>& out);

}  // namespace engine
