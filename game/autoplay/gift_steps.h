#pragma once
// The autoplayer's part in gifts and skins, by presses only: after a win it lets the payout
// run, and when a rank-up opens the claim-gift page it takes the gift (GET IT, then CLAIM;
// an XP box leaves by itself), or with no advertisement to watch it goes on with NO, THANKS. On the
// start screen, after a skin was won and now and then besides, it opens the skin window, goes to
// the won skin's page, equips the skin it won (or, on a plain visit, another opened one) and closes
// the window.

#include <functional>
#include <string>
#include <string_view>

namespace fletch::autoplay {

class GiftSteps {
public:
    using Press = std::function<bool(std::string_view path)>;

    static constexpr double kPayoutWait = 2.4;  // game s after a win before going on
    static constexpr double kStepWait = 0.45;   // game s between the window's presses
    static constexpr int kVisitEvery = 3;       // levels between plain visits of the window
    static constexpr double kAdWait = 20.0;     // game s after GET IT before giving up on it

    // While the game shows the win: true when this frame is taken (waiting, or a press of
    // the claim-gift page); `leaving` is set once the press that ends the win was made.
    bool OnWin(double now, const Press& press, bool& leaving);
    // On the start screen before the tap to play: true while a visit of the window runs.
    bool OnStartScreen(double now, const Press& press);
    // A level ended (won, lost or timed out).
    void LevelEnded();

    int GiftsClaimed() const { return _claimed; }
    int WindowVisits() const { return _visits; }

private:
    // The tile on the shown page whose name is `name` ("" picks the last opened tile that is
    // not worn); -1 when there is none.
    int FindTile(const std::string& name) const;

    double _winSince = -1;
    double _askedAt = -1;    // GET IT pressed at (game s); -1: not asked on this showing
    std::string _askedName;  // the skin asked for ("" for an XP box)
    bool _askedHand = false;
    double _stepAt = 0;
    int _levels = 0;
    int _claimed = 0;
    int _visits = 0;
    int _step = -1;  // -1: no visit running
    bool _wonHand = false;
    std::string _wonName;  // the won skin's name as its tile shows it; empty: none
};

}  // namespace fletch::autoplay
