/*
 * Runs the button that spends a stock of super shots: it draws the button in code, recharges it
 * after each use and offers more shots when the stock is empty. The count itself lives in the
 * preferences store, and the gauge, badge, glow and offer are all worked out from it and from one
 * recharge timer. Press spends a shot, starts the timer and invokes OnStartSuperShoot; the timer
 * then drives the gauge and ends in Charged. Update animates the glow and the finger and picks up
 * stock changes made elsewhere.
 */
#include "game/player/super_shoot.h"

#include "core/prefs/prefs_container.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/prefs/prefs_store.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_builders.h"
#include "game/flow/game_manager.h"
#include "game/player/aim_controller.h"
#include "game/player/main_character.h"
#include "ui/ui_style.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace fletch {
namespace {

constexpr float kTwoPi = 6.28318531f;
constexpr glm::vec4 kGaugeColour{1.0f, 0.93f, 0.55f, 1.0f};
constexpr glm::vec4 kGaugeTrackColour{0.0f, 0.0f, 0.0f, 0.28f};
constexpr glm::vec4 kGlowColour{1.0f, 0.85f, 0.25f, 1.0f};
constexpr float kGlowAlphaMin = 0.35f;  // the pulse's dimmest and brightest alpha
constexpr float kGlowAlphaMax = 0.95f;
constexpr float kGlowGrow = 0.08f;  // the ring's extra scale at the top of a pulse

// Read from the store at each call, so no member can hold an outdated count; _shownStock only
// remembers what was last displayed.
int Stock() {
    return PrefsContainer::SuperShootCount;
}

}  // namespace

SuperShoot::SuperShoot() {
    // For the timer's life: every later recharge reports to the same two.
    _timerToCharge.OnComplete([this] { Charged(); }).OnUpdate([this](float left) {
        UpdateCharging(left);
    });
}

// The state methods test their widget pointers for null, so they may run before this one. The
// closing Refresh brings the new widgets up to the current state.
void SuperShoot::BuildVisual(glm::vec2 position, float size) {
    engine::Transform& root = GetTransform();
    auto style = ui_style::ButtonStyle(ui_style::ButtonKind::Action, size * 0.18f);
    style.cornerRadius = size * 0.5f;  // round, so the rings fit it
    _shoot =
        engine::CreateButton(root, "Press", "SUPER", {1.0f, 0.0f}, position, {size, size}, style);
    _shoot->onClick.AddListener([this] { Press(); });
    engine::Transform& press = _shoot->GetTransform();

    // The glow ring sits just outside the face; it takes no presses.
    _chargetParticle = engine::CreateImage(press, "Glow", kGlowColour, {0.5f, 0.5f}, {0, 0},
                                           {size * 1.22f, size * 1.22f});
    _chargetParticle->shape = engine::ImageShape::Ring;
    _chargetParticle->thickness = size * 0.07f;
    _chargetParticle->raycastTarget = false;
    _chargetParticle->GetSceneObject().SetActive(false);

    // The gauge: a ring on the face filling clockwise from the top over a dim track.
    const glm::vec2 ring{size * 0.86f, size * 0.86f};
    // Created before the gauge and with the same ring size, so the fill covers it exactly.
    engine::Image* track =
        engine::CreateImage(press, "GaugeTrack", kGaugeTrackColour, {0.5f, 0.5f}, {0, 0}, ring);
    track->shape = engine::ImageShape::Ring;
    track->thickness = size * 0.06f;
    track->raycastTarget = false;
    _fillCharging = engine::CreateImage(press, "Gauge", kGaugeColour, {0.5f, 0.5f}, {0, 0}, ring);
    _fillCharging->shape = engine::ImageShape::Ring;
    _fillCharging->thickness = size * 0.06f;
    _fillCharging->fillMethod = engine::FillMethod::Radial360;
    _fillCharging->fillOrigin = 2;  // top
    _fillCharging->fillClockwise = true;
    _fillCharging->raycastTarget = false;

    // The stock, on a badge at the top-right of the face.
    const float badge = size * 0.36f;
    engine::Image* badgeImage = engine::CreateImage(press, "CounterBadge", ui_style::kLoseTitle,
                                                    {0.85f, 0.85f}, {0, 0}, {badge, badge});
    badgeImage->shape = engine::ImageShape::Ellipse;
    badgeImage->outlineWidth = 4.0f;
    badgeImage->outlineColor = ui_style::kWhite;
    badgeImage->raycastTarget = false;
    _counterBadge = &badgeImage->GetSceneObject();
    _counter = engine::CreateText(badgeImage->GetTransform(), "Counter", "", badge * 0.62f,
                                  ui_style::kWhite, engine::TextAnchor::MiddleCenter, true);

    // The offer of an empty stock, under the face.
    auto offer = ui_style::ButtonStyle(ui_style::ButtonKind::Go, size * 0.2f);
    offer.withIcon = true;
    offer.icon = engine::ImageShape::Play;
    offer.iconSize = size * 0.2f;
    // The label and Rewarded both use kRewardedShots, so the number offered is the number granted.
    _rewardButton =
        engine::CreateButton(press, "Reward", "+" + std::to_string(kRewardedShots), {0.5f, 0.0f},
                             {0.0f, -size * 0.08f}, {size * 0.9f, size * 0.34f}, offer);
    // Both buttons call Press, which takes the offer's path while the stock is empty.
    _rewardButton->onClick.AddListener([this] { Press(); });
    _rewardButton->GetSceneObject().SetActive(false);

    // The lesson's finger: an arrow above the face pointing down at it.
    _fingerRest = {0.0f, size * 0.5f + size * 0.35f};
    engine::Image* finger =
        engine::CreateImage(press, "TutorialFinger", ui_style::kWhite, {0.5f, 0.5f}, _fingerRest,
                            {size * 0.34f, size * 0.48f});
    finger->shape = engine::ImageShape::Arrow;
    finger->thickness = size * 0.14f;
    finger->outlineWidth = 5.0f;
    finger->outlineColor = ui_style::kOutline;
    finger->shadowColor = {0.0f, 0.0f, 0.0f, 0.35f};
    finger->raycastTarget = false;
    finger->GetTransform().SetLocalRotation(glm::angleAxis(kTwoPi * 0.5f, glm::vec3(0, 0, 1)));
    _tutorialFinger = finger->GetSceneObject().GetComponent<engine::RectTransform>();
    // ShowFinger may have been called before the finger existed; its stored flag is applied here.
    _tutorialFinger->GetSceneObject().SetActive(_isFingerShown);

    Refresh();
}

