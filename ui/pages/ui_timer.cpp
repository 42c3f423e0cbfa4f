/*
 * Builds the bonus-level countdown pill and keeps its label in step with the seconds passed to
 * SetTime. Create makes a pill that takes no touches and hands its label to the timer; each
 * changed value then rewrites the text, picks the colour and restarts the pop.
 */
#include "ui/pages/ui_timer.h"

#include "engine/core/engine.h"
#include "engine/ui/graphic.h"
#include "ui/ui_style.h"

#include <string>

namespace fletch {

UiTimer* UiTimer::Create(engine::Transform& parent, float position) {
    engine::BuildScope scope(parent.GetSceneObject().GetEngine());
    engine::Image* pill =
        engine::CreateImage(parent, "BonusLevelTimer", {0.05f, 0.06f, 0.16f, 0.6f}, {0.5f, 1.0f},
                            {0.0f, -position}, {300.0f, 140.0f});
    pill->cornerRadius = 70.0f;
    pill->raycastTarget = false;
    engine::Text* text =
        ui_style::CreateTitle(pill->GetTransform(), "Time", "", 96.0f, ui_style::kWhite,
                              {0.5f, 0.5f}, {0.0f, 0.0f}, {280.0f, 130.0f});
    auto* timer = pill->GetSceneObject().AddComponent<UiTimer>();
    timer->_timeText = text;
    return timer;
}

void UiTimer::SetTime(int time) {
    if (time == _lastTime) return;
    _lastTime = time;
    if (!_timeText) return;
    // Taken before the first tint, so a countdown that starts low, say at 5 with the default limit
    // of 10, still has the label's own colour to return to at 11 or more.
    if (!_startColor) _startColor = _timeText->color;
    _timeText->text = std::to_string(time);
    _timeText->color = time <= _lowTimeValue ? _lowTimeColor : *_startColor;
    _pop.Kill();
    engine::Transform& t = _timeText->GetTransform();
    _pop = engine::Tweens::Sequence()
               .Append(engine::Tweens::Scale(t, 1.1f, 0.15f).SetEase(engine::Ease::OutSine))
               .Append(engine::Tweens::Scale(t, 1.0f, 0.15f).SetEase(engine::Ease::InSine));
}

void UiTimer::OnDestroy() {
    _pop.Kill();
}

}  // namespace fletch
