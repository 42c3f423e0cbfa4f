#pragma once
// The autoplayer's part in the reward loops, by presses only: on the start screen it claims
// a waiting daily reward (the doubled claim when offered) and spins the lucky wheel when its
// page shows; on the chests page it opens chests while keys last, takes the key offers and
// goes on.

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
    // In the Chests state: true while the page still has something to press before its
    // continue; false hands over to the continue press.
    bool OnChests(double now, const Press& press);

    int DailyClaims() const { return _dailyClaims; }
    int ChestsOpened() const { return _chestsOpened; }

private:
    bool Ready(double now, bool shown, double& since);

    double _dailySince = -1;
    double _chestsSince = -1;
    double _stepAt = 0;
    int _dailyClaims = 0;
    bool _doubledAsked = false;  // the doubled claim was pressed on this showing
    int _chestsOpened = 0;
};

}  // namespace fletch::autoplay
