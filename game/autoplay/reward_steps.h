#pragma once
// The autoplayer's part in the daily reward, by presses only: on the start screen it claims
// a waiting daily reward (the doubled claim only with an advertisement loaded). The chests
// page and the lucky wheel have steps of their own (chest_steps.h, wheel_steps.h).

#include <functional>
#include <string_view>

namespace fletch::autoplay {

class RewardSteps {
public:
    using Press = std::function<bool(std::string_view path)>;

    static constexpr double kSettle = 0.6;    // game s a page stands before the first press
    static constexpr double kStepWait = 0.5;  // game s between two presses

    // On the start screen before the tap to play: true while a reward page takes the frame.
    bool OnStartScreen(double now, const Press& press);

    int DailyClaims() const { return _dailyClaims; }

private:
    bool Ready(double now, bool shown, double& since);

    double _dailySince = -1;
    double _stepAt = 0;
    int _dailyClaims = 0;
    bool _doubledAsked = false;  // the doubled claim was pressed on this showing
};

}  // namespace fletch::autoplay
