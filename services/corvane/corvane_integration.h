#pragma once
// The services layer's integration facade: one reporting operation per kind of game event.
// On this platform each report becomes one line of the analytics sink ("sink": "corvane").

#include "services/advertising/ad_types.h"

#include <string>
#include <string_view>

namespace fletch {

enum class LevelFinishedResult { win = 0, lose = 1, manual_restart = 2 };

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
};

}  // namespace fletch
