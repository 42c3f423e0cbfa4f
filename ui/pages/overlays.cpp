/*
 * Holds the small screens laid over the game: a fade, a blood overlay, the tap that starts a
 * level, a level label and a timer. FadeScreen does the most: Fade either sets the end state at
 * once or starts Run, which moves _alpha frame by frame, hides the object at zero and then calls
 * back.
 */
#include "ui/pages/fade_screen.h"
#include "ui/pages/gameplay_page.h"
#include "ui/pages/tap_to_start.h"

#include "core/prefs/prefs_container.h"
#include "engine/core/engine.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_types.h"
#include "game/progression/progression.h"
#include "services/analytics/analytics_manager.h"

#include <algorithm>

namespace fletch {

void GameplayPage::OnEnable() { _levelText = "LEVEL " + std::to_string(PrefsContainer::Level + 1); }

void FadeScreen::Fade(bool isVisible, float fadeTime, std::function<void()> onComplete) {
    // The running fade is stopped first, so two routines never write _alpha together.
    StopRoutine(_fade);
    if (isVisible) GetSceneObject().SetActive(true);
    const float to = isVisible ? 1.0f : 0.0f;
    // With no time to spend or an inactive parent the end state is set here, and the callback runs
    // before Fade returns.
    if (fadeTime <= 0 || !GetSceneObject().ActiveInHierarchy()) {
        _alpha = to;
        if (!isVisible) GetSceneObject().SetActive(false);
        if (onComplete) onComplete();
        return;
    }
    _fade = StartRoutine(Run(_alpha, to, fadeTime, std::move(onComplete)));
}

engine::Routine FadeScreen::Run(float from, float to, float duration,
                                std::function<void()> onComplete) {
    float t = 0;
    while (t < duration) {
        co_await engine::WaitForFrame{};
        t += engine::Time::DeltaTime();
        // From 0.4 to 1 at half time this gives 0.7; the cap stops a long last frame from
        // overshooting.
        _alpha = from + (to - from) * std::min(1.0f, t / duration);
    }
    _alpha = to;
    // Deactivating ends this routine, so take the callback out first.
    std::function<void()> done = std::move(onComplete);
    if (to == 0.0f) GetSceneObject().SetActive(false);
    if (done) done();
}

void BloodScreen::Show(float fadeTime, float stayOnScreen) {
    GetSceneObject().SetActive(true);
    _alpha = 1;
}

void BloodScreen::Hide() {
    _alpha = 0;
    GetSceneObject().SetActive(false);
}

void TapToStart::PointerClick() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    LevelManager* lm = gm->GetLevelManager();
    // Without a LevelManager the type stays Nan, and the start is still reported.
    const LevelType type = lm ? lm->CurrentLevel().Type : LevelType::Nan;
    if (AnalyticsManager* a = AnalyticsManager::Instance()) {
        const GiftController* gifts = gm->GetGiftController();
        a->AnalyticsSendLevelStart(PrefsContainer::Level,
                                   gifts ? gifts->SelectedBowEffectData().NameInUI : "",
                                   gifts ? gifts->SelectedHandGiftData().NameInUI : "",
                                   EnumExtensions::Name(type));
    }
    gm->SetGameStateIfChanged(GameState::Gameplay);
    if (lm && lm->CurrentLevel().GetLevelBase()) lm->CurrentLevel().GetLevelBase()->LevelStart();
}

void UiTimer::SetTime(int time) {
    if (time == _lastTime) return;
    _lastTime = time;
    _isLow = time <= _lowTimeValue;
}

}  // namespace fletch
