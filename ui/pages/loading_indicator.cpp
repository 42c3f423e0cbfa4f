/*
 * Runs an endless tween sequence that writes each configured text to a label in turn, from Start
 * until the object is destroyed.
 */
#include "ui/pages/loading_indicator.h"

#include "engine/core/log.h"
#include "engine/ui/graphic.h"

namespace fletch {

void LoadingIndicator::Start() {
    if (!_text) _text = GetComponent<engine::Text>();
    if (!_text || _loadingTexts.empty()) {
        engine::Log::Error("LoadingIndicator on '{}': {}", GetSceneObject().Name(),
                           _text ? "_loadingTexts is empty" : "no _text to show the texts on");
        return;
    }
    // An endless loop needs time between its steps, so a delay of zero or less becomes 0.15. The
    // four default texts then take 0.6 seconds a round.
    const float delay = _delayChangeTexts > 0 ? _delayChangeTexts : 0.15f;
    engine::Text* text = _text;
    _sequenceLoading = engine::Tweens::Sequence();
    for (const std::string& s : _loadingTexts)
        _sequenceLoading.AppendCallback([text, s] { text->text = s; }).AppendInterval(delay);
    // Loading shows while the game is paused (advertisements): real time.
    _sequenceLoading.SetLoops(-1).SetUpdate(true).SetLink(&GetSceneObject());
}

void LoadingIndicator::OnDestroy() {
    _sequenceLoading.Kill();
}

}  // namespace fletch
