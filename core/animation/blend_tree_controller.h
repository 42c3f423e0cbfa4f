#pragma once
// Moves an animator's blend-tree parameters smoothly to the values authored for a named
// state (the first-person hands: HandsAnimationType), one-dimensional or two-dimensional.
//
//   _controller = std::make_unique<BlendTree2DController<HandsAnimationType>>(animator,
//                                                                            _blendTreeDatas);
//   _controller->SetState(HandsAnimationType::Run1, 0.4f, [this] { RunAnimation(); });
//
// There is one running 2-D transition and one running 1-D transition per controller; a
// new one replaces the running one of its kind. Only the latest SetState's completion ever
// runs. All timers run on real time when, as they start, the game's time scale is below 1
// (a slow motion or a pause must not stall the hands), and on game time otherwise.

#include "core/animation/param_tweens.h"
#include "core/helpers/action.h"
#include "core/helpers/enum_extensions.h"
#include "engine/core/object.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Animator;
}

namespace fletch {

enum class BlendTreeType : int32_t { _1D = 0, _2D = 1 };

template <>
struct EnumNames<BlendTreeType> {
    static constexpr std::string_view TypeName = "BlendTreeType";
    static constexpr std::array<EnumEntry<BlendTreeType>, 2> Values{{
        {BlendTreeType::_1D, "_1D"},
        {BlendTreeType::_2D, "_2D"},
    }};
};

// Authored per state: the parameter values the state stands for.
template <NamedEnum T>
struct BlendTreeData {
    T Key{};
    fletch::BlendTreeType BlendTreeType = fletch::BlendTreeType::_1D;
    glm::vec2 Value2D{0.0f};          // target of a 2-D entry
    std::string FirstKeyAnimator2D;   // float parameter taking Value2D.x
    std::string SecondKeyAnimator2D;  // float parameter taking Value2D.y
    float Value = 0;                  // target of a 1-D entry
    std::string KeyAnimator;          // float parameter of a 1-D entry
    bool IsResetOnStart1D = false;    // a 1-D entry first sets its parameter to 0

    // Authoring label: "Run1 | _2D".
    std::string GetFoldoutGroupName() const {
        return std::string(EnumExtensions::Name(Key)) + " | " +
               std::string(EnumExtensions::Name(BlendTreeType));
    }
};

namespace detail {
float AnimatorGetFloat(engine::Animator& a, std::string_view name);
void BlendTreeSetFloat(engine::Animator& a, std::string_view name, float value);
engine::Ref<engine::Animator> BlendTreeAnimatorRef(engine::Animator* a);
// The game's rule for timers that must not stall in slow motion: time scale below 1.
bool IsIndependentUpdate();
}  // namespace detail

template <NamedEnum T>
class BlendTree2DController {
public:
    // `blendTreeDatas` is the owner's list, read at every SetState; it must outlive this.
    BlendTree2DController(engine::Animator* animator,
                          const std::vector<BlendTreeData<T>>& blendTreeDatas)
        : _animator(detail::BlendTreeAnimatorRef(animator)), _blendTreeDatas(&blendTreeDatas) {}
    ~BlendTree2DController() {
        _changeStateTween2D.Kill();
        _changeStateTween1D.Kill();
        _waitOnComplete.Kill();
    }
    BlendTree2DController(const BlendTree2DController&) = delete;
    BlendTree2DController& operator=(const BlendTree2DController&) = delete;

    // The state before the latest SetState, and the latest (initially the value 0).
    T LastState() const { return _lastState; }
    T CurrentState() const { return _currentState; }

    // Raised on every SetState with the new state.
    Action<T> OnChangedState;

    // Records the state, raises OnChangedState, restarts the completion delay of `duration`
    // seconds (onComplete runs when it ends; an earlier pending one never runs) and starts
    // the transitions of every entry of the state, in list order.
    void SetState(T state, float duration, std::function<void()> onComplete = {}) {
        _lastState = _currentState;
        _currentState = state;
        OnChangedState.Invoke(state);
        _waitOnComplete.Kill();
        for (const BlendTreeData<T>& data : *_blendTreeDatas) {
            if (data.Key != state) continue;
            if (data.BlendTreeType == fletch::BlendTreeType::_2D) {
                Set2D(duration, data);
            } else {
                Set1D(duration, data);
            }
        }
        // Started after the transitions, so that on the frame they end they reach their
        // targets before the completion runs (which may start the next state).
        _waitOnComplete =
            ParamTweens::Start(duration, detail::IsIndependentUpdate(), nullptr, [onComplete] {
                if (onComplete) onComplete();
            });
    }

    // From the animator's current pair of parameters to Value2D, with the default ease.
    void Set2D(float duration, const BlendTreeData<T>& data) {
        engine::Animator* animator = _animator.Get();
        if (!animator) return;
        const glm::vec2 start(detail::AnimatorGetFloat(*animator, data.FirstKeyAnimator2D),
                              detail::AnimatorGetFloat(*animator, data.SecondKeyAnimator2D));
        const glm::vec2 target = data.Value2D;
        const std::string first = data.FirstKeyAnimator2D, second = data.SecondKeyAnimator2D;
        _changeStateTween2D.Kill();
        engine::Ref<engine::Animator> ref = _animator;
        _changeStateTween2D = ParamTweens::Start(
            duration, detail::IsIndependentUpdate(),
            [ref, start, target, first, second](float p) {
                engine::Animator* a = ref.Get();
                if (!a) return;
                const glm::vec2 v = start + (target - start) * EaseOutQuad(p);
                detail::BlendTreeSetFloat(*a, first, v.x);
                detail::BlendTreeSetFloat(*a, second, v.y);
            },
            nullptr);
    }

    // From the animator's current value (or 0 with IsResetOnStart1D) to Value, in-out sine.
    void Set1D(float duration, const BlendTreeData<T>& data) {
        engine::Animator* animator = _animator.Get();
        if (!animator) return;
        if (data.IsResetOnStart1D) detail::BlendTreeSetFloat(*animator, data.KeyAnimator, 0.0f);
        const float start = detail::AnimatorGetFloat(*animator, data.KeyAnimator);
        const float target = data.Value;
        const std::string key = data.KeyAnimator;
        _changeStateTween1D.Kill();
        engine::Ref<engine::Animator> ref = _animator;
        _changeStateTween1D = ParamTweens::Start(
            duration, detail::IsIndependentUpdate(),
            [ref, start, target, key](float p) {
                if (engine::Animator* a = ref.Get())
                    detail::BlendTreeSetFloat(*a, key, start + (target - start) * EaseInOutSine(p));
            },
            nullptr);
    }

private:
    engine::Ref<engine::Animator> _animator;
    const std::vector<BlendTreeData<T>>* _blendTreeDatas;
    ParamTweenHandle _changeStateTween2D;
    ParamTweenHandle _changeStateTween1D;
    ParamTweenHandle _waitOnComplete;
    T _lastState{};
    T _currentState{};
};

}  // namespace fletch
