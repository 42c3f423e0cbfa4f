/*
 * Runs the controls that offer a reward for an advertisement. Readiness changes travel from the
 * advertising manager through OnRewardedUpdate to SetActiveLoading, which swaps the icon and the
 * spinner. A press goes from the button's click through Press to the manager, and a granted reward
 * comes back through OnRewarded to the callback given to Init. RewardedBlock chooses offer or
 * alternative each time it is enabled and keeps no-thanks hidden until BeginShowNoThanks, which
 * must therefore be called after enabling.
 */
#include "ui/rewarded/rewarded_block.h"

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_builders.h"
#include "engine/ui/selectable.h"
#include "services/advertising/advertising_manager.h"
#include "services/analytics/analytics_manager.h"

#include <glm/gtc/quaternion.hpp>

namespace fletch {

void RewardLoader::OnEnable() {
    AdvertisingManager* ads = AdvertisingManager::Instance();
    if (ads) {
        engine::Ref<RewardLoader> self = this;
        _readiness = ads->OnRewardedChangedState.Subscribe([self](bool loaded) {
            if (RewardLoader* l = self.Get()) l->OnRewardedUpdate(loaded);
        });
    }
    // Takes the present state at once instead of waiting for the next event. Without a manager
    // this counts as not ready, so the spinner shows.
    OnRewardedUpdate(ads && ads->IsRewardedReady());
}

// Readiness changes no longer arrive while disabled; OnEnable subscribes again and reads the state
// afresh.
void RewardLoader::OnDisable() {
    _readiness.Reset();
    _loadingAnimationTween.Kill();
}

void RewardLoader::OnDestroy() { _loadingAnimationTween.Kill(); }

void RewardLoader::OnRewardedUpdate(bool isLoaded) { SetActiveLoading(!isLoaded); }

bool RewardLoader::IsLoadingShown() const { return _loading && _loading->ActiveSelf(); }

// With _isReverseIconState the icon appears together with the spinner instead of in its place. The
// old tween is killed before a new one starts, so repeated calls never leave two tweens turning
// the same spinner.
void RewardLoader::SetActiveLoading(bool isActive) {
    if (_loading) _loading->SetActive(isActive);
    if (_icon) _icon->SetActive(_isReverseIconState ? isActive : !isActive);
    _loadingAnimationTween.Kill();
    if (!isActive || !_loading) return;
    engine::Transform* spinner = &_loading->GetTransform();
    spinner->SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    // Copied into the tween: a changed _rotationStep counts only from the next call.
    const float step = _rotationStep;
    // Keeps turning while game time stands still (unscaled time).
    _loadingAnimationTween =
        engine::Tweens::DelayedCall(
            std::max(0.01f, _loadAnimationDelay),
            [] {}, true)
            .SetLoops(-1)
            .OnStepComplete([spinner, step] {
                // The minus sign turns the mark clockwise. With 18 degrees every 0.05 s, 20 steps
                // make a full turn in about one second.
                spinner->SetLocalRotation(spinner->LocalRotation() *
                                          glm::angleAxis(glm::radians(-step), glm::vec3(0, 0, 1)));
            })
            .SetLink(_loading);
}

// Call it once per button: an earlier listener is not removed, so a second call would make one
// click ask for the reward twice.
void RewardButton::SetButton(engine::Button* button) {
    _button = button;
    engine::Ref<RewardButton> self = this;
    if (_button)
        _button->onClick.AddListener([self] {
            if (RewardButton* b = self.Get()) b->Press();
        });
}

void RewardButton::OnEnable() {
    RewardLoader::OnEnable();
    StartRoutine(ReportOffer(++_enableCount));
}

engine::Routine RewardButton::ReportOffer(uint64_t enabling) {
    // One offer per enabling, reported at the end of the frame if still on screen (the
    // routine also ends when the object is deactivated).
    co_await engine::WaitForEndOfFrame{};
    // Example: enabling sets the count to 1, disabling to 2 and enabling again to 3. A report
    // started with 1 no longer matches and ends; the one started with 3 is sent.
    if (_enableCount != enabling || !IsActiveAndEnabled()) co_return;
    if (AnalyticsManager* a = AnalyticsManager::Instance()) a->AnalyticsSendAdOfferId(_adRewardType);
}

void RewardButton::OnDisable() {
    ++_enableCount;  // a pending report of this enabling is dropped
    RewardLoader::OnDisable();
}

// The placement is read at the moment of the press. The grant may come much later, so the callback
// holds a Ref and does nothing if this button is gone by then.
void RewardButton::Press() {
    AdvertisingManager* ads = AdvertisingManager::Instance();
    if (!ads) return;
    engine::Ref<RewardButton> self = this;
    ads->TryShowRewarded(_adRewardType, [self](ChangeCondition) {
        if (RewardButton* b = self.Get()) b->OnRewarded.Invoke();
    });
}

// Old listeners are removed first, so a block that is set up again runs only the newest callbacks.
// This also drops listeners added to these two buttons elsewhere. On the reward button only
// OnRewarded is cleared; its click listener from SetButton stays.
void RewardedBlock::Init(AdRewardType adRewardType, std::function<void()> rewarded,
                         std::function<void()> noThanks) {
    if (_noThanksButton) {
        _noThanksButton->onClick.RemoveAllListeners();
        _noThanksButton->onClick.AddListener(noThanks);
    }
    if (_alternativeButton) {
        _alternativeButton->onClick.RemoveAllListeners();
        _alternativeButton->onClick.AddListener(noThanks);
    }
    if (_rewardedButton) {
        _rewardedButton->SetRewardType(adRewardType);
        _rewardedButton->OnRewarded.RemoveAllListeners();
        _rewardedButton->OnRewarded.AddListener(std::move(rewarded));
    }
}

void RewardedBlock::OnEnable() {
    const AdvertisingManager* ads = AdvertisingManager::Instance();
    // Without the readiness check the offer shows even when no advertisement is loaded.
    if (!_isCheckOnRewardedReady || (ads && ads->IsRewardedReady()))
        EnableRewarded();
    else
        EnableAlternative();
    if (_parentButtons) _parentButtons->interactable = true;
    _noThanks.Kill();
    // Alpha 0 alone would leave an unseen button that still takes presses, so input is switched
    // off as well.
    if (_noThanksCanvasGroup) {
        _noThanksCanvasGroup->alpha = 0.0f;
        _noThanksCanvasGroup->interactable = false;
        _noThanksCanvasGroup->blocksRaycasts = false;
    }
}

void RewardedBlock::OnDestroy() { _noThanks.Kill(); }

void RewardedBlock::EnableRewarded() {
    if (_rewaededLoadedParent) _rewaededLoadedParent->SetActive(true);
    if (_alternativeParent) _alternativeParent->SetActive(false);
}

void RewardedBlock::EnableAlternative() {
    if (_rewaededLoadedParent) _rewaededLoadedParent->SetActive(false);
    if (_alternativeParent) _alternativeParent->SetActive(true);
}

void RewardedBlock::DisableAll() {
    if (_rewaededLoadedParent) _rewaededLoadedParent->SetActive(false);
    if (_alternativeParent) _alternativeParent->SetActive(false);
}

// Already true during the fade-in, as soon as alpha leaves 0; false throughout the delay before
// it.
bool RewardedBlock::IsNoThanksShown() const {
    return _noThanksCanvasGroup && _noThanksCanvasGroup->interactable &&
           _noThanksCanvasGroup->alpha > 0.0f;
}

// Killing the running sequence first lets a call restart the delay, or cut it short with
// isImmediate.
void RewardedBlock::BeginShowNoThanks(bool isImmediate) {
    engine::CanvasGroup* group = _noThanksCanvasGroup;
    if (!group) return;
    _noThanks.Kill();
    if (isImmediate) {
        group->interactable = true;
        group->blocksRaycasts = true;
        group->alpha = 1.0f;
        return;
    }
    const AdvertisingManager* ads = AdvertisingManager::Instance();
    const float delay = ads ? ads->NoThanksDelay() : 3.0f;
    // With the fallback delay of 3 s the button takes presses from 3.0 s, while still transparent,
    // and is fully visible at 3.3 s. The sequence runs in game time, so it waits while the game is
    // paused.
    _noThanks = engine::Tweens::Sequence()
                    .AppendInterval(delay)
                    .AppendCallback([group] {
                        group->interactable = true;
                        group->blocksRaycasts = true;
                    })
                    .Append(engine::Tweens::Float([group] { return group->alpha; },
                                                  [group](float a) { group->alpha = a; }, 1.0f,
                                                  kNoThanksFade)
                                .SetEase(engine::Ease::InOutSine))
                    .SetLink(&GetSceneObject());
}

void DressRewardButton(RewardLoader& loader, engine::Transform& button) {
    const glm::vec4 white{1.0f, 1.0f, 1.0f, 1.0f};
    engine::Image* badge = engine::CreateImage(button, "AdBadge", {0.10f, 0.12f, 0.26f, 0.95f},
                                               {0.0f, 1.0f}, {30.0f, -10.0f}, {120.0f, 70.0f});
    badge->cornerRadius = 24.0f;
    badge->outlineColor = white;
    badge->outlineWidth = 4.0f;
    // The marks ignore raycasts so that they don't catch presses meant for the button beneath.
    badge->raycastTarget = false;
    engine::Image* play = engine::CreateImage(badge->GetTransform(), "Play", white, {0.5f, 0.5f},
                                              {-26.0f, 0.0f}, {30.0f, 30.0f});
    play->shape = engine::ImageShape::Play;
    play->raycastTarget = false;
    engine::RectTransform* label = engine::CreateUiElement(badge->GetTransform(), "Label",
                                                           {0.5f, 0.5f}, {16.0f, 0.0f},
                                                           {70.0f, 60.0f});
    engine::CreateText(label->GetTransform(), "Text", "AD", 36.0f, white,
                       engine::TextAnchor::MiddleCenter, true)
        ->raycastTarget = false;
    // Same anchor and offset as the badge, so one replaces the other on the spot.
    engine::Image* spinner = engine::CreateImage(button, "Loading", white, {0.0f, 1.0f},
                                                 {30.0f, -10.0f}, {64.0f, 64.0f});
    spinner->shape = engine::ImageShape::Ring;
    spinner->thickness = 10.0f;
    spinner->raycastTarget = false;
    // A plain ring would look still while turning; this notch in the badge's dark colour makes the
    // motion visible.
    engine::Image* gap = engine::CreateImage(spinner->GetTransform(), "Gap",
                                             {0.10f, 0.12f, 0.26f, 1.0f}, {0.5f, 1.0f},
                                             {0.0f, -6.0f}, {18.0f, 16.0f});
    gap->raycastTarget = false;
    loader._icon = &badge->GetSceneObject();
    loader._loading = &spinner->GetSceneObject();
    loader._loadAnimationDelay = 0.05f;  // real seconds: a smooth turn
    loader._rotationStep = 18.0f;        // degrees per step
    loader._loading->SetActive(false);
}

}  // namespace fletch
