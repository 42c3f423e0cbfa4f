#pragma once
// The pages after a level and the windows over the start screen.
//
// The win page pays out the level's experience (times the multiplier dial's factor when the
// player takes the multiply offer; there is no rewarded advertisement behind the offer yet),
// shows the chapter strip and the rank bar filling, and goes on with one big button; the lose
// page offers a retry; the chests page is a single continue button; the rate-us window keeps
// its schedule and asks once. The rank-up gift, the revive offer, the chests themselves, the
// daily rewards and the store link are not on these pages.

#include "engine/core/object.h"
#include "engine/tween/tween.h"

#include <glm/vec2.hpp>

#include <functional>

namespace engine {
class Button;
class CanvasGroup;
class Text;
class Transform;
}  // namespace engine

namespace fletch {

class LevelProgression;
class MultiplierXp;
class RankProgressMenu;
struct RankData;

// The alpha of a page's canvas group, read and written like a plain number (1 when the page
// has no group).
class CanvasAlpha {
public:
    void Bind(engine::CanvasGroup* group);
    const CanvasAlpha& operator=(float alpha) const;
    operator float() const;

private:
    engine::Ref<engine::CanvasGroup> _group;
};

class WinPage : public engine::Behaviour {
public:
    static constexpr float kPayoutCountTime = 0.6f;  // seconds the rank bar counts up

    static WinPage* Create(engine::Transform& parent);

    CanvasAlpha canvasAlpha;  // the page's canvas-group alpha, 0..1
    MultiplierXp* _multiplierXp = nullptr;
    engine::CanvasGroup* _canvasGroup = nullptr;
    engine::Text* _levelText = nullptr;
    LevelProgression* _levelProgression = nullptr;
    RankProgressMenu* _rankProgressMenu = nullptr;
    engine::Text* _xpForLevel = nullptr;  // "+{xp}" of the level
    engine::Button* _multiplyButton = nullptr;
    engine::Button* _continueButton = nullptr;

    // Shows the rewarded advertisement of the multiply offer and calls `onRewarded` when it
    // granted its reward. Unset (no advertising yet): the offer pays at once.
    std::function<void(std::function<void()> onRewarded)> showRewarded;

    // Credits the level's XP once per showing: times the dial's factor, else as it is.
    void AddXp(bool withMultiplier);
    // The multiply offer: the needle stops and the multiplied XP is credited.
    void Multiply();
    // The continue button: credits the plain XP when nothing was credited yet, then the
    // chests with 3 or more loot keys, else the next level.
    void Continue();
    // The level's experience as shown on this showing.
    int XpForLevel() const { return _tmpXpForLevel; }
    bool MoneyAdded() const { return _moneyAdded; }

protected:
    void OnEnable() override;
    void OnDestroy() override;

private:
    void OnMultiplyWatched();
    // After the payout: a new rank (with fewer than 3 loot keys) opens the claim-gift page
    // with a random locked skin; the page's OnClaim goes on like the continue button.
    void AfterPayout(bool isNewRank);
    void PlayPayout(int totalBefore, const RankData& current, const RankData& next);

    int _tmpXpForLevel = 0;
    bool _moneyAdded = false;
    bool _isLeaving = false;           // continue was pressed on this showing
    glm::vec2 _xpLabelPosition{0.0f};  // the label's authored anchored position
    engine::Sequence _payoutSequence;
};

class LosePage : public engine::Behaviour {
public:
    static LosePage* Create(engine::Transform& parent);

    engine::Text* _levelText = nullptr;  // "LEVEL {n}\nFAILED"
    engine::Button* _retryButton = nullptr;

    // The retry button.
    void Restart();

protected:
    void OnEnable() override;
};

// The chests page, opened with 3 loot keys; its end continues to the next level.
class ChestsPage : public engine::Behaviour {
public:
    static ChestsPage* Create(engine::Transform& parent);

    engine::Button* _continueButton = nullptr;

    void Init() {}
    void Done();
};

// When the rate-us window may show: scheduled for the day after the player reached a set
// level ("RateUsDateShow", a date text; empty = nothing scheduled).
class RateUs : public engine::Behaviour {
public:
    static RateUs* Create(engine::Transform& parent);

    engine::Button* _laterButton = nullptr;

    void Init() {}
    void SetupOnNextDay();
    bool IsNeedShow() const;
    // Shows the window (clears the schedule: it shows once per scheduling).
    void Show();
};

// The daily reward page. This version is a window with a close button that goes back to
// the start screen; the rewards are not on it.
class DailyRewardPage : public engine::Behaviour {
public:
    static DailyRewardPage* Create(engine::Transform& parent);

    engine::Button* _closeButton = nullptr;

    void Init() {}
    // Hides the page and shows the start screen again.
    void Close();
};

class LootKeys : public engine::Behaviour {
public:
    void Init() {}
};

class LuckyWheelPage : public engine::Behaviour {
public:
    void Init() {}
};

class UseRewardTicketsPopup : public engine::Behaviour {};

}  // namespace fletch