// The timer's Time counts as seconds left: with 4 of 10 seconds left this gives (10 - 4) / 10 =
// 0.6. A charge time of zero or less counts as full, which also avoids dividing by zero. The stock
// plays no part here, unlike in UpdateCharging.
float SuperShoot::PercentCharging() const {
    if (_timeToCharge <= 0.0f) return 1.0f;
    return std::clamp((_timeToCharge - _timerToCharge.Time) / _timeToCharge, 0.0f, 1.0f);
}

void SuperShoot::Start() {
    UpdateCharging(Stock() > 0 ? 0.0f : _timeToCharge);
    UpdateVisual();
}

void SuperShoot::OnEnable() {
    // The stock may have changed while the button was off the screen.
    Refresh();
}

// Brings the whole display in line with the stock and the timer. With no timer running, the time
// left is taken as 0, so the gauge is full if there is stock.
void SuperShoot::Refresh() {
    UpdateCharging(_timerToCharge.IsPlayed() ? _timerToCharge.Time : 0.0f);
    UpdateVisual();
    if (Stock() > 0 && PercentCharging() >= kFullCharge)
        PlayGlow();
    else
        StopGlow();
}

// The argument is ignored; the length comes from _timeToCharge. On an inactive object no recharge
// starts.
void SuperShoot::StartCharge(float) {
    if (!GetSceneObject().ActiveInHierarchy()) return;
    _timerToCharge.PlayTimer(_timeToCharge);
    ShowReward(IsRewardedReady());
}

// Runs on each timer update. An empty stock holds the gauge at 0 even while the timer runs, so the
// ring fills only for a shot that can be fired.
void SuperShoot::UpdateCharging(float timeLeft) {
    _fill = Stock() > 0 && _timeToCharge > 0.0f
                ? std::clamp((_timeToCharge - timeLeft) / _timeToCharge, 0.0f, 1.0f)
                : 0.0f;
    if (_fillCharging) _fillCharging->fillAmount = _fill;
}

// Recording _shownStock here keeps Update from answering this class's own stock changes with
// another Refresh.
void SuperShoot::UpdateVisual() {
    const int stock = Stock();
    _shownStock = stock;
    _counterText = stock > 0 ? std::to_string(stock) : std::string();
    if (_counter) _counter->text = _counterText;
    if (_counterBadge) _counterBadge->SetActive(stock > 0);
    ShowReward(stock <= 0);
}

// Reached from the timer's completion or from Rewarded. With no stock the recharge ends silently,
// and a later reward brings the glow.
void SuperShoot::Charged() {
    _timerToCharge.StopTimer();
    if (Stock() <= 0) return;
    PlayGlow();
    Popup();
}

engine::Transform& SuperShoot::PopupTransform() {
    return _shoot ? _shoot->GetTransform() : GetTransform();
}

void SuperShoot::Popup() {
    engine::Transform& t = PopupTransform();
    // A popup still under way is dropped first, or two tweens would pull at the same scale. The
    // new one starts from the current scale and still ends at 1.
    _popup.Kill();
    engine::Tweens::Kill(&t);
    _popup =
        engine::Tweens::Sequence()
            .Append(engine::Tweens::Scale(t, kPopupScale, kPopupHalfTime)
                        .SetEase(engine::Ease::InOutSine))
            .Append(
                engine::Tweens::Scale(t, 1.0f, kPopupHalfTime).SetEase(engine::Ease::InOutSine));
    _popup.SetLink(&t.GetSceneObject());
}

