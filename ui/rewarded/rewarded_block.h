#pragma once
// The pieces of every control that offers a reward for watching an advertisement:
// RewardLoader spins a loading mark while no rewarded advertisement is ready, RewardButton
// carries the placement, reports the offer when shown and asks for the reward when pressed,
// RewardedBlock groups the offer with a no-thanks button shown after a delay and an
// alternative shown when no advertisement can be offered.

#include "core/helpers/action.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_types.h"
#include "services/advertising/ad_types.h"

#include <functional>

namespace engine {
class Button;
class CanvasGroup;
class Transform;
}  // namespace engine

namespace fletch {

class RewardLoader : public engine::Behaviour {
public:
    engine::SceneObject* _loading = nullptr;  // the spinner
    bool _isReverseIconState = false;
    engine::SceneObject* _icon = nullptr;     // optional: the placement's icon
    float _loadAnimationDelay = 0.3f;         // real seconds between two turns, > 0
    float _rotationStep = 0.25f;              // degrees of one turn

    virtual void OnRewardedUpdate(bool isLoaded);
    virtual void SetActiveLoading(bool isActive);
    bool IsLoadingShown() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    engine::Tween _loadingAnimationTween;
    Subscription _readiness;
};

class RewardButton : public RewardLoader {
public:
    AdRewardType _adRewardType = AdRewardType::other;
    engine::UiEvent<> OnRewarded;  // invoked when the reward is granted

    void SetRewardType(AdRewardType type) { _adRewardType = type; }
    AdRewardType RewardType() const { return _adRewardType; }
    // The press: asks the advertising manager for the reward.
    void Press();
    // The button this behaviour listens to (on its own object).
    void SetButton(engine::Button* button);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Routine ReportOffer(uint64_t enabling);
    engine::Button* _button = nullptr;
    uint64_t _enableCount = 0;  // tells one enabling from the next
};

class RewardedBlock : public engine::Behaviour {
public:
    static constexpr float kNoThanksFade = 0.3f;  // game seconds of the no-thanks fade-in

    bool _isCheckOnRewardedReady = false;
    engine::CanvasGroup* _parentButtons = nullptr;
    engine::SceneObject* _rewaededLoadedParent = nullptr;  // the offer
    engine::SceneObject* _alternativeParent = nullptr;     // optional: instead of the offer
    RewardButton* _rewardedButton = nullptr;
    engine::Button* _noThanksButton = nullptr;
    engine::CanvasGroup* _noThanksCanvasGroup = nullptr;
    engine::Button* _alternativeButton = nullptr;  // optional

    RewardButton* GetRewardButton() const { return _rewardedButton; }
    void Init(AdRewardType adRewardType, std::function<void()> rewarded,
              std::function<void()> noThanks);
    void EnableRewarded();
    void EnableAlternative();
    void DisableAll();
    void BeginShowNoThanks(bool isImmediate);
    bool IsNoThanksShown() const;

protected:
    void OnEnable() override;
    void OnDestroy() override;

private:
    engine::Sequence _noThanks;
};

// Puts the advertisement marks on a reward button: a small "AD" badge at its top-left corner
// (the icon) and a spinner in its place while no advertisement is ready (the loader).
void DressRewardButton(RewardLoader& loader, engine::Transform& button);

}  // namespace fletch
