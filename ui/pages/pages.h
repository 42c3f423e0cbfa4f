#pragma once
// The pages after a level and the windows over the start screen.
//
// The win page shows the level's experience and goes on with one big button; the lose page
// offers a retry; the chests page is a single continue button; the rate-us window keeps its
// schedule and asks once. The multiplier offer, the rank-up gift, the revive offer, the
// chests themselves, the daily rewards and the store link are not on these pages.

#include "engine/core/object.h"

namespace engine {
class Button;
class CanvasGroup;
class Text;
class Transform;
}  // namespace engine

namespace fletch {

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
    static WinPage* Create(engine::Transform& parent);

    CanvasAlpha canvasAlpha;  // the page's canvas-group alpha, 0..1
    engine::CanvasGroup* _canvasGroup = nullptr;
    engine::Text* _levelText = nullptr;
    engine::Text* _xpForLevel = nullptr;  // "+{xp}" of the level
    engine::Button* _continueButton = nullptr;

    // The continue button: the chests with 3 or more loot keys, else the next level.
    void Continue();
    // The level's experience as shown on this showing.
    int XpForLevel() const { return _tmpXpForLevel; }

protected:
    void OnEnable() override;

private:
    int _tmpXpForLevel = 0;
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

class ClaimGiftPage : public engine::Behaviour {};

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
