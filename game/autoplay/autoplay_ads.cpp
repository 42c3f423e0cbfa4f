#include "game/autoplay/autoplay_ads.h"

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "game/flow/game_manager.h"

#include <glm/common.hpp>

namespace fletch {
namespace {

// Real seconds between two presses of these buttons (pages slide and fade).
constexpr double kRepress = 0.6;
// Real seconds between two tries of the super shot's refill.
constexpr double kRefillRepress = 5.0;

constexpr std::string_view kAdClose = "AdCanvas/Ad/Close";
constexpr std::string_view kConsentDecline = "ConsentCanvas/Consent/Panel/Decline";
constexpr std::string_view kUseTicket = "UI/UseRewardTicketsPopup/Menu/UseTicket";
constexpr std::string_view kMultiply = "UI/WinPage/Multiply";
constexpr std::string_view kRevive = "UI/LosePage/Revive";
constexpr std::string_view kRefill = "UI/SuperShootButton/Press/Reward";

}  // namespace

double AutoplayAds::Now() const {
    return _engine.GetTime().realTime;
}

bool AutoplayAds::Press(std::string_view path) {
    engine::UiSystem& ui = engine::UiSystem::Get(_engine);
    engine::SceneObject* object = ui.Find(path);
    if (!object || !object->ActiveInHierarchy()) return false;
    auto* rect = object->GetComponent<engine::RectTransform>();
    if (!rect) return false;
    // A button that would not take the press yet (a page still settling, a sliding popup)
    // is left alone, as a player waits for it.
    if (auto* button = object->GetComponent<engine::Button>(); button && !button->IsInteractable())
        return false;
    const engine::UiRect r = rect->ScreenRect();
    std::uniform_real_distribution<float> jitter(-0.2f, 0.2f);
    glm::vec2 pixel = r.Center() + glm::vec2(jitter(_random) * r.width, jitter(_random) * r.height);
    pixel = glm::clamp(pixel, glm::vec2(0.0f),
                       glm::vec2(static_cast<float>(_engine.ScreenWidth()),
                                 static_cast<float>(_engine.ScreenHeight())));
    // Only what is really on top there, and takes presses.
    engine::Graphic* hit = ui.Raycast(pixel);
    if (!hit || !hit->GetSceneObject().GetTransform().IsChildOf(object->GetTransform()))
        return false;
    _engine.QueuePointer({engine::PointerAction::Down, pixel});
    _pendingUp = pixel;
    _hasPendingUp = true;
    _lastPress = Now();
    return true;
}

bool AutoplayAds::OfferReady(std::string_view buttonPath) const {
    // The spinner in the button's corner shows while no advertisement has loaded.
    engine::UiSystem& ui = engine::UiSystem::Get(_engine);
    engine::SceneObject* button = ui.Find(buttonPath);
    if (!button || !button->ActiveInHierarchy()) return false;
    engine::SceneObject* spinner = ui.Find(std::string(buttonPath) + "/Loading");
    return !spinner || !spinner->ActiveInHierarchy();
}

bool AutoplayAds::BeforeFrame(bool fingerFree) {
    if (_hasPendingUp) {
        _engine.QueuePointer({engine::PointerAction::Up, _pendingUp});
        _hasPendingUp = false;
        return true;
    }
    engine::UiSystem& ui = engine::UiSystem::Get(_engine);
    engine::SceneObject* ad = ui.Find("AdCanvas");
    const bool adShown = ad && ad->ActiveInHierarchy();
    // An advertisement on screen keeps the rest of the player waiting.
    if (Now() - _lastPress < kRepress) return adShown;
    if (adShown) {
        if (Press(kAdClose)) ++_adsClosed;
        return true;  // nothing else can be pressed under an advertisement
    }
    if (Press(kConsentDecline)) return true;
    if (Press(kUseTicket)) {
        ++_ticketsUsed;
        return true;
    }
    GameManager* gm = GameManager::Instance();
    if (!gm) return false;
    const GameState state = gm->GetGameState();
    if (state != GameState::Win) _multiplyTaken = false;
    if (state != GameState::Lose) _reviveTaken = false;
    if (state == GameState::Win && !_multiplyTaken && OfferReady(kMultiply) && Press(kMultiply)) {
        _multiplyTaken = true;
        ++_offersTaken;
        return true;
    }
    if (state == GameState::Lose && !_reviveTaken && OfferReady(kRevive) && Press(kRevive)) {
        _reviveTaken = true;
        ++_offersTaken;
        return true;
    }
    if (state == GameState::Gameplay && fingerFree && Now() - _lastRefill >= kRefillRepress &&
        OfferReady(kRefill) && Press(kRefill)) {
        _lastRefill = Now();
        ++_offersTaken;
        return true;
    }
    return false;
}

}  // namespace fletch
