#pragma once
// The autoplayer's turn at the lucky wheel, by presses only: now and then on the start screen
// it opens the wheel with the round button, buys a spin with SPIN when an advertisement is
// ready (the advertising hand closes the advertisement), taps the wheel, waits for it to stop
// and leaves with NO, THANKS. Without an advertisement it leaves once the way out shows.

#include <functional>
#include <string_view>

namespace fletch::autoplay {

class WheelSteps {
public:
    using Press = std::function<bool(std::string_view path)>;

    static constexpr int kVisitEvery = 4;     // stored levels between two visits
    static constexpr double kStepWait = 0.5;  // game s between two presses
    static constexpr double kGiveUp = 25.0;   // game s a visit may last before leaving

    // On the start screen before the tap to play: true while the wheel takes the frame.
    bool OnStartScreen(double now, const Press& press);

    int Visits() const { return _visits; }
    int Spins() const { return _spins; }

private:
    enum class Step { None, Opening, Offer, Spinning, Leaving };

    Step _step = Step::None;
    double _stepAt = 0;
    double _visitSince = 0;
    int _lastVisitLevel = -1;
    int _visits = 0;
    int _spins = 0;
    bool _spun = false;  // a spin of this visit was tapped
};

}  // namespace fletch::autoplay
