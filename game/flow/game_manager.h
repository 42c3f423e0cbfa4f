#pragma once
// The one behaviour of the Game scene that owns the flow of play: the current game state
// and what entering each state does (pages shown and hidden, the station started, the
// level told it won or lost, analytics, the level index raised, the level rebuilt).
//
// Init once; then for every level TapToPlay, Gameplay and MoveToNextPreset in turns, and
// Win or Lose; after a win the next level, or first the Chests.

#include "core/helpers/action.h"
#include "engine/core/object.h"

#include <string_view>

namespace engine {
class Canvas;
}

namespace fletch {

enum class GameState {
    Init = 0,
    TapToPlay = 1,
    MoveToNextPreset = 2,
    Gameplay = 3,
    Lose = 4,
    Win = 5,
    Chests = 6,
};
std::string_view GameStateName(GameState s);

enum class TestEnemies { Nan = 0, Stickman = 1, Terminator = 2 };

class LevelManager;
class MainCharacter;
class TutorialController;
class Dropper;
class GiftController;
class RankController;
class DailyRewardManager;
class LootKeysManager;
class LevelThemesManager;
class TargetsManager;
class SuperShoot;
class WinPage;
class ClaimGiftPage;
class LosePage;
class TapToStart;
class GameplayPage;
class FadeScreen;
class BloodScreen;
class UiTimer;
class RateUs;
class DailyRewardPage;
class LootKeys;
class ChestsPage;
class LuckyWheelPage;
class UseRewardTicketsPopup;

// Every controller and page of the scene, wired when the scene is built.
struct GameSceneParts {
    LevelManager* levelManager = nullptr;
    MainCharacter* mainCharacter = nullptr;
    TutorialController* tutorialController = nullptr;
    Dropper* xpDropper = nullptr;
    GiftController* giftController = nullptr;
    RankController* rankController = nullptr;
    DailyRewardManager* dailyRewardManager = nullptr;
    LootKeysManager* lootKeysManager = nullptr;
    TargetsManager* targetsManager = nullptr;
    SuperShoot* superShootButton = nullptr;
    WinPage* winPage = nullptr;
    ClaimGiftPage* claimGiftPage = nullptr;
    LosePage* losePage = nullptr;
    TapToStart* tapToStartPage = nullptr;
    GameplayPage* gameplayPage = nullptr;
    FadeScreen* fadeScreen = nullptr;
    BloodScreen* bloodScreen = nullptr;
    UiTimer* bonusLevelTimer = nullptr;
    RateUs* rateUs = nullptr;
    DailyRewardPage* dailyRewardPage = nullptr;
    LootKeys* lootKeys = nullptr;
    ChestsPage* chestsPage = nullptr;
    LuckyWheelPage* luckyWheelPage = nullptr;
    UseRewardTicketsPopup* useRewardTicketsPopup = nullptr;
    // The pages' canvas: built with every page showing, it stays off the screen until the
    // game manager has started and put each page in its first state.
    engine::Canvas* pagesCanvas = nullptr;
};

class GameManager : public engine::Behaviour {
public:
    static GameManager* Instance() { return _instance.Get(); }
    // True while the time scale is below 1 (slow motion).
    static bool IsIndependetUpdate();

    int _showRateAfterLevel = 3;       // level index after which the rate-us window is set
    int _showDailyRewardsOnLevel = 5;  // stored level index from which daily rewards show
    TestEnemies _testEnemies = TestEnemies::Nan;
    bool _isKillCarWithAmmoEffect = false;

    void SetParts(const GameSceneParts& parts) { _parts = parts; }

    GameState GetGameState() const { return _gameState; }
    // Enters the state only when it differs from the current one.
    void SetGameStateIfChanged(GameState state);
    // Enters the state and runs its entry actions, even when it is the current one.
    void SetGameState(GameState state);
    void RestartLevel();
    void NextLevel(bool isIncrementLevelIndex);
    void Revive();
    void ReviveEscape();
    void ReviveChase();

    Action<GameState> OnGameStateChanged;

    LevelManager* GetLevelManager() const { return _parts.levelManager; }
    MainCharacter* GetMainCharacter() const { return _parts.mainCharacter; }
    GameplayPage* GetGameplayPage() const { return _parts.gameplayPage; }
    ClaimGiftPage* GetClaimGiftPage() const { return _parts.claimGiftPage; }
    TapToStart* GetTapToStart() const { return _parts.tapToStartPage; }
    WinPage* GetWinPage() const { return _parts.winPage; }
    LosePage* GetLosePage() const { return _parts.losePage; }
    TutorialController* GetTutorialController() const { return _parts.tutorialController; }
    Dropper* GetXpDropper() const { return _parts.xpDropper; }
    GiftController* GetGiftController() const { return _parts.giftController; }
    LootKeysManager* GetLootKeysManager() const { return _parts.lootKeysManager; }
    RankController* GetRankController() const { return _parts.rankController; }
    TargetsManager* GetTargetsManager() const { return _parts.targetsManager; }
    FadeScreen* GetFadeScreen() const { return _parts.fadeScreen; }
    BloodScreen* GetBloodScreen() const { return _parts.bloodScreen; }
    UiTimer* GetBonusLevelTimer() const { return _parts.bonusLevelTimer; }
    RateUs* GetRateUs() const { return _parts.rateUs; }
    DailyRewardManager* GetDailyRewardManager() const { return _parts.dailyRewardManager; }
    DailyRewardPage* GetDailyRewardPage() const { return _parts.dailyRewardPage; }
    LootKeys* GetLootKeys() const { return _parts.lootKeys; }
    ChestsPage* GetChestsPage() const { return _parts.chestsPage; }
    LuckyWheelPage* GetLuckyWheelPage() const { return _parts.luckyWheelPage; }
    UseRewardTicketsPopup* GetUseRewardTicketsPopup() const { return _parts.useRewardTicketsPopup; }
    SuperShoot* GetSuperShootButton() const { return _parts.superShootButton; }
    TestEnemies GetTestEnemies() const { return _testEnemies; }
    bool IsKillCarWithAmmoEffect() const { return _isKillCarWithAmmoEffect; }
    int ShowDailyRewardsOnLevel() const { return _showDailyRewardsOnLevel; }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void EnterInit();
    void EnterTapToPlay();
    void EnterMoveToNextPreset();
    void EnterGameplay();
    void EnterLose();
    void EnterWin();
    void EnterChests();
    void ReportLevel(bool won);
    // The cheat menu's level, experience and key commands (nothing without a menu).
    void RegisterDebugCommands();
    static engine::Ref<GameManager> _instance;
    GameSceneParts _parts;
    GameState _gameState = GameState::Init;
};

}  // namespace fletch
