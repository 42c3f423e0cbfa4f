/*
 * Passes the header templates' typed calls on to the engine's animator and log, so the header can
 * do with a forward declaration of Animator.
 */
#include "core/animation/animator_controller.h"

#include "engine/animation/animator.h"
#include "engine/core/log.h"

namespace fletch::detail {

void AnimatorSetFloat(engine::Animator& a, std::string_view name, float value) {
    a.SetFloat(name, value);
}
void AnimatorSetInteger(engine::Animator& a, std::string_view name, int value) {
    a.SetInteger(name, value);
}
void AnimatorSetBool(engine::Animator& a, std::string_view name, bool value) {
    a.SetBool(name, value);
}
void AnimatorSetTrigger(engine::Animator& a, std::string_view name, bool value) {
    // ResetAllTriggers passes false for each value and relies on the reset branch.
    if (value) {
        a.SetTrigger(name);
    } else {
        a.ResetTrigger(name);
    }
}
engine::Ref<engine::Animator> AnimatorRef(engine::Animator* a) {
    // Built here, where Animator is a complete type.
    return engine::Ref<engine::Animator>(a);
}
void LogControllerError(std::string_view kind, std::string_view typeName, std::string_view what) {
    engine::Log::Error("AnimatorController: {} controller {} {}", kind, typeName, what);
}

}  // namespace fletch::detail
