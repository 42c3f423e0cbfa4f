#include "game/autoplay/chest_steps.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/ui_system.h"
#include "game/autoplay/ui_shown.h"

#include <fmt/format.h>

#include <string>

namespace fletch::autoplay {
namespace {

constexpr std::string_view kPage = "UI/ChestsPage";
constexpr int kMaxChests = 12;
constexpr int kMaxKeys = 9;

// The keys the page's indicator shows.
int KeysShown() {
    int keys = 0;
    for (int i = 1; i <= kMaxKeys; ++i)
        if (Shown(fmt::format("{}/LootKeys/Slot_{}/Key", kPage, i))) ++keys;
    return keys;
}

}  // namespace

bool ChestSteps::OnChests(double now, const Press& press, bool& leaving) {
    if (!Shown(kPage)) {
        _since = -1;
        return false;
    }
    if (_since < 0) {
        _since = now;
        _offerAt = -1;
        ++_showings;
    }
    if (now - _since < kSettle || now < _stepAt) return true;
    const int keys = KeysShown();
    if (keys > 0) {
        if (_offerAt >= 0) ++_paid;  // the offer's advertisement paid its keys
        _offerAt = -1;
        // The first chest that still opens (an opened one takes no press).
        for (int i = 1; i <= kMaxChests; ++i) {
            if (press(fmt::format("{}/Chests/Chest_{}", kPage, i))) {
                ++_opened;
                _openedAt = now;
                _stepAt = now + kStepWait;
                return true;
            }
        }
        return true;  // the chests are still popping in
    }
    const std::string offer = std::string(kPage) + "/KeysOffer";
    if (_offerAt >= 0 && now - _offerAt < kAdWait && Shown(offer)) return true;  // playing
    const bool adReady = Shown(offer) && !Shown(offer + "/Loading");
    if (adReady && _offerAt < 0 && press(offer)) {
        _offerShownAt = -1;
        ++_offers;
        _offerAt = now;
        _stepAt = now + kStepWait;
        return true;
    }
    // An offer whose advertisement is still loading is given a while, as a player waits
    // for the spinner; then NO, THANKS.
    if (Shown(offer) && _offerAt < 0) {
        // Advertisements load in real time, whatever the pace of the game.
        engine::Engine* e = engine::Engine::CurrentOrNull();
        const double real = e ? e->GetTime().realTime : now;
        if (_offerShownAt < 0) _offerShownAt = real;
        if (real - _offerShownAt < kLoadWait) return true;
    } else {
        _offerShownAt = -1;
    }
    // A look at what the last chest held before going on.
    if (now - _openedAt < kLookWait) return true;
    if (press(std::string(kPage) + "/Continue") || press(std::string(kPage) + "/NoThanks")) {
        leaving = true;
        _stepAt = now + kStepWait;
        engine::Log::Info(
            "autoplay: chests page {}: {} chests opened, {} key offers taken, {} paid so far",
            _showings, _opened, _offers, _paid);
        return true;
    }
    return true;  // the no-thanks is still waiting for its delay
}

}  // namespace fletch::autoplay
