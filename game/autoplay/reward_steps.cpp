#include "game/autoplay/reward_steps.h"

#include "engine/core/engine.h"
#include "engine/ui/ui_system.h"
#include "game/autoplay/ui_shown.h"

#include <fmt/format.h>

#include <string>

namespace fletch::autoplay {
namespace {

constexpr std::string_view kDailyPage = "UI/DailyRewardPage";

}  // namespace

bool RewardSteps::Ready(double now, bool shown, double& since) {
    if (!shown) {
        since = -1;
        return false;
    }
    if (since < 0) since = now;
    return now - since >= kSettle && now >= _stepAt;
}

bool RewardSteps::OnStartScreen(double now, const Press& press) {
    const bool daily = Shown(kDailyPage);
    if (daily) {
        if (!Ready(now, true, _dailySince)) return true;
        const std::string panel = std::string(kDailyPage) + "/Panel/";
        // The doubled claim only with an advertisement loaded (its spinner gone) and once a
        // showing: without a watched advertisement it pays nothing.
        const bool adReady = !Shown(panel + "ClaimX2/Loading");
        if ((adReady && !_doubledAsked && press(panel + "ClaimX2") && (_doubledAsked = true)) ||
            press(panel + "Claim")) {
            ++_dailyClaims;
            _stepAt = now + kStepWait;
            return true;
        }
        return false;  // nothing to claim: the popup list's return takes it
    }
    _dailySince = -1;
    _doubledAsked = false;
    return false;
}

}  // namespace fletch::autoplay
