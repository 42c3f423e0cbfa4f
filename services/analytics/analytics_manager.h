#pragma once
// The single place where the game reports what the player does. Each report goes to the
// general analytics back end (custom and level-progression events) and to the integration
// facade. Event names and parameters are the contract with the back ends.

#include "core/settings/service_initializer.h"
#include "services/advertising/ad_types.h"

#include <string>
#include <string_view>

namespace fletch {

class AnalyticsManager : public engine::Behaviour {
public:
    static AnalyticsManager* Instance() { return _instance.Get(); }

    // levelIndex is the stored 0-based index; gameType the level type's name ("Escape", ...).
    void AnalyticsSendGameStart();
    void AnalyticsSendLevelStart(int levelIndex, std::string_view bow, std::string_view hands,
                                 std::string_view gameType);
    void AnalyticsSendLevelFail(int levelIndex, std::string_view bow, std::string_view hands,
                                std::string_view gameType);
    void AnalyticsSendLevelComplete(int levelIndex, std::string_view bow, std::string_view hands,
                                    std::string_view gameType);
    void AnalyticsSendAdOfferId(AdRewardType adRewardType);
    void AnalyticsSendBowUnlock(std::string_view bow, int levelIndex, ChangeCondition condition);
    void AnalyticsSendHandUnlock(std::string_view hand, int levelIndex, ChangeCondition condition);
    void AnalyticsSendRankUpdate(int rankIndex, int levelIndex, ChangeCondition condition);
    void RateUs(int stars);
    void SendUseRewardTicket();

    // Tests only: the process-wide "game_start sent" flag.
    static void ResetForTests() { _gameStartCalled = false; }

    bool _isDebugLog = true;
    std::string _debugPrefix = "*** Analytics -> ";

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Custom(std::string_view name);
    void Progression(std::string_view status, int levelIndex);
    static engine::Ref<AnalyticsManager> _instance;
    static bool _gameStartCalled;
};

// Start-up initialiser: makes the analytics manager from its template and reports the game
// start. Always loaded at once.
class AnalyticsInitializer : public ServiceInitializer {
public:
    std::string managerTemplate = "AnalyticsManager";
    bool unused = false;  // carried by the authored data, read by nothing
    void StartLoad() override;
    bool IsLoaded() override { return true; }
};

// Registers the templates "AnalyticsManager" and "AnalyticsInitializer".
void RegisterAnalyticsTemplates(engine::Engine& engine);

}  // namespace fletch
