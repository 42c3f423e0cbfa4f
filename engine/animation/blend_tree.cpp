/*
 * Turns a blend tree's parameter values into one weight per child. The 1-D function interpolates
 * between the two thresholds around the value; the 2-D one sizes and zeroes the output, settles
 * the empty and single-child cases, then hands over to the directional or the gradient-band
 * solver. Both solvers rely on that preparation, since they index the output by child without
 * resizing it.
 */
#include "engine/animation/blend_tree.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace engine {
namespace {

constexpr float kCentre = 1e-5f;  // a child closer than this to (0, 0) is the centre child
constexpr float kPi = 3.14159265358979f;

void Normalise(std::vector<float>& w) {
    const float sum = std::accumulate(w.begin(), w.end(), 0.0f);
    if (sum <= 0) return;
    for (float& x : w) x /= sum;
}

void Freeform(const std::vector<glm::vec2>& p, glm::vec2 input, std::vector<float>& out) {
    const size_t n = p.size();
    for (size_t i = 0; i < n; ++i) {
        float h = 1.0f;
        for (size_t j = 0; j < n; ++j) {
            if (j == i) continue;
            const glm::vec2 ij = p[j] - p[i];
            const float len2 = glm::dot(ij, ij);
            if (len2 < 1e-12f) continue;  // two children on one spot share it
            // For children at (0, 0) and (1, 0) and input (0.25, 0), the first gets 1 - 0.25 =
            // 0.75 and the second 0.25. Clamping keeps an input beyond a child from pushing a
            // weight outside 0..1.
            h = std::min(h, std::clamp(1.0f - glm::dot(input - p[i], ij) / len2, 0.0f, 1.0f));
        }
        out[i] = h;
    }
    if (std::accumulate(out.begin(), out.end(), 0.0f) <= 0) {
        // Cannot happen inside the children's hull; outside it, the nearest child plays.
        size_t best = 0;
        for (size_t i = 1; i < n; ++i)
            if (glm::distance(p[i], input) < glm::distance(p[best], input)) best = i;
        std::fill(out.begin(), out.end(), 0.0f);
        out[best] = 1.0f;
    }
    Normalise(out);
}

// The share of a lone direction: the input's projection on it, capped at the child.
float Along(glm::vec2 dir, glm::vec2 input) {
    return std::clamp(glm::dot(input, dir) / glm::dot(dir, dir), 0.0f, 1.0f);
}

void Directional(const std::vector<glm::vec2>& p, glm::vec2 input, std::vector<float>& out) {
    int centre = -1;
    std::vector<size_t> dirs;
    for (size_t i = 0; i < p.size(); ++i) {
        if (glm::length(p[i]) < kCentre) {
            if (centre < 0) centre = static_cast<int>(i);
        } else {
            dirs.push_back(i);
        }
    }
    if (dirs.empty()) {
        out[centre] = 1.0f;
        return;
    }
    if (glm::length(input) < kCentre) {
        if (centre >= 0) {
            out[centre] = 1.0f;
        } else {
            for (size_t i : dirs) out[i] = 1.0f / static_cast<float>(dirs.size());
        }
        return;
    }
    // atan2 yields -pi..pi; moving negative angles up by a full turn leaves a single wrap, between
    // the last and the first sorted direction.
    auto angleOf = [](glm::vec2 v) {
        float a = std::atan2(v.y, v.x);
        return a < 0 ? a + 2 * kPi : a;
    };
    std::sort(dirs.begin(), dirs.end(),
              [&](size_t a, size_t b) { return angleOf(p[a]) < angleOf(p[b]); });
    const float at = angleOf(input);
    // The pair (a, b) of neighbouring directions, counter-clockwise, that encloses the input.
    size_t a = dirs.back(), b = dirs.front();
    // The pair set above covers the wrap: with children at 0, 90, 180 and 270 degrees and the
    // input at 315, no step here matches, so a = 270 and b = 0 remain, and their gap of -270
    // becomes 90 below.
    for (size_t k = 0; k + 1 < dirs.size(); ++k) {
        if (at >= angleOf(p[dirs[k]]) && at < angleOf(p[dirs[k + 1]])) {
            a = dirs[k];
            b = dirs[k + 1];
            break;
        }
    }
    float gap = angleOf(p[b]) - angleOf(p[a]);
    if (gap <= 0) gap += 2 * kPi;
    float wa = 0, wb = 0;
    // From about half a turn on, det below would be near zero or negative. A lone direction also
    // lands here, with a == b.
    if (dirs.size() == 1 || gap >= kPi - 1e-4f) {
        // No triangle encloses the input: the nearer direction alone, by projection.
        const float da = glm::dot(glm::normalize(p[a]), glm::normalize(input));
        const float db = glm::dot(glm::normalize(p[b]), glm::normalize(input));
        if (da >= db) {
            wa = Along(p[a], input);
        } else {
            wb = Along(p[b], input);
        }
    } else {
        // Solves input = wa * p[a] + wb * p[b]. With p[a] = (1, 0), p[b] = (0, 1) and input (0.25,
        // 0.5), det is 1, wa 0.25 and wb 0.5, which leaves 0.25 for the centre.
        const float det = p[a].x * p[b].y - p[a].y * p[b].x;
        wa = (input.x * p[b].y - input.y * p[b].x) / det;
        wb = (p[a].x * input.y - p[a].y * input.x) / det;
        wa = std::max(wa, 0.0f);
        wb = std::max(wb, 0.0f);
        const float sum = wa + wb;
        if (sum > 1.0f) {  // beyond the outer edge
            wa /= sum;
            wb /= sum;
        }
    }
    const float rest = 1.0f - wa - wb;
    if (centre >= 0) {
        out[centre] = rest;
    } else if (wa + wb > 0) {
        const float sum = wa + wb;
        wa /= sum;
        wb /= sum;
    }
    // Added, not assigned: with a single direction a and b are the same child, and assigning wb =
    // 0 would wipe out wa.
    out[a] += wa;
    out[b] += wb;
}

}  // namespace

void BlendWeights1D(const std::vector<float>& thresholds, float value, std::vector<float>& out) {
    const size_t n = thresholds.size();
    out.assign(n, 0.0f);
    if (n == 0) return;
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t{0});
    // Indices are sorted so that weights can be written in the caller's order. Among equal
    // thresholds the first listed plays at the low end, the last listed at the high end.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return thresholds[a] < thresholds[b]; });
    if (value <= thresholds[order.front()]) {
        out[order.front()] = 1.0f;
        return;
    }
    if (value >= thresholds[order.back()]) {
        out[order.back()] = 1.0f;
        return;
    }
    for (size_t k = 0; k + 1 < n; ++k) {
        const float lo = thresholds[order[k]], hi = thresholds[order[k + 1]];
        // hi > lo skips pairs of equal thresholds, which would divide by zero. Thresholds 0, 1, 3
        // at value 1.5 give u = 0.25 and weights 0, 0.75, 0.25.
        if (value >= lo && value <= hi && hi > lo) {
            const float u = (value - lo) / (hi - lo);
            out[order[k]] = 1.0f - u;
            out[order[k + 1]] = u;
            return;
        }
    }
}

void BlendWeights2D(BlendTreeType type, const std::vector<glm::vec2>& positions, glm::vec2 input,
                    std::vector<float>& out) {
    out.assign(positions.size(), 0.0f);
    if (positions.empty()) return;
    if (positions.size() == 1) {
        out[0] = 1.0f;
        return;
    }
    if (type == BlendTreeType::SimpleDirectional2D) {
        Directional(positions, input, out);
    } else {
        Freeform(positions, input, out);
    }
}

}  // namespace engine
