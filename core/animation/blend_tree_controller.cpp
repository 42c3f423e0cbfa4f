/*
 * Forwards the blend-tree template's calls to the animator and the game clock, so the header gets
 * by with a forward declaration of the animator and no clock include.
 */
#include "core/animation/blend_tree_controller.h"

#include "engine/animation/animator.h"
#include "engine/core/time.h"

namespace fletch::detail {

float AnimatorGetFloat(engine::Animator& a, std::string_view name) {
    return a.GetFloat(name);
}
void BlendTreeSetFloat(engine::Animator& a, std::string_view name, float value) {
    a.SetFloat(name, value);
}
engine::Ref<engine::Animator> BlendTreeAnimatorRef(engine::Animator* a) {
    return engine::Ref<engine::Animator>(a);
}
bool IsIndependentUpdate() {
    return engine::Time::TimeScale() < 1.0f;
}

}  // namespace fletch::detail
