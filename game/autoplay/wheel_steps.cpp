#include "game/autoplay/wheel_steps.h"

#include "core/prefs/prefs_container.h"
#include "engine/core/engine.h"
#include "engine/ui/ui_system.h"
#include "game/autoplay/ui_shown.h"

#include <string>

namespace fletch::autoplay {
namespace {

constexpr std::string_view kOpen = "UI/TapToStart/LuckyWheelButton";
constexpr std::string_view kPage = "UI/LuckyWheelPage";
constexpr std::string_view kSpin = "UI/LuckyWheelPage/Spin";
constexpr std::string_view kSpinLoading = "UI/LuckyWheelPage/Spin/Loading";
constexpr std::string_view kTap = "UI/LuckyWheelPage/TapToSpin/Button";
constexpr std::string_view kResult = "UI/LuckyWheelPage/Result";
constexpr std::string_view kNoThanks = "UI/LuckyWheelPage/NoThanks";

}  // namespace

bool WheelSteps::OnStartScreen(double now, const Press& press) {
    const int level = PrefsContainer::Level;
    if (_step == Step::None) {
        // A visit on every kVisitEvery-th stored level, once there.
        if (level % kVisitEvery != kVisitEvery - 1 || level == _lastVisitLevel) return false;
        if (!press(kOpen)) return false;
        _lastVisitLevel = level;
        ++_visits;
        _spun = false;
        _step = Step::Opening;
        _stepAt = now;
        _visitSince = now;
        return true;
    }
    if (!Shown(kPage)) {
        // Left (or hidden by a restart): the visit is over.
        _step = Step::None;
        return false;
    }
    if (now - _stepAt < kStepWait) return true;
    const bool late = now - _visitSince > kGiveUp;
    switch (_step) {
        case Step::Opening:
        case Step::Offer:
            if (Shown(kTap)) {
                // The spin was paid: turn the wheel.
                if (press(kTap)) {
                    _spun = true;
                    ++_spins;
                    _step = Step::Spinning;
                    _stepAt = now;
                }
                return true;
            }
            // One spin a visit, when an advertisement is ready; else out when the way shows.
            if (!_spun && !late && _step == Step::Opening && Shown(kSpin) && !Shown(kSpinLoading)) {
                if (press(kSpin)) {
                    _step = Step::Offer;
                    _stepAt = now;
                }
                return true;
            }
            if (_step == Step::Offer && !late) return true;  // the advertisement is on its way
            _step = Step::Leaving;
            return true;
        case Step::Spinning:
            // The wheel stops, pays and shows what it paid; then the way out.
            if (Shown(kResult)) _step = Step::Leaving;
            if (late) _step = Step::Leaving;
            return true;
        case Step::Leaving:
            if (press(kNoThanks)) _stepAt = now;
            return true;
        case Step::None:
            break;
    }
    return false;
}

}  // namespace fletch::autoplay