// Sets the stock to exactly one, whatever it was, so the lesson has a shot to spend.
void SuperShoot::EnableFinger() {
    PrefsContainer::SuperShootCount = 1;
    ShowFinger(true);
    Refresh();
}

bool SuperShoot::Press() {
    if (Stock() <= 0) {
        // The offer of an empty stock: only while it is shown and an advertisement can be had.
        if (_isRewardShown && _showRewarded) {
            // The reward callback may run after this object is gone, so it holds a Ref and checks
            // it instead of capturing this.
            engine::Ref<SuperShoot> self = this;
            _showRewarded([self] {
                if (SuperShoot* s = self.Get()) s->Rewarded();
            });
        }
        return false;
    }
    // Every check comes before the stock is touched, so a refused press costs nothing.
    if (PercentCharging() < kFullCharge) return false;
    GameManager* gm = GameManager::Instance();
    if (!gm || gm->GetGameState() != GameState::Gameplay) return false;
    MainCharacter* mc = gm->GetMainCharacter();
    if (mc && mc->IsMovement()) return false;
    if (!IsFiredByHeldWeapon()) return false;  // nothing would fire

    // The stock drops first because the calls below read it. Going from 1 to 0, UpdateVisual hides
    // the badge and shows the offer, while the timer still runs.
    PrefsContainer::SuperShootCount = Stock() - 1;
    StartCharge();
    StopGlow();
    UpdateVisual();
    Popup();
    OnStartSuperShoot.Invoke();
    if (mc && mc->GetAimController()) mc->GetAimController()->ResetAim();
    if (_isFingerShown) ShowFinger(false);
    return true;
}

// Without a game manager or character the answer is true; only a character holding something other
// than the bow blocks the shot.
bool SuperShoot::IsFiredByHeldWeapon() {
    const GameManager* gm = GameManager::Instance();
    const MainCharacter* mc = gm ? gm->GetMainCharacter() : nullptr;
    return !mc || mc->SelectedWeaponType() == WeaponType::Bow;
}

void SuperShoot::Rewarded() {
    PrefsContainer::SuperShootCount = Stock() + kRewardedShots;
    UpdateVisual();
    // A full gauge glows and pops at once; a charging one waits for its timer.
    if (PercentCharging() >= kFullCharge) {
        Charged();
        // The gauge was held at 0 while the stock was empty, and the stopped timer will not update
        // it, so it is filled here.
        UpdateCharging(0.0f);
    }
}

void SuperShoot::Update() {
    // The stock may be changed from outside (a cheat, the lesson); read it again only after
    // something was written to the store.
    if (const uint64_t revision = engine::PrefsStore::Revision(); revision != _seenRevision) {
        _seenRevision = revision;
        if (Stock() != _shownStock) Refresh();
    }
    // Unscaled time keeps both animations moving when the game's time scale is zero.
    const float dt = engine::Time::UnscaledDeltaTime();
    if (_isFingerShown && _tutorialFinger) {
        _fingerClock += dt;
        const float phase = std::sin(kTwoPi * _fingerClock / kFingerBobPeriod);
        _tutorialFinger->anchoredPosition = _fingerRest + glm::vec2(0.0f, kFingerBobHeight * phase);
    }
    if (_isGlowing && _chargetParticle) {
        _glowClock += dt;
        // Starts at 0 and peaks at half a period. A quarter in, pulse is 0.5, giving alpha 0.35 +
        // 0.6 * 0.5 = 0.65 and scale 1.04.
        const float pulse = 0.5f - 0.5f * std::cos(kTwoPi * _glowClock / kGlowPeriod);
        _chargetParticle->color.a = kGlowAlphaMin + (kGlowAlphaMax - kGlowAlphaMin) * pulse;
        _chargetParticle->GetTransform().SetLocalScale(glm::vec3(1.0f + kGlowGrow * pulse));
    }
}

// Calling this while already glowing keeps the pulse's phase, so repeated Refresh calls cause no
// jump.
void SuperShoot::PlayGlow() {
    if (!_isGlowing) _glowClock = 0.0f;
    _isGlowing = true;
    if (_chargetParticle) _chargetParticle->GetSceneObject().SetActive(true);
}

void SuperShoot::StopGlow() {
    _isGlowing = false;
    if (_chargetParticle) _chargetParticle->GetSceneObject().SetActive(false);
}

void SuperShoot::ShowFinger(bool shown) {
    if (shown && !_isFingerShown) _fingerClock = 0.0f;
    _isFingerShown = shown;
    if (!_tutorialFinger) return;
    _tutorialFinger->anchoredPosition = _fingerRest;
    _tutorialFinger->GetSceneObject().SetActive(shown);
}

void SuperShoot::ShowReward(bool shown) {
    _isRewardShown = shown;
    if (_rewardButton) _rewardButton->GetSceneObject().SetActive(shown);
}

// The timer's callbacks capture this, so it must not go on running past this point.
void SuperShoot::OnDestroy() {
    _timerToCharge.StopTimer();
    _popup.Kill();
}

}  // namespace fletch
