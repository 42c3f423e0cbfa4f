/*
 * Gives the game one front for analytics and advertisements. The Raise methods turn typed
 * arguments into named parameters and hand them to AnalyticsSink, which decides whether they are
 * written, held or dropped. The advertisement calls go to LocalAdNetwork and do nothing when there
 * is none. What the network reports comes back through CorvaneCallbacks, where ConnectAdReports
 * turns chosen events into analytics lines, so showing an advertisement sends no event from the
 * call itself.
 */
#include "services/corvane/corvane_integration.h"

#include "services/advertising/local_ad_network.h"
#include "services/analytics/analytics_sink.h"
#include "services/corvane/anonymous_records.h"
#include "services/corvane/corvane_callbacks.h"

namespace fletch {
namespace {

using P = AnalyticsParam;
// Shared by all events sent from here; it ends up in the "sink" field of each line.
constexpr const char* kSink = "corvane";

std::string_view ResultName(LevelFinishedResult r) {
    switch (r) {
        case LevelFinishedResult::win:
            return "win";
        case LevelFinishedResult::lose:
            return "lose";
        case LevelFinishedResult::manual_restart:
            return "manual_restart";
    }
    // A value that matches no case gives an empty text, and the event is still sent with an empty
    // result.
    return "";
}

// A string_view does not convert to std::string by itself, and the parameters need to own their
// text because the sink may hold events for later.
std::string S(std::string_view v) {
    return std::string(v);
}

}  // namespace

void CorvaneIntegration::RaiseCustomLevelStartEvent(std::string_view level, bool measureFPS,
                                                    std::string_view bow, std::string_view hands,
                                                    std::string_view gameType) {
    AnalyticsSink::Instance().Send(
        kSink, "level_start",
        {P::Text("level", S(level)), P::Bool("measure_fps", measureFPS), P::Text("bow", S(bow)),
         P::Text("hands", S(hands)), P::Text("game_type", S(gameType))});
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
    // Loads the whole record, raises one count and saves it all, so the other two counts pass
    // through unchanged. A stored 41 becomes 42; with no record yet the count becomes 1. Wins,
    // losses and manual restarts all count, whether or not the sink kept the event above.
    AnonStatisticsData stats = CorvaneStorage::LoadStatistics();
    ++stats.m_levelCount;
    CorvaneStorage::SaveStatistics(stats);
}

// Reports that a rewarded advertisement was offered, under the same "placement" key that the
// reports in ConnectAdReports use, so offers and views can be matched.
void CorvaneIntegration::RaiseAdOfferEvent(AdRewardType type) {
    AnalyticsSink::Instance().Send(kSink, "ad_offer",
                                   {P::Text("placement", S(AdRewardTypeName(type)))});
}

void CorvaneIntegration::RaiseBowUnlockEvent(std::string_view bow, int level, ChangeCondition c) {
    AnalyticsSink::Instance().Send(kSink, "bow_unlock",
                                   {P::Text("bow", S(bow)), P::Int("level", level),
                                    P::Text("condition", S(ChangeConditionName(c)))});
}

void CorvaneIntegration::RaiseHandsUnlockEvent(std::string_view hand, int level,
                                               ChangeCondition c) {
    AnalyticsSink::Instance().Send(kSink, "hands_unlock",
                                   {P::Text("hands", S(hand)), P::Int("level", level),
                                    P::Text("condition", S(ChangeConditionName(c)))});
}

// The rank goes out as a number, whereas bows and hands are sent by name.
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

// No network counts as not ready, so callers need no check of their own.
bool CorvaneIntegration::IsInterstitialReady() {
    const LocalAdNetwork* n = LocalAdNetwork::Instance();
    return n && n->IsInterstitialReady();
}

void CorvaneIntegration::ShowInterstitial() {
    // Without a network this returns silently and raises no callback; code that waits for the
    // hidden or failed event should ask IsInterstitialReady first.
    if (LocalAdNetwork* n = LocalAdNetwork::Instance()) n->ShowInterstitial();
}

// The type is ignored: whatever is passed, the same interstitial is shown and nothing about the
// type is reported.
void CorvaneIntegration::ShowInterstitial(InterstitialTypes) {
    ShowInterstitial();
}

bool CorvaneIntegration::IsRewardedReady() {
    const LocalAdNetwork* n = LocalAdNetwork::Instance();
    return n && n->IsRewardedReady();
}

void CorvaneIntegration::ShowRewarded(AdRewardType placement) {
    if (LocalAdNetwork* n = LocalAdNetwork::Instance()) n->ShowRewarded(placement);
}

void CorvaneIntegration::ShowBanner() {
    if (LocalAdNetwork* n = LocalAdNetwork::Instance()) n->ShowBanner();
}

void CorvaneIntegration::HideBanner() {
    if (LocalAdNetwork* n = LocalAdNetwork::Instance()) n->HideBanner();
}

// Each call subscribes anew, so connecting twice to the same hub would report each event twice.
// The caller receives the subscriptions and decides how long to keep them. They belong to the hub
// that exists now; after CorvaneCallbacks::ResetForTests the reports have to be connected again.
std::vector<Subscription> CorvaneIntegration::ConnectAdReports() {
    CorvaneCallbacks& hub = CorvaneCallbacks::Instance();
    using Str = const std::string&;
    // Captures nothing, so each listener can carry its own copy after this function has returned.
    auto report = [](std::string_view name, std::string_view format, const AdInfo& info) {
        AnalyticsSink::Instance().Send(
            kSink, name,
            {P::Text("format", S(format)), P::Text("placement", info.placement),
             P::Text("ad_unit", info.adUnitIdentifier)});
    };
    std::vector<Subscription> out;
    out.push_back(hub.OnInterstitialDisplayed.Subscribe(
        [report](Str, const AdInfo& i) { report("ad_displayed", "interstitial", i); }));
    // An interstitial counts as watched once it is hidden.
    out.push_back(hub.OnInterstitialHidden.Subscribe(
        [report](Str, const AdInfo& i) { report("ad_watched", "interstitial", i); }));
    out.push_back(
        hub.OnInterstitialDisplayFailed.Subscribe([report](Str, const AdInfo& i, const AdError&) {
            report("ad_display_failed", "interstitial", i);
        }));
    out.push_back(hub.OnRewardedDisplayed.Subscribe(
        [report](Str, const AdInfo& i) { report("ad_displayed", "rewarded", i); }));
    // A rewarded one counts as watched when the reward is given, not when it is hidden. One that
    // closes without a reward therefore leaves "ad_displayed" with no "ad_watched" after it.
    out.push_back(hub.OnRewardedReceivedReward.Subscribe(
        [report](Str, const AdReward&, const AdInfo& i) { report("ad_watched", "rewarded", i); }));
    // As with interstitials, the error's code and message are left out of the event.
    out.push_back(
        hub.OnRewardedDisplayFailed.Subscribe([report](Str, const AdInfo& i, const AdError&) {
            report("ad_display_failed", "rewarded", i);
        }));
    return out;
}

void CorvaneIntegration::ShowMediationDebugger() {
    if (LocalAdNetwork* n = LocalAdNetwork::Instance()) n->ShowMediationDebugger();
}

}  // namespace fletch
