#pragma once
// The super-shot button on the gameplay overlay. It shows the persisted stock of super shots
// (a counter badge), a ring gauge that refills over _timeToCharge game seconds after each use
// (a fresh start reads as full), a pulsing glow ring while a charged super shot is ready, and
// on the super-shot lesson a bobbing pointing finger. A press with a full gauge, during play
// and standing at a station, spends one super shot and tells the bow (OnStartSuperShoot).
//
// With an empty stock the button offers a rewarded advertisement worth 3 super shots, through
// SetRewardedHook (the Game scene connects it to the advertising manager); without a hook the
// reward button shows on an empty stock and a press on it does nothing.
//
// The recharge is a Timer on the MonoUpdator: the scene that makes the button must have one.

#include "core/helpers/action.h"
#include "core/update/timer.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <functional>
#include <string>

namespace engine {
class Button;
class Image;
class RectTransform;
class Text;
class Transform;
}  // namespace engine

namespace fletch {

class SuperShoot : public engine::Behaviour {
public:
    static constexpr float kFullCharge = 0.99f;       // gauge fraction that counts as full
    static constexpr int kRewardedShots = 3;          // super shots a watched advertisement adds
    static constexpr float kPopupScale = 1.1f;        // the bounce's peak, times the rest size
    static constexpr float kPopupHalfTime = 0.2f;     // game s up, and again down
    static constexpr float kFingerBobHeight = 24.0f;  // canvas units the finger travels
    static constexpr float kFingerBobPeriod = 0.8f;   // real s of one bob
    static constexpr float kGlowPeriod = 1.0f;        // real s of one pulse of the glow ring

    // Tuning.
    float _timeToCharge = 10.0f;  // game s for the gauge to refill after a use, > 0

    // What a rewarded advertisement needs: it shows one and calls `onRewarded` once the
    // reward is granted (never when the player skips or no advertisement can be had).
    using RewardedHook = std::function<void(std::function<void()> onRewarded)>;

    SuperShoot();

    // Makes the button's parts under this object: the round "Press" button (labelled SUPER),
    // its gauge, glow, counter badge, reward button and the tutorial finger. `position` is
    // the button's centre from the bottom-right corner of the parent, canvas units.
    void BuildVisual(glm::vec2 position, float size);

    // (_timeToCharge - seconds left on the timer) / _timeToCharge, 0..1; a stopped timer at
    // 0 reads as fully charged.
    float PercentCharging() const;
    float ChargeFraction() const { return PercentCharging(); }
    float ChargeTime() const { return _timeToCharge; }
    Timer& ChargeTimer() { return _timerToCharge; }

    // Restarts the recharge (only while the button is on the screen) and shows the reward
    // button exactly when a rewarded advertisement can be had. `percent` is not used.
    void StartCharge(float percent = 0.0f);
    // The timer's per-frame subscriber: the gauge fill from the seconds left (0 on an empty
    // stock).
    void UpdateCharging(float timeLeft);
    // The timer's completion: stops it; with a stock, glows and pops.
    void Charged();
    // Counter text (the stock when positive, else empty) and the reward button (shown
    // exactly when the stock is 0 or less).
    void UpdateVisual();
    // The bounce: to 1.1 times over 0.2 s and back over 0.2 s (in-out sine).
    void Popup();
    // The super-shot lesson: stores a stock of exactly 1 and shows the pointing finger.
    void EnableFinger();

    // The button's press: with a stock, a full gauge, the game in Gameplay and the character
    // standing at a station, spends one super shot, restarts the recharge, pops, raises
    // OnStartSuperShoot, hides the aim marker and the finger. With an empty stock and the
    // reward button shown, asks the rewarded hook. Returns whether a super shot fired.
    bool Press();
    // Whether the weapon the character holds fires a super shot (only the bow does); the
    // button is shown and pressed only then.
    static bool IsFiredByHeldWeapon();
    // Raised when a super shot is fired; the bow charges and launches it.
    Action<> OnStartSuperShoot;

    // Unset by default: then the offer of an empty stock does nothing.
    void SetRewardedHook(RewardedHook hook) { _showRewarded = std::move(hook); }
    // Whether the hook can give a reward now (an advertisement is loaded, tickets are held);
    // unset: whenever a hook is set.
    void SetRewardedReadyCheck(std::function<bool()> check) { _isRewardedReady = std::move(check); }
    bool IsRewardedReady() const {
        return _showRewarded && (!_isRewardedReady || _isRewardedReady());
    }

    // What the player sees.
    bool IsFingerShown() const { return _isFingerShown; }
    bool IsRewardButtonShown() const { return _isRewardShown; }
    bool IsGlowing() const { return _isGlowing; }
    float GaugeFill() const { return _fill; }
    const std::string& CounterText() const { return _counterText; }
    engine::Button* ShootButton() const { return _shoot; }
    engine::Button* RewardButton() const { return _rewardButton; }
    engine::RectTransform* TutorialFinger() const { return _tutorialFinger; }
    engine::Image* Glow() const { return _chargetParticle; }

protected:
    void Start() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

private:
    void PlayGlow();
    void StopGlow();
    void ShowFinger(bool shown);
    void ShowReward(bool shown);
    void Rewarded();
    // Gauge, counter and glow from the stock and the timer (after the stock changed from
    // outside the button: the lesson, a cheat).
    void Refresh();
    engine::Transform& PopupTransform();

    engine::Image* _fillCharging = nullptr;
    engine::Button* _rewardButton = nullptr;
    engine::Text* _counter = nullptr;
    engine::SceneObject* _counterBadge = nullptr;
    engine::Image* _chargetParticle = nullptr;  // the glow ring (stands in for a particle)
    engine::Button* _shoot = nullptr;
    engine::RectTransform* _tutorialFinger = nullptr;
    Timer _timerToCharge;  // made stopped

    RewardedHook _showRewarded;
    std::function<bool()> _isRewardedReady;
    engine::Sequence _popup;
    std::string _counterText;
    glm::vec2 _fingerRest{0.0f};
    float _fill = 1.0f;
    float _fingerClock = 0.0f;  // real s since the finger was shown
    float _glowClock = 0.0f;    // real s since the glow started
    int _shownStock = 0;
    uint64_t _seenRevision = ~uint64_t{0};  // the store's revision when the stock was read
    bool _isFingerShown = false;
    bool _isRewardShown = false;
    bool _isGlowing = false;
};

}  // namespace fletch
