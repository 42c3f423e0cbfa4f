#pragma once
// The services layer's integration facade: one reporting operation per kind of game event,
// and the advertisement operations. On this platform each report becomes one line of the
// analytics sink ("sink": "corvane"), and advertisements come from the local ad network.

#include "core/helpers/action.h"
#include "services/advertising/ad_types.h"

#include <string>
#include <string_view>
#include <vector>

namespace fletch {

enum class LevelFinishedResult { win = 0, lose = 1, manual_restart = 2 };
enum class InterstitialTypes { game = 0, menu = 1 };

class CorvaneIntegration {
public:
    static void RaiseCustomLevelStartEvent(std::string_view level, bool measureFPS,
                                           std::string_view bow, std::string_view hands,
                                           std::string_view gameType);
    static void RaiseCustomLevelFinishedEvent(std::string_view level, LevelFinishedResult result,
                                              std::string_view reason, std::string_view enemy,
                                              std::string_view bow, std::string_view hands,
                                              std::string_view gameType);
    static void RaiseAdOfferEvent(AdRewardType type);
    static void RaiseBowUnlockEvent(std::string_view bow, int level, ChangeCondition condition);
    static void RaiseHandsUnlockEvent(std::string_view hand, int level, ChangeCondition condition);
    static void RaiseUnlockRankEvent(int rank, int level, ChangeCondition condition);
    static void RaiseRateUsEvent(int stars);
    static void RaiseConsumableEvent(std::string_view name);

    // Advertisements, through the ad network the launcher started (none yet: nothing is
    // ready and nothing shows). Their events arrive through CorvaneCallbacks.
    static bool IsInterstitialReady();
    static void ShowInterstitial();
    static void ShowInterstitial(InterstitialTypes context);
    static bool IsRewardedReady();
    static void ShowRewarded(AdRewardType placement);
    static void ShowBanner();
    static void HideBanner();
    static void ShowMediationDebugger();

    // Reports every advertisement shown, seen through or failed to the analytics sink
    // ("ad_displayed", "ad_watched", "ad_display_failed"), through the callback hub. The
    // returned subscriptions keep the reports going.
    static std::vector<Subscription> ConnectAdReports();
};

}  // namespace fletch
