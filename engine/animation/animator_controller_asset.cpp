/*
 * Finds a controller's parameters and states by name and checks that the controller's data is
 * consistent. Validate goes through the parameters, then each layer's states and after them its
 * transitions, resolving parameter names with FindParameter. It changes nothing and throws a
 * DataError at the first problem, so one call reports one fault, located by a path such as
 * "layers[0].states[2].speed". The order matters: later checks index with values that earlier ones
 * have proved to be in range.
 */
#include "engine/animation/animator_controller_asset.h"

#include "engine/assets/data_error.h"

#include <fmt/format.h>

namespace engine {

int AnimatorControllerAsset::FindParameter(std::string_view name) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

// Returns -1 for a layer out of range as well as for an unknown name, so a caller cannot tell the
// two apart. The index counts within that layer's states only.
int AnimatorControllerAsset::FindState(int layer, std::string_view name) const {
    if (layer < 0 || layer >= static_cast<int>(layers.size())) return -1;
    const auto& states = layers[layer].states;
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

namespace {

// Float parameters accept only Greater and Less; Int accepts these and the two equality modes.
bool ModeSuits(ConditionMode mode, AnimatorParameterType type) {
    switch (mode) {
        case ConditionMode::Greater:
        case ConditionMode::Less:
            return type == AnimatorParameterType::Float || type == AnimatorParameterType::Int;
        case ConditionMode::Equals:
        case ConditionMode::NotEquals:
            return type == AnimatorParameterType::Int;
        case ConditionMode::True:
        case ConditionMode::False:
            return type == AnimatorParameterType::Bool;
        case ConditionMode::Trigger:
            return type == AnimatorParameterType::Trigger;
    }
    // Reached only when the mode holds a value outside the cases above; such a condition is then
    // rejected.
    return false;
}

}  // namespace

void AnimatorControllerAsset::Validate() const {
    // Never returns, which is why the code after a failed check needs no else or early exit.
    auto fail = [&](const std::string& path, const std::string& problem) {
        throw DataError(file, path, problem);
    };
    auto floatParam = [&](const std::string& name, const std::string& path) {
        const int p = FindParameter(name);
        if (p < 0) fail(path, fmt::format("unknown parameter \"{}\"", name));
        if (parameters[p].type != AnimatorParameterType::Float)
            fail(path, fmt::format("parameter \"{}\" must be a Float", name));
    };
    // Compares each name with those before it, so the later duplicate is blamed: for A, B, A the
    // path is parameters[2].name. Unique names make the first match in FindParameter the only one.
    for (size_t i = 0; i < parameters.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (parameters[i].name == parameters[j].name)
                fail(fmt::format("parameters[{}].name", i),
                     fmt::format("parameter \"{}\" is declared twice", parameters[i].name));
    if (layers.empty()) fail("layers", "a controller needs at least one layer");
    for (size_t l = 0; l < layers.size(); ++l) {
        const AnimatorLayer& layer = layers[l];
        const std::string lp = fmt::format("layers[{}]", l);
        const int stateCount = static_cast<int>(layer.states.size());
        if (stateCount == 0) fail(lp + ".states", "a layer needs at least one state");
        if (layer.defaultState < 0 || layer.defaultState >= stateCount)
            fail(lp + ".defaultState", "no such state");
        if (layer.weight < 0 || layer.weight > 1) fail(lp + ".weight", "must be within 0..1");
        for (int s = 0; s < stateCount; ++s) {
            const AnimatorState& st = layer.states[s];
            const std::string sp = fmt::format("{}.states[{}]", lp, s);
            // Names need to be unique only within a layer; two layers may each have a state of the
            // same name.
            for (int o = 0; o < s; ++o)
                if (layer.states[o].name == st.name)
                    fail(sp + ".name", fmt::format("state \"{}\" is declared twice", st.name));
            if (st.speed < 0) fail(sp + ".speed", "must be at least 0");
            // An empty name means that no parameter drives the speed, so it is not looked up.
            if (!st.speedParameter.empty()) floatParam(st.speedParameter, sp + ".speedParameter");
            if (st.blendTree) {
                const BlendTree& tree = *st.blendTree;
                floatParam(tree.parameterX, sp + ".blendTree.parameterX");
                // A Simple1D tree may leave parameterY empty or unknown, as it is not checked.
                if (tree.type != BlendTreeType::Simple1D)
                    floatParam(tree.parameterY, sp + ".blendTree.parameterY");
                if (tree.children.empty())
                    fail(sp + ".blendTree.children", "a blend tree needs at least one child");
                for (size_t c = 0; c < tree.children.size(); ++c) {
                    const std::string cp = fmt::format("{}.blendTree.children[{}]", sp, c);
                    if (!tree.children[c].clip) fail(cp + ".clip", "no clip");
                    // Zero is refused here, though a state's speed may be 0.
                    if (tree.children[c].timeScale <= 0) fail(cp + ".timeScale", "must be above 0");
                }
            }
        }
        for (size_t t = 0; t < layer.transitions.size(); ++t) {
            const AnimatorTransition& tr = layer.transitions[t];
            const std::string tp = fmt::format("{}.transitions[{}]", lp, t);
            // kAnyState is accepted as a source before the range test; the destination below must
            // be a real state, and may equal the source.
            if (tr.from != kAnyState && (tr.from < 0 || tr.from >= stateCount))
                fail(tp + ".from", "no such state");
            if (tr.to < 0 || tr.to >= stateCount) fail(tp + ".to", "no such state");
            // With neither, nothing would determine when the transition starts.
            if (tr.conditions.empty() && !tr.hasExitTime)
                fail(tp, "a transition needs conditions or an exit time");
            // There is no upper limit, so 2.5 passes; without hasExitTime the value is ignored.
            if (tr.hasExitTime && tr.exitTime < 0) fail(tp + ".exitTime", "must be at least 0");
            if (tr.duration < 0) fail(tp + ".duration", "must be at least 0");
            if (tr.offset < 0 || tr.offset > 1) fail(tp + ".offset", "must be within 0..1");
            for (size_t c = 0; c < tr.conditions.size(); ++c) {
                const TransitionCondition& cond = tr.conditions[c];
                const std::string cp = fmt::format("{}.conditions[{}]", tp, c);
                const int p = FindParameter(cond.parameter);
                if (p < 0)
                    fail(cp + ".parameter",
                         fmt::format("unknown parameter \"{}\"", cond.parameter));
                // p is a valid index here because fail has thrown for -1. Equals on a Float
                // parameter, for example, ends at a path like
                // "layers[0].transitions[1].conditions[0].mode".
                if (!ModeSuits(cond.mode, parameters[p].type))
                    fail(cp + ".mode",
                         fmt::format("does not suit parameter \"{}\"", cond.parameter));
            }
        }
    }
}

}  // namespace engine
