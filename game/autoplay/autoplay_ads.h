#pragma once
// The autoplayer's hand for what advertising puts on the screen: it answers the consent page
// (declines: nothing is kept for a player who was not asked), closes an advertisement as
// soon as its close button shows, takes every rewarded offer it meets whose advertisement
// has loaded (the win page's multiplier, the lose page's revive, the super shot's refill)
// and spends a reward ticket when the tickets popup offers one. Only through the pointer,
// and only from what is on the screen. Advertisements stop game time, so its clock is the
// real one.

#include <glm/vec2.hpp>

#include <cstdint>
#include <random>
#include <string_view>

namespace engine {
class Engine;
}

namespace fletch {

class AutoplayAds {
public:
    AutoplayAds(engine::Engine& engine, uint64_t seed) : _engine(engine), _random(seed ^ 0xad) {}

    // Queues at most one press for this frame; true when it did (the finger then lifts on
    // the next frame). `fingerFree`: the player's finger is not busy aiming.
    bool BeforeFrame(bool fingerFree);
    // Counters for the summary and tests.
    int AdsClosed() const { return _adsClosed; }
    int OffersTaken() const { return _offersTaken; }
    int TicketsUsed() const { return _ticketsUsed; }

private:
    bool Press(std::string_view path);
    bool OfferReady(std::string_view buttonPath) const;
    double Now() const;

    engine::Engine& _engine;
    std::mt19937_64 _random;
    double _lastPress = -1e9;  // real seconds
    bool _multiplyTaken = false;
    bool _reviveTaken = false;
    double _lastRefill = -1e9;
    int _adsClosed = 0;
    int _offersTaken = 0;
    int _ticketsUsed = 0;
    glm::vec2 _pendingUp{0.0f};
    bool _hasPendingUp = false;
};

}  // namespace fletch
