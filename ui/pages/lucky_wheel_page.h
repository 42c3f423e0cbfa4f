#pragma once
// The lucky wheel page: a wheel of coloured segments, each showing its reward (a coin and an
// amount of XP, or a locked skin on the best segments), under a pointer at the top. SPIN buys
// a spin for a rewarded advertisement (placement lucky_wheel); the wheel then waits for a tap,
// turns for its authored time and pays out the segment it stops on, which pulses. Another
// spin can be bought; NO, THANKS (shown the advertising manager's no-thanks delay after the
// offer) goes back to the start screen. The start screen's wheel button opens the page; the
// game manager hides it on every restart.

#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/tween/tween.h"
#include "game/progression/gift_data.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <vector>

namespace engine {
class Button;
class Image;
class RectTransform;
class Text;
class Transform;
}  // namespace engine

namespace fletch {

class LuckyWheel;
class LuckyWheelSettings;
class RewardButton;
class UiFader;

// Sparks drawn on the interface: small shapes flung from a point or a ring, fading out as
// they fly. Runs on real time (the page may stand over a stopped game).
class UiSparks : public engine::Behaviour {
public:
    static constexpr int kMaxSparks = 120;

    float rate = 0.0f;                // sparks per second while playing, 0..500
    int burst = 0;                    // sparks at once on Play, 0..kMaxSparks
    float lifetime = 0.8f;            // seconds, > 0
    glm::vec2 speed{300.0f, 700.0f};  // canvas units per second, min..max
    float gravity = -900.0f;          // canvas units per second squared (+y up)
    float ringRadius = 0.0f;          // canvas units: sparks start on this ring round the centre
    float spread = 360.0f;            // degrees round `direction` the sparks fly in
    float direction = 90.0f;          // degrees, 0 = right, 90 = up
    glm::vec2 size{18.0f, 30.0f};     // canvas units, min..max
    std::vector<glm::vec4> colours{{1.0f, 0.85f, 0.2f, 1.0f}};

    void Play();
    // Stops emitting; with `clear` the sparks in flight go too.
    void Stop(bool clear);
    bool IsPlaying() const { return _playing; }
    int Alive() const;

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;

private:
    struct Spark {
        engine::Image* image = nullptr;
        glm::vec2 position{0.0f};
        glm::vec2 velocity{0.0f};
        float age = 0.0f;
        float life = 0.0f;
        float size = 0.0f;
        glm::vec4 colour{1.0f};
        bool alive = false;
    };
    void Emit(int count);
    void Build();

    std::vector<Spark> _sparks;
    engine::RandomGenerator _random{0x5a7c};  // looks only: never the game's draws
    float _owed = 0.0f;
    bool _playing = false;
};

class LuckyWheelSegment : public engine::Behaviour {
public:
    static constexpr float kPulseScale = 1.15f;
    static constexpr float kPulseTime = 0.5f;  // seconds each way, in-out sine

    engine::Image* _icon = nullptr;
    engine::Text* _descriptionText = nullptr;
    engine::Image* _face = nullptr;      // the segment's slice, gold on a best reward
    engine::Image* _iconBack = nullptr;  // a light disc behind a skin's picture

    // Shows the reward: the amount only for XP, a coin for XP and the skin otherwise; stops
    // the pulse.
    void SetRewardData(const RewardedGiftData& data);
    // Pays the reward out ("lucky_wheel": XP credited, or the skin opened and equipped) and
    // pulses the segment until the next SetRewardData.
    void ClaimReward();
    const RewardedGiftData& Reward() const { return _rewardedGiftData; }
    bool IsPulsing() const { return _pulse.IsActive(); }

protected:
    void OnDestroy() override;

private:
    RewardedGiftData _rewardedGiftData;
    engine::Tween _pulse;
    glm::vec4 _ordinaryColour{1.0f};
    bool _hasOrdinaryColour = false;
};

class LuckyWheelPage : public engine::Behaviour {
public:
    static constexpr float kWheelDiameter = 900.0f;  // canvas units

    // The page over `parent` with the wheel, its segments and buttons laid out from the
    // settings asset (the wheel's defaults and no rewards when it is missing). Hidden.
    static LuckyWheelPage* Create(engine::Transform& parent);
    // The start screen's round button that opens the page.
    static engine::Button* CreateOpenButton(engine::Transform& startScreen);

    LuckyWheel* _luckyWheel = nullptr;
    RewardButton* _rewardedButton = nullptr;
    engine::Button* _noThanksButton = nullptr;
    engine::Transform* _segmentsParent = nullptr;
    engine::SceneObject* _tapToSpinParent = nullptr;
    engine::Button* _tapToSpinButton = nullptr;
    UiSparks* _spiningParticle = nullptr;
    UiSparks* _stopingParticle = nullptr;
    UiSparks* _rewardedParticle = nullptr;
    int _bestRewardsCount = 2;
    std::vector<RewardedGiftData> _rewards;   // the ordinary rewards, XP
    RewardedGiftData _alternativeBestReward;  // the best segments once no random skin is left
    UiFader* _rewardedFader = nullptr;
    UiFader* _noThanksFader = nullptr;
    engine::Text* _resultText = nullptr;    // what the last spin paid, shown after landing
    engine::Transform* _pointer = nullptr;  // swings as the segments' pegs pass it
    engine::Transform* _tapHint = nullptr;  // "TAP TO SPIN!", pulsing while it waits

    // The rewards and tuning of the settings asset.
    void ApplySettings(const LuckyWheelSettings& settings);
    // Once, by the game manager: collects the segments and wires the buttons.
    void Init();
    // A fresh wheel: the best reward on `_bestRewardsCount` random segments, ordinary rewards
    // on the others, a random start rotation.
    void RandomizeWheel();
    // Best: a locked skin (the alternative once none is left); else a random ordinary reward.
    RewardedGiftData GetReward(bool isBestReward);

    // The steps of a showing (the buttons' presses and the spin's end call these).
    void OnSpinBought();
    void OnSpin();
    void OnSpinComplete(int index);
    void NoThanks();

    const std::vector<LuckyWheelSegment*>& Segments() const { return _segments; }
    bool IsInited() const { return _isInited; }
    bool IsFirstSpeen() const { return _isFirstSpeen; }
    int SpinsClaimed() const { return _spinsClaimed; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    void ShowNoThanksLater();
    void ShowResult(const RewardedGiftData& reward);

    engine::Tween _delayNotThanksTween;
    engine::Tween _tapPulse;
    std::vector<LuckyWheelSegment*> _segments;
    bool _isInited = false;
    bool _isFirstSpeen = true;
    bool _isSpinBought = false;  // bought and not spun yet
    int _spinsClaimed = 0;
};

}  // namespace fletch
