#pragma once
// The claim-gift page: one gift on show (a bow skin, a hand skin or a box of XP) over a
// turning ray backdrop, offered for a rewarded advertisement (the gift's own placement). The
// rank-up of the win page opens it. A granted reward opens the gift: a skin is equipped at
// once and the player leaves with the claim button; the XP box opens, shows its XP and the
// page leaves by itself 2.5 s later. While no advertisement is ready the offer shows its
// loading mark and stays pressable. "NO, THANKS" (shown the advertising manager's
// no-thanks delay after the show) leaves without the gift.
// Either way the page raises OnClaim once.

#include "core/helpers/action.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"
#include "game/progression/skin_selector.h"

namespace engine {
class Button;
class CanvasGroup;
class Image;
class Text;
class Transform;
}  // namespace engine

namespace fletch {

class GiftData;
class RewardedBlock;
enum class HandType : int32_t;
enum class KillEffect;

// The box of an XP gift: closed while idle, its lid flies up on PlayAnimation.
class GiftXpBox : public engine::Behaviour {
public:
    static constexpr float kOpenDuration = 0.45f;  // s (game time) of the lid's flight

    engine::Transform* _lid = nullptr;
    engine::Text* _xpCount = nullptr;

    // The open animation; the count shows with it.
    void PlayAnimation();
    void SetValue(int xp);
    bool IsOpen() const { return _isOpen; }

protected:
    // Back to the idle, closed box.
    void OnEnable() override;

private:
    bool _isOpen = false;
    engine::Tween _open;
};

class ClaimGiftPage : public engine::Behaviour {
public:
    static constexpr float kXpLeaveDelay = 2.5f;  // s (game time) the opened XP box stays

    static ClaimGiftPage* Create(engine::Transform& parent);

    engine::Transform* _giftVisualParent = nullptr;
    engine::Transform* _rotator = nullptr;  // the ray backdrop the rotation turns
    engine::Text* _titleText = nullptr;
    engine::Text* _giftNameText = nullptr;
    engine::CanvasGroup* _parentDownGroup = nullptr;
    engine::Button* _rewardedButton = nullptr;  // the offer: the gift for an advertisement
    engine::Button* _noThanksButton = nullptr;
    RewardedBlock* _rewardedBlock = nullptr;  // the offer's reward button and its no-thanks
    engine::Transform* _parentClaimButton = nullptr;
    engine::Button* _claimButton = nullptr;
    SkinSelector<KillEffect> _skinWeaponSelector;
    SkinSelector<HandType> _skinHandSelector;
    GiftXpBox* _xpBox = nullptr;

    // Raised once per showing when the page is done (claimed, or declined).
    Action<> OnClaim;

    void Activate(GiftData* giftData);
    // The reward after the advertisement: opens the gift.
    void ClaimReward();
    GiftData* OpeningGift() const { return _oppeningGiftData; }
    bool IsNoThanksShown() const;

protected:
    void OnDestroy() override;

private:
    void Finish();

    engine::Tween _rotatiorAnimation;
    engine::Sequence _showSequence;
    engine::Tween _leaveTween;
    GiftData* _oppeningGiftData = nullptr;
    bool _isClaimed = false;  // OnClaim raised on this showing
    bool _isRewarded = false;
};

}  // namespace fletch
