#pragma once
// Drives an engine Animator by enumeration values instead of text: the parameter set is the
// name of the value (EnemyAnimationType::Walk sets the trigger "Walk"). A parameter kind
// must be registered for an enumeration before values of it can be set:
//
//   _animatorController = std::make_unique<AnimatorController>(animator);
//   _animatorController->AddController<EnemyAnimationType>(AnimatorParamType::Trigger)
//       .AddController<EnemyIntAnimation>(AnimatorParamType::Int);
//   _animatorController->SetTrigger(EnemyAnimationType::Walk);
//
// Misuse (a second registration, setting an unregistered kind) writes an error line and
// leaves the animator alone. Every parameter change writes a debug line while
// OtherSettings.IsCoreDebugLog is on.

#include "core/helpers/enum_extensions.h"
#include "core/settings/core_log.h"
#include "engine/core/object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Animator;
}

namespace fletch {

enum class AnimatorParamType : int32_t { Float = 0, Int = 1, Bool = 2, Trigger = 3 };

template <>
struct EnumNames<AnimatorParamType> {
    static constexpr std::string_view TypeName = "AnimatorParamType";
    static constexpr std::array<EnumEntry<AnimatorParamType>, 4> Values{{
        {AnimatorParamType::Float, "Float"},
        {AnimatorParamType::Int, "Int"},
        {AnimatorParamType::Bool, "Bool"},
        {AnimatorParamType::Trigger, "Trigger"},
    }};
};

// The full name of an enumeration as error lines print it: the game's scripting namespace
// and the type, "Core.EnemyAnimationType". An enumeration may give its own by a
// `FullName` member of its EnumNames.
template <NamedEnum E>
std::string EnumFullName() {
    if constexpr (requires { EnumNames<E>::FullName; }) {
        return std::string(EnumNames<E>::FullName);
    } else {
        return "Core." + std::string(EnumExtensions::TypeName<E>());
    }
}

namespace detail {
// The engine calls, kept out of this header.
void AnimatorSetFloat(engine::Animator& a, std::string_view name, float value);
void AnimatorSetInteger(engine::Animator& a, std::string_view name, int value);
void AnimatorSetBool(engine::Animator& a, std::string_view name, bool value);
void AnimatorSetTrigger(engine::Animator& a, std::string_view name, bool value);
engine::Ref<engine::Animator> AnimatorRef(engine::Animator* a);
void LogControllerError(std::string_view kind, std::string_view typeName, std::string_view what);
inline const char* BoolText(bool b) {
    return b ? "True" : "False";
}
}  // namespace detail

class IAnimatorControllerBase {
public:
    virtual ~IAnimatorControllerBase() = default;
};

template <class T, class V>
class IAnimatorController : public IAnimatorControllerBase {
public:
    virtual void Call(engine::Animator& animator, T trigger, V value) = 0;
};

template <NamedEnum T, class V>
class AnimatorFloatController final : public IAnimatorController<T, V> {
public:
    void Call(engine::Animator& animator, T trigger, V value) override {
        const float f = static_cast<float>(value);
        const std::string_view name = EnumExtensions::Name(trigger);
        detail::AnimatorSetFloat(animator, name, f);
        CoreDebugLog("AnimatorController: called float {} with value {}", name, f);
    }
};

template <NamedEnum T, class V>
class AnimatorIntController final : public IAnimatorController<T, V> {
public:
    void Call(engine::Animator& animator, T trigger, V value) override {
        const int i = static_cast<int>(value);
        const std::string_view name = EnumExtensions::Name(trigger);
        detail::AnimatorSetInteger(animator, name, i);
        CoreDebugLog("AnimatorController: called int {} with value {}", name, i);
    }
};

template <NamedEnum T, class V>
class AnimatorBoolController final : public IAnimatorController<T, V> {
public:
    void Call(engine::Animator& animator, T trigger, V value) override {
        const bool b = static_cast<bool>(value);
        const std::string_view name = EnumExtensions::Name(trigger);
        detail::AnimatorSetBool(animator, name, b);
        CoreDebugLog("AnimatorController: called bool {} with value {}", name, detail::BoolText(b));
    }
};

// true sets the trigger, false resets it.
template <NamedEnum T, class V>
class AnimatorTriggerController final : public IAnimatorController<T, V> {
public:
    void Call(engine::Animator& animator, T trigger, V value) override {
        const bool b = static_cast<bool>(value);
        const std::string_view name = EnumExtensions::Name(trigger);
        detail::AnimatorSetTrigger(animator, name, b);
        CoreDebugLog("AnimatorController: called trigger {} with value {}", name,
                     detail::BoolText(b));
    }
};

class AnimatorController {
public:
    // The animator may be destroyed before this object; calls then do nothing.
    explicit AnimatorController(engine::Animator* animator)
        : _animator(detail::AnimatorRef(animator)) {}

    // Registers the controller of `paramType` for T; refused with an error line when one is
    // already registered. Returns this object so registrations chain.
    template <NamedEnum T>
    AnimatorController& AddController(AnimatorParamType paramType) {
        switch (paramType) {
            case AnimatorParamType::Float:
                Add<AnimatorFloatController<T, float>, T>("float");
                break;
            case AnimatorParamType::Int:
                Add<AnimatorIntController<T, int>, T>("int");
                break;
            case AnimatorParamType::Bool:
                Add<AnimatorBoolController<T, bool>, T>("bool");
                break;
            case AnimatorParamType::Trigger:
                Add<AnimatorTriggerController<T, bool>, T>("trigger");
                break;
        }
        return *this;
    }

    template <NamedEnum T>
    void SetFloat(T name, float value) {
        Set<AnimatorFloatController<T, float>, T>("float", name, value);
    }
    template <NamedEnum T>
    void SetInt(T name, int value) {
        Set<AnimatorIntController<T, int>, T>("int", name, value);
    }
    template <NamedEnum T>
    void SetBool(T name, bool value) {
        Set<AnimatorBoolController<T, bool>, T>("bool", name, value);
    }
    // true sets the trigger, false resets it.
    template <NamedEnum T>
    void SetTrigger(T name, bool value = true) {
        Set<AnimatorTriggerController<T, bool>, T>("trigger", name, value);
    }

    // Resets every trigger named by a value of T, in declaration order. Does nothing (and
    // says nothing) without a trigger registration for T.
    template <NamedEnum T>
    void ResetAllTriggers() {
        auto* c = FindController<AnimatorTriggerController<T, bool>>();
        engine::Animator* animator = _animator.Get();
        if (!c || !animator) return;
        for (T value : EnumExtensions::Values<T>()) c->Call(*animator, value, false);
    }

    // Registered controllers, in registration order.
    size_t ControllerCount() const { return _controllers.size(); }

private:
    template <class C>
    C* FindController() const {
        for (const auto& c : _controllers)
            if (auto* found = dynamic_cast<C*>(c.get())) return found;
        return nullptr;
    }
    template <class C, class T>
    void Add(std::string_view kind) {
        if (FindController<C>()) {
            detail::LogControllerError(kind, EnumFullName<T>(), "is already added!");
            return;
        }
        _controllers.push_back(std::make_unique<C>());
    }
    template <class C, class T, class V>
    void Set(std::string_view kind, T name, V value) {
        C* c = FindController<C>();
        if (!c) {
            detail::LogControllerError(kind, EnumFullName<T>(), "is not added!");
            return;
        }
        if (engine::Animator* animator = _animator.Get()) c->Call(*animator, name, value);
    }

    engine::Ref<engine::Animator> _animator;
    std::vector<std::unique_ptr<IAnimatorControllerBase>> _controllers;
};

}  // namespace fletch
