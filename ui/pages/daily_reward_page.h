#pragma once
// The daily reward page: a tile per day of the sequence (claimed days dimmed, today's
// highlighted), the plain claim, the doubled claim of an XP day after a rewarded
// advertisement, and the way back to the start screen when nothing waits.

#include "engine/core/object.h"
#include "game/progression/daily_reward_manager.h"
#include "services/advertising/ad_types.h"

#include <functional>
#include <vector>

namespace engine {
class Button;
class Image;
class Text;
class Transform;
}  // namespace engine

namespace fletch {

class RewardButton;

class DailyRewardElement : public engine::Behaviour {
public:
    engine::Text* _dayText = nullptr;
    engine::Text* _rewardText = nullptr;
    engine::SceneObject* _claimedScreen = nullptr;
    engine::Image* _claimBackground = nullptr;
    engine::Image* _card = nullptr;  // the tile's face, tinted by the kind of reward

    void Init(const DailyRewardData& data, int index);
    void SetClaimed(bool isClaimed);
    void SetCanClaim(bool isClaim);

    int Index() const { return _index; }
    const DailyRewardData& Data() const { return _data; }

private:
    int _index = 0;
    DailyRewardData _data;
};

class DailyRewardPage : public engine::Behaviour {
public:
    // The page with one tile per day of `days` (at most DailyRewardSettings::kMaxDays).
    static DailyRewardPage* Create(engine::Transform& parent, size_t days);

    engine::Transform* _rewardsParent = nullptr;
    engine::Button* _rewardButton = nullptr;  // the doubled claim (placement daily_x2)
    // The doubled claim's reward button: it asks the advertising manager, and only a
    // watched advertisement (or a spent reward ticket) pays.
    RewardButton* _rewardedButton = nullptr;
    engine::Button* _claimButton = nullptr;
    engine::Button* _returnButton = nullptr;

    void Init();
    void ClaimReward(float multiplier);
    // Shows the tiles and buttons for the stored state (also when shown).
    void Refresh();
    const std::vector<DailyRewardElement*>& Elements() const { return _dailyRewardElements; }

protected:
    void OnEnable() override;

private:
    void Return();

    std::vector<DailyRewardElement*> _dailyRewardElements;
    bool _isInited = false;
};

}  // namespace fletch
