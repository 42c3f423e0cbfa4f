#include "game/autoplay/gift_steps.h"

#include "engine/core/engine.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "game/autoplay/ui_shown.h"
#include "game/flow/game_manager.h"
#include "game/progression/gift_data.h"
#include "ui/pages/claim_gift_page.h"

#include <algorithm>
#include <cctype>

namespace fletch::autoplay {
namespace {

constexpr std::string_view kClaimPage = "UI/ClaimGiftPage";
constexpr std::string_view kGetGift = "UI/ClaimGiftPage/Down/GetGift";
constexpr std::string_view kGetGiftLoading = "UI/ClaimGiftPage/Down/GetGift/Loading";
constexpr std::string_view kNoThanks = "UI/ClaimGiftPage/Down/NoThanks";
constexpr std::string_view kClaim = "UI/ClaimGiftPage/ClaimParent/Claim";
const std::string kWindow = "UI/TapToStart/SkinSelectorWindow/Panel/";
constexpr int kMaxTiles = 12;

engine::UiSystem* Ui() {
    engine::Engine* e = engine::Engine::CurrentOrNull();
    return e ? &engine::UiSystem::Get(*e) : nullptr;
}

std::string TextOf(const std::string& path) {
    engine::UiSystem* ui = Ui();
    engine::Text* t = ui ? ui->Find<engine::Text>(path) : nullptr;
    return t ? t->text : std::string();
}

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

std::string TilePath(int i) {
    return kWindow + "Tiles/Tile" + std::to_string(i);
}

}  // namespace

void GiftSteps::LevelEnded() {
    _winSince = -1;
    _askedAt = -1;
    ++_levels;
}

bool GiftSteps::OnWin(double now, const Press& press, bool& leaving) {
    if (_winSince < 0) _winSince = now;
    if (Shown(kClaimPage)) {
        if (Shown(kGetGift)) {
            // No advertisement ready (the offer spins its loading mark), or one asked for and
            // not granted: the no-thanks goes on once it shows.
            if (Shown(kGetGiftLoading) || (_askedAt >= 0 && now - _askedAt > kAdWait)) {
                if (press(kNoThanks)) {
                    leaving = true;
                    _askedAt = -1;
                }
                return true;
            }
            if (_askedAt >= 0) return true;  // the advertisement is on its way
            // What the page shows: its name, and whether the picture is a skin of hands.
            const std::string name = TextOf(std::string(kClaimPage) + "/GiftName");
            const bool xpBox = Shown(std::string(kClaimPage) + "/GiftVisual/XpBox");
            if (press(kGetGift)) {
                _askedAt = now;
                _askedName = xpBox ? std::string() : name;
                _askedHand = false;
                for (const auto& [hand, handName] : EnumNames<HandType>::Values)
                    if (Shown(std::string(kClaimPage) + "/GiftVisual/Hand." +
                              std::string(handName)))
                        _askedHand = true;
            }
            return true;
        }
        if (_askedAt >= 0) {
            // The offer went: the gift was granted.
            leaving = true;
            ++_claimed;
            _askedAt = -1;
            if (!_askedName.empty()) {
                _wonName = _askedName;
                _wonHand = _askedHand;
            }
        }
        if (Shown(kClaim)) press(kClaim);
        return true;  // or the XP box, which leaves by itself
    }
    // The payout runs and may end in the gift page.
    return now - _winSince < kPayoutWait;
}

int GiftSteps::FindTile(const std::string& name) const {
    int found = -1;
    for (int i = 0; i < kMaxTiles; ++i) {
        const std::string tile = TilePath(i);
        if (!Shown(tile)) continue;
        if (!name.empty()) {
            if (TextOf(tile + "/Card/NameBox/Name") == Upper(name)) return i;
            continue;
        }
        // A plain visit: the last opened tile not in use (an unlocked tile has no shade).
        if (!Shown(tile + "/Closed")) found = i;
    }
    return found;
}

bool GiftSteps::OnStartScreen(double now, const Press& press) {
    if (_step < 0) {
        const bool due = !_wonName.empty() || (_levels > 0 && _levels % kVisitEvery == 0 &&
                                               _visits * kVisitEvery < _levels);
        if (!due || !press("UI/TapToStart/SkinsButton")) return false;
        ++_visits;
        _step = 0;
        _stepAt = now;
        return true;
    }
    if (now - _stepAt < kStepWait) return true;
    _stepAt = now;
    switch (_step) {
        case 0:  // the window is open on the bows
            _step = 1;
            if (_wonHand) press(kWindow + "Tabs/Hands");
            return true;
        case 1: {
            const int tile = FindTile(_wonName);
            _step = 3;
            if (tile >= 0 && press(TilePath(tile) + "/Card")) _step = 2;
            return true;
        }
        case 2:
            _step = 3;
            if (TextOf(kWindow + "Select/Label") == "EQUIP") press(kWindow + "Select");
            return true;
        default:
            if (press(kWindow + "Close")) {
                _step = -1;
                _wonName.clear();
                _wonHand = false;
                return true;
            }
            // The window is not there any more (a restart): give up the visit.
            _step = -1;
            _wonName.clear();
            return false;
    }
}

}  // namespace fletch::autoplay
