#include "services/corvane/corvane_integration.h"

#include "services/analytics/analytics_sink.h"

namespace fletch {
namespace {

using P = AnalyticsParam;
constexpr const char* kSink = "corvane";

std::string_view ResultName(LevelFinishedResult r) {
    switch (r) {
        case LevelFinishedResult::win: return "win";
        case LevelFinishedResult::lose: return "lose";
        case LevelFinishedResult::manual_restart: return "manual_restart";
    }
    return "";
}

std::string S(std::string_view v) { return std::string(v); }

}  // namespace

void CorvaneIntegration::RaiseCustomLevelStartEvent(std::string_view level, bool measureFPS,
                                                    std::string_view bow, std::string_view hands,
                                                    std::string_view gameType) {
    AnalyticsSink::Instance().Send(kSink, "level_start",
                                   {P::Text("level", S(level)), P::Bool("measure_fps", measureFPS),
                                    P::Text("bow", S(bow)), P::Text("hands", S(hands)),
                                    P::Text("game_type", S(gameType))});
}

void CorvaneIntegration::RaiseCustomLevelFinishedEvent(std::string_view level,
                                                       LevelFinishedResult result,
                                                       std::string_view reason,
                                                       std::string_view enemy, std::string_view bow,
                                                       std::string_view hands,
                                                       std::string_view gameType) {
    AnalyticsSink::Instance().Send(
        kSink, "level_finished",
        {P::Text("level", S(level)), P::Text("result", S(ResultName(result))),
         P::Text("reason", S(reason)), P::Text("enemy", S(enemy)), P::Text("bow", S(bow)),
         P::Text("hands", S(hands)), P::Text("game_type", S(gameType))});
}

void CorvaneIntegration::RaiseAdOfferEvent(AdRewardType type) {
    AnalyticsSink::Instance().Send(kSink, "ad_offer", {P::Text("placement", S(AdRewardTypeName(type)))});
}

void CorvaneIntegration::RaiseBowUnlockEvent(std::string_view bow, int level, ChangeCondition c) {
    AnalyticsSink::Instance().Send(kSink, "bow_unlock",
                                   {P::Text("bow", S(bow)), P::Int("level", level),
                                    P::Text("condition", S(ChangeConditionName(c)))});
}

void CorvaneIntegration::RaiseHandsUnlockEvent(std::string_view hand, int level, ChangeCondition c) {
    AnalyticsSink::Instance().Send(kSink, "hands_unlock",
                                   {P::Text("hands", S(hand)), P::Int("level", level),
                                    P::Text("condition", S(ChangeConditionName(c)))});
}

void CorvaneIntegration::RaiseUnlockRankEvent(int rank, int level, ChangeCondition c) {
    AnalyticsSink::Instance().Send(kSink, "rank_unlock",
                                   {P::Int("rank", rank), P::Int("level", level),
                                    P::Text("condition", S(ChangeConditionName(c)))});
}

void CorvaneIntegration::RaiseRateUsEvent(int stars) {
    AnalyticsSink::Instance().Send(kSink, "rate_us", {P::Int("stars", stars)});
}

void CorvaneIntegration::RaiseConsumableEvent(std::string_view name) {
    AnalyticsSink::Instance().Send(kSink, "consumable", {P::Text("name", S(name))});
}

}  // namespace fletch
