#pragma once
// The pages after a level and the windows over the start screen.
//
// The win page pays out the level's experience (times the multiplier dial's factor when the
// player watches the multiply offer's rewarded advertisement, plainly after CONTINUE, the
// offer's no-thanks shown after a delay), shows the chapter strip and the rank bar filling,
// tries an interstitial half a second in; after the payout a new rank opens the claim-gift
// page, and the page goes on by itself (NextEvent). The lose page offers a revive for an
// advertisement past the first station, else a retry. The chests (chests_page.h) and the
// daily rewards are not on these pages; the rate-us window and the reward-ticket popup live
// in ui/popups.

#include "engine/core/object.h"
#include "engine/tween/tween.h"
#include "ui/popups/rate_us.h"
#include "ui/popups/use_reward_tickets_popup.h"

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
class RewardedBlock;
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

    static constexpr float kInterstitialDelay = 0.5f;  // game seconds after the page opens

    // The multiply offer (MULTIPLY, a rewarded advertisement) with CONTINUE as its no-thanks.
    RewardedBlock* _rewardedBlock = nullptr;

    // Credits the level's XP once per showing: times the dial's factor, else as it is.
    void AddXp(bool withMultiplier);
    // Asks for the multiply offer's advertisement (as a press of MULTIPLY does).
    void Multiply();
    // The offer's reward: the needle stops and the multiplied XP is credited.
    void OnMultiplyWatched();
    // The continue button (the offer's no-thanks). With nothing credited yet it credits the
    // plain XP, and the page goes on by itself after the count-up (through the rank-up gift
    // when the rank rose). Once paid it goes on at once, except while a payout that opens the
    // rank-up gift is still counting: then the gift comes first, so a second tap cannot
    // skip it.
    void Continue();
    // Leaves the win: the chests with 3 or more loot keys, else the next level. Once per
    // showing.
    void NextEvent();
    // The payout's count-up and the pause after it are running.
    bool IsPayoutRunning() const;
    // The level's experience as shown on this showing.
    int XpForLevel() const { return _tmpXpForLevel; }
    bool MoneyAdded() const { return _moneyAdded; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // After the payout: a new rank (with fewer than 3 loot keys) opens the claim-gift page
    // with a random locked skin, whose OnClaim leaves the win; otherwise the page leaves when
    // CONTINUE asked for it, else it waits for CONTINUE with the paid number on show.
    void AfterPayout(bool isNewRank);
    void PlayPayout(int totalBefore, const RankData& current, const RankData& next);

    int _tmpXpForLevel = 0;
    bool _moneyAdded = false;
    bool _isLeaving = false;           // NextEvent ran on this showing
    bool _leaveAfterPayout = false;    // CONTINUE was pressed: go on once the payout is done
    bool _isRankUpPending = false;     // the payout running opens the rank-up gift
    glm::vec2 _xpLabelPosition{0.0f};  // the label's authored anchored position
    engine::Sequence _payoutSequence;
    engine::Tween _interstitialCall;
};

class LosePage : public engine::Behaviour {
public:
    static LosePage* Create(engine::Transform& parent);

    engine::Text* _levelText = nullptr;  // "LEVEL {n}\nFAILED"
    engine::Button* _retryButton = nullptr;
    // REVIVE (a rewarded advertisement), its no-thanks and RETRY as the alternative.
    RewardedBlock* _rewardedBlock = nullptr;

    // Rebuilds the level (RETRY).
    void Restart();
    // The revive declined: an interstitial attempt, then the restart.
    void DeclineRevive();

protected:
    void OnEnable() override;
};

}  // namespace fletch
