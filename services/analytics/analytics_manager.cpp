/*
 * Turns gameplay moments into reports for two receivers: named lines sent to AnalyticsSink through
 * Custom or Progression, and typed calls to CorvaneIntegration. Level, unlock, rank and ticket
 * reports go to both, the game start only to the sink, and ad offers and ratings only to the
 * integration. AnalyticsInitializer::StartLoad brings the manager into being from its registered
 * template and then reports the game start.
 */
#include "services/analytics/analytics_manager.h"

#include "core/settings/service_instance.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "services/analytics/analytics_sink.h"
#include "services/corvane/corvane_integration.h"

#include <fmt/format.h>

namespace fletch {

engine::Ref<AnalyticsManager> AnalyticsManager::_instance;
// Static rather than per object, so a manager created again later in the same process does not
// report a second start.
bool AnalyticsManager::_gameStartCalled = false;

void AnalyticsManager::Awake() { ClaimServiceInstance(_instance, this); }

void AnalyticsManager::OnDestroy() { ReleaseServiceInstance(_instance, this); }

// Sends a name without parameters, so whatever a report has to say must already be formatted into
// the name.
void AnalyticsManager::Custom(std::string_view name) {
    if (_isDebugLog) engine::Log::Debug("{}{}", _debugPrefix, name);
    AnalyticsSink::Instance().Send("analytics", name, {});
}

// The level goes into the event name and the status into the "progression" parameter. The name is
// 1-based: a stored levelIndex of 4 is sent as "level_5".
void AnalyticsManager::Progression(std::string_view status, int levelIndex) {
    const std::string name = fmt::format("level_{}", levelIndex + 1);
    if (_isDebugLog) engine::Log::Debug("{}{} {}", _debugPrefix, name, status);
    AnalyticsSink::Instance().Send("analytics", name,
                                   {AnalyticsParam::Text("progression", std::string(status))});
}

void AnalyticsManager::AnalyticsSendGameStart() {
    // The flag is set before sending, and later calls return here without logging or sending.
    if (_gameStartCalled) return;
    _gameStartCalled = true;
    Custom("game_start");
}

void AnalyticsManager::AnalyticsSendLevelStart(int levelIndex, std::string_view bow,
                                               std::string_view hands, std::string_view gameType) {
    Progression("start", levelIndex);
    // The integration gets the stored 0-based index as text, while the sink line is 1-based: for
    // index 4 they receive "4" and "level_5".
    CorvaneIntegration::RaiseCustomLevelStartEvent(std::to_string(levelIndex), true, bow, hands,
                                                   gameType);
}

void AnalyticsManager::AnalyticsSendLevelFail(int levelIndex, std::string_view bow,
                                              std::string_view hands, std::string_view gameType) {
    Progression("fail", levelIndex);
    // Fail and complete raise the same integration event and differ there only in the result, lose
    // or win.
    CorvaneIntegration::RaiseCustomLevelFinishedEvent(std::to_string(levelIndex),
                                                      LevelFinishedResult::lose, "", "", bow,
                                                      hands, gameType);
}

void AnalyticsManager::AnalyticsSendLevelComplete(int levelIndex, std::string_view bow,
                                                  std::string_view hands,
                                                  std::string_view gameType) {
    Progression("complete", levelIndex);
    CorvaneIntegration::RaiseCustomLevelFinishedEvent(std::to_string(levelIndex),
                                                      LevelFinishedResult::win, "", "", bow, hands,
                                                      gameType);
}

void AnalyticsManager::AnalyticsSendAdOfferId(AdRewardType adRewardType) {
    CorvaneIntegration::RaiseAdOfferEvent(adRewardType);
}

void AnalyticsManager::AnalyticsSendBowUnlock(std::string_view bow, int levelIndex,
                                              ChangeCondition condition) {
    // Here both receivers count levels from 1. Bow "oak" at levelIndex 2 gives "unlock
    // oak|level_3" and passes 3 to the integration. Hand unlocks use the same name pattern, so the
    // sink line alone does not tell a bow from a hand.
    Custom(fmt::format("unlock {}|level_{}", bow, levelIndex + 1));
    CorvaneIntegration::RaiseBowUnlockEvent(bow, levelIndex + 1, condition);
}

void AnalyticsManager::AnalyticsSendHandUnlock(std::string_view hand, int levelIndex,
                                               ChangeCondition condition) {
    Custom(fmt::format("unlock {}|level_{}", hand, levelIndex + 1));
    CorvaneIntegration::RaiseHandsUnlockEvent(hand, levelIndex + 1, condition);
}

void AnalyticsManager::AnalyticsSendRankUpdate(int rankIndex, int levelIndex,
                                               ChangeCondition condition) {
    // Rank and level are both shifted to 1-based: rankIndex 0 at levelIndex 9 becomes "rank
    // 1|level_10".
    Custom(fmt::format("rank {}|level_{}", rankIndex + 1, levelIndex + 1));
    CorvaneIntegration::RaiseUnlockRankEvent(rankIndex + 1, levelIndex + 1, condition);
}

void AnalyticsManager::RateUs(int stars) { CorvaneIntegration::RaiseRateUsEvent(stars); }

void AnalyticsManager::SendUseRewardTicket() {
    Custom("use_reward_ticket");
    CorvaneIntegration::RaiseConsumableEvent("reward_ticket");
}

void AnalyticsInitializer::StartLoad() {
    engine::Engine& e = GetEngine();
    // Skips creation when a manager already exists, so running the initialiser again adds no
    // second one.
    if (!AnalyticsManager::Instance()) e.Instantiate(managerTemplate);
    // The instance is looked up anew after Instantiate; if none is registered by then, the start
    // report is skipped and its flag stays unset.
    if (AnalyticsManager* m = AnalyticsManager::Instance()) m->AnalyticsSendGameStart();
}

void RegisterAnalyticsTemplates(engine::Engine& engine) {
    // This name must match the default of AnalyticsInitializer::managerTemplate, which StartLoad
    // hands to Instantiate.
    engine.RegisterTemplate({"AnalyticsManager", [](engine::SceneObject& o) {
                                 o.AddComponent<AnalyticsManager>();
                             }});
    engine.RegisterTemplate({"AnalyticsInitializer", [](engine::SceneObject& o) {
                                 o.AddComponent<AnalyticsInitializer>();
                             }});
}

}  // namespace fletch
