#pragma once
// The autoplayer on the chests page, by presses only: it waits for the chests to pop in,
// opens a closed chest while the page's indicator shows a key, takes a key offer when its
// advertisement has loaded (the spinner gone), and otherwise leaves by NO, THANKS or, after
// the last offer, CONTINUE.

#include <functional>
#include <string_view>

namespace fletch::autoplay {

class ChestSteps {
public:
    using Press = std::function<bool(std::string_view path)>;

    static constexpr double kSettle = 0.8;     // game s the page stands before the first press
    static constexpr double kStepWait = 0.45;  // game s between two presses
    static constexpr double kLookWait = 1.5;   // game s after the last opening before leaving
    static constexpr double kAdWait = 20.0;    // game s after taking an offer before giving up
    static constexpr double kLoadWait = 12.0;  // real s an offer may load before NO, THANKS

    // In the Chests state: true when the frame is taken; `leaving` is set once the press
    // that leaves the page was made.
    bool OnChests(double now, const Press& press, bool& leaving);

    int ChestsOpened() const { return _opened; }
    int OffersTaken() const { return _offers; }
    // Offers whose advertisement paid the keys (a late or failed one pays nothing).
    int OffersPaid() const { return _paid; }
    int Showings() const { return _showings; }

private:
    double _since = -1;  // game s the page showed at; -1 while not shown
    double _stepAt = 0;
    double _openedAt = -1e9;    // the last chest was pressed at (game s)
    double _offerAt = -1;       // an offer was taken at (game s); -1: none pending
    double _offerShownAt = -1;  // the offer on show, not yet taken, since (real s)
    int _keysAtOffer = 0;
    int _opened = 0;
    int _offers = 0;
    int _paid = 0;
    int _showings = 0;
};

}  // namespace fletch::autoplay
