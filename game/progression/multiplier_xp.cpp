/*
 * Turns the needle with an endless yoyo tween and reads its angle back each frame to pick the
 * factor for the label. Pausing the tween freezes the angle, so later updates go on giving the
 * same factor.
 */
#include "game/progression/multiplier_xp.h"

#include "engine/ui/graphic.h"

#include <fmt/format.h>

namespace fletch {

void MultiplierXp::OnEnable() {
    RestartAnimation();
}

void MultiplierXp::OnDestroy() {
    _animation.Kill();
}

void MultiplierXp::SetSwingAngle(float degrees) {
    _swingAngle = degrees;
    if (!_needle) return;
    glm::vec3 e = _needle->LocalEulerAngles();
    e.z = degrees;
    _needle->SetLocalEulerAngles(e);
}

void MultiplierXp::RestartAnimation() {
    _animation.Kill();
    if (!_needle) return;
    SetSwingAngle(-kSwingAngle);
    _animation =
        engine::Tweens::Float([this] { return _swingAngle; }, [this](float v) { SetSwingAngle(v); },
                              kSwingAngle, kSwingHalfTime)
            .SetEase(engine::Ease::InOutSine)
            .SetLoops(-1, engine::LoopType::Yoyo)
            .SetLink(&GetSceneObject());
}

void MultiplierXp::SelectMultiplier() {
    _animation.Pause();
}

void MultiplierXp::Update() {
    if (_needle) {
        const float z = _needle->LocalEulerAngles().z;
        for (const MultiplierContainer& c : _multiplierContainers) {
            // At exactly 15 degrees the default table gives 5, as that range is listed before the
            // one worth 3. An angle in no range keeps the last factor.
            if (c.AngleDiapason.y <= z && z <= c.AngleDiapason.x) {
                LastMuiltiplier = c.MultiplyValue;
                break;
            }
        }
    }
    if (_xpCountText) {
        // The cast drops the fraction: 2.5 times 25 XP shows 62.
        _xpCountText->text =
            fmt::format("GET\n{}", static_cast<int>(LastMuiltiplier * static_cast<float>(_xp)));
    }
}

}  // namespace fletch
