#pragma once
// The reward-ticket offer: whenever an advertised reward is asked for while tickets are held,
// this popup offers to spend one ticket at once or to watch the advertisement anyway. Game
// time stands still ("USE_REWARD_TICKET") while it is open. RewardTicketsCounter shows the
// tickets held wherever it is placed.

#include "core/helpers/action.h"
#include "ui/popups/popup_window.h"

#include <functional>

namespace engine {
class Text;
class Transform;
}  // namespace engine

namespace fletch {

class UseRewardTicketsPopup : public PopupWindow {
public:
    static UseRewardTicketsPopup* Create(engine::Transform& parent);

    engine::Button* _useTicketButton = nullptr;
    engine::Button* _showAdButton = nullptr;
    std::function<void()> onUseTicket;
    std::function<void()> onShowAd;

    void SetShow(bool isShow) override;
    void Subscribe(std::function<void()> useTicket, std::function<void()> showAd);
    void ResetSubscribes();
    // The two choices (the buttons).
    void UseTicket();
    void ShowAd();
    bool IsShown() const { return _isShown; }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    bool _isShown = false;
    Subscription _rewardedHidden;
};

class RewardTicketsCounter : public engine::Behaviour {
public:
    engine::Text* _counter = nullptr;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Show(int count);
    Subscription _changed;
};

}  // namespace fletch
