/*
 * Drives the game through its states and shows, hides or resets the parts that belong to each.
 * SetGameState is the centre: it runs the entry step of the new state, stores the state and then
 * tells the listeners. Start enters Init once and goes on to RestartLevel, which generates a
 * level, clears what the last one left and ends in TapToPlay. NextLevel wraps that restart in a
 * screen fade, and the revive methods wrap it in saving and restoring the player's progress.
 */
#include "game/flow/game_manager.h"

#include "core/audio/audio_manager.h"
#include "core/audio/sound_enums.h"
#include "core/cheat/cheat_manager.h"
#include "core/pools/pool.h"
#include "core/prefs/prefs_container.h"
#include "core/settings/service_instance.h"
#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "game/enemies/enemy.h"
#include "game/flow/level.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_preset.h"
#include "game/flow/level_types.h"
#include "game/flow/level_with_car.h"
#include "game/flow/targets_manager.h"
#include "game/flow/tutorial_controller.h"
#include "game/player/main_character.h"
#include "game/player/super_shoot.h"
#include "game/progression/gift_controller.h"
#include "game/progression/progression.h"
#include "game/vehicles/background_car.h"
#include "services/analytics/analytics_manager.h"
#include "ui/pages/chests_page.h"
#include "ui/pages/claim_gift_page.h"
#include "ui/pages/daily_reward_page.h"
#include "ui/pages/fade_screen.h"
#include "ui/pages/gameplay_page.h"
#include "ui/pages/loot_keys.h"
#include "ui/pages/lucky_wheel_page.h"
#include "ui/pages/pages.h"
#include "ui/pages/tap_to_start.h"

namespace fletch {
namespace {

// Showing or hiding a page means activating or deactivating its object.
void SetShown(engine::Component* c, bool shown) {
    // Null is accepted, so callers pass optional parts without testing them first.
    if (c) c->GetSceneObject().SetActive(shown);
}

}  // namespace

engine::Ref<GameManager> GameManager::_instance;

// The switch has no default, so a value outside the enum ends at the empty string below.
std::string_view GameStateName(GameState s) {
    switch (s) {
        case GameState::Init:
            return "Init";
        case GameState::TapToPlay:
            return "TapToPlay";
        case GameState::MoveToNextPreset:
            return "MoveToNextPreset";
        case GameState::Gameplay:
            return "Gameplay";
        case GameState::Lose:
            return "Lose";
        case GameState::Win:
            return "Win";
        case GameState::Chests:
            return "Chests";
    }
    return "";
}

// True whenever game time runs slower than normal, including a full stop at 0; at exactly 1 it is
// false.
bool GameManager::IsIndependetUpdate() {
    return engine::Time::TimeScale() < 1.0f;
}

void GameManager::Awake() {
    // The latest manager to awake takes over the instance.
    _instance = this;
}

void GameManager::OnDestroy() {
    // Clears the instance only if it is still this object, so an old manager destroyed late does
    // not wipe out the one that replaced it.
    if (_instance.Raw() == this) _instance.Reset();
}

void GameManager::Start() {
    // Added before the Init state is entered, because that state ends in RegisterDebugCommands,
    // which builds the cheat canvas.
    CheatManager::AddButton("Cheat Menu", "", "Add 5 reward tickets", [] {
        PrefsContainer::SkipRewardTickets.Add(5);
        CurrencyValuesManager::onRewardTicketsChanged.Invoke(
            CurrencyValuesManager::RewardTickets());
    });
    SetGameState(GameState::Init);
    // Needs Init to have run, since it uses the level manager, character and pages that EnterInit
    // prepares. It leaves the game in TapToPlay, so listeners hear of two states during Start.
    RestartLevel();
    // Drawn only now, when the pages that should not be seen at the start have been hidden.
    if (_parts.pagesCanvas) _parts.pagesCanvas->drawn = true;
}

// The handlers capture this manager and look its parts up when pressed, not when registered. That
// is why each tests the parts again, and why the manager has to outlive the buttons.
void GameManager::RegisterDebugCommands() {
    CheatManager::AddButton(
        "Level Manipulation", "", "Restart",
        [this] {
            // Counts as a failed level. It goes before the restart because ReportLevel reads the
            // type of the current level, which GenerateLevel is about to replace.
            ReportLevel(false);
            RestartLevel();
        },
        engine::Key::R);
    CheatManager::AddButton(
        "Level Manipulation", "", "Kill enemies",
        [this] {
            if (!_parts.levelManager) return;
            if (LevelBase* level = _parts.levelManager->CurrentLevel().GetLevelBase()) {
                const glm::vec3 from = _parts.mainCharacter
                                           ? _parts.mainCharacter->GetTransform().Position()
                                           : glm::vec3(0.0f);
                level->KillAllEnemies(from);
            }
        },
        engine::Key::K);
    CheatManager::AddButton(
        "Level Manipulation", "", "Start alert",
        [this] {
            Level* level = _parts.levelManager
                               ? _parts.levelManager->CurrentLevel().GetLevel<Level>()
                               : nullptr;
            if (!level) return;  // escape levels only
            for (Enemy* enemy : level->EnemiesOnLevel())
                if (enemy->IsLive()) enemy->StartAlert(enemy->GetTransform().Position(), false);
        },
        engine::Key::A);
    CheatManager::AddButton("Level Manipulation", "", "Complete level",
                            [this] { SetGameState(GameState::Win); });
    CheatManager::AddButton("Level Manipulation", "", "Next level", [this] { NextLevel(true); });
    // Makes four buttons, two for each amount. The amount is captured by value because the
    // handlers run long after the loop variable is gone.
    for (int xp : {100, 1000}) {
        CheatManager::AddButton("XP", "XP", "Add " + std::to_string(xp) + " XP for level",
                                [this, xp] {
                                    if (_parts.mainCharacter) _parts.mainCharacter->CollectXp(xp);
                                });
        CheatManager::AddButton("XP", "XP", "Add " + std::to_string(xp) + " total XP", [this, xp] {
            // Through the rank table, so a rank-up is reported.
            if (_parts.rankController) _parts.rankController->AddXP(xp);
        });
    }
    CheatManager::AddButton("Cheat Menu", "", "Add super shoots",
                            [] { PrefsContainer::SuperShootCount.Add(3); });
    CheatManager::AddButton("Cheat Menu", "", "Open all skins", [this] {
        if (_parts.giftController) _parts.giftController->OpenAllSkins(ChangeCondition::cheat_menu);
    });
    CheatManager::AddButton("Cheat Menu", "", "RateUs", [this] {
        if (_parts.rateUs) _parts.rateUs->Show();
    });
    CheatManager::BuildCanvas();
}

// SetGameState repeats the entry step even when the state stays the same. The revive methods use
// this variant so that Gameplay is not entered a second time if restoring the level or character
// has already led there.
void GameManager::SetGameStateIfChanged(GameState state) {
    if (state == _gameState) return;
    SetGameState(state);
}

// Entry steps run while _gameState still holds the previous state, and listeners run when it holds
// the new one. Calling this with the current state is allowed and performs the whole entry again.
void GameManager::SetGameState(GameState state) {
    if (SuperShoot* s = _parts.superShootButton) {
        const int level = PrefsContainer::Level;
        const int tutorial =
            _parts.tutorialController ? _parts.tutorialController->SuperShootTutorialIndex() : 2;
        // The button needs a level above the tutorial's, a state of play and a held weapon that
        // fires the super shoot. With the fallback index 2 it stays hidden on levels up to 2 and
        // can appear from level 3. In Init, Lose, Win and Chests it is hidden whatever the level.
        const bool inPlay = state == GameState::TapToPlay || state == GameState::MoveToNextPreset ||
                            state == GameState::Gameplay;
        SetShown(s, level > tutorial && inPlay && SuperShoot::IsFiredByHeldWeapon());
    }
    switch (state) {
        case GameState::Init:
            EnterInit();
            break;
        case GameState::TapToPlay:
            EnterTapToPlay();
            break;
        case GameState::MoveToNextPreset:
            EnterMoveToNextPreset();
            break;
        case GameState::Gameplay:
            EnterGameplay();
            break;
        case GameState::Lose:
            EnterLose();
            break;
        case GameState::Win:
            EnterWin();
            break;
        case GameState::Chests:
            EnterChests();
            break;
    }
    // Stored after the entry step, so an entry step must not call SetGameState itself: the inner
    // state would be overwritten here by the outer one.
    _gameState = state;
    OnGameStateChanged.Invoke(state);
}

// Prepares each part once, before the first level exists, so nothing here may rely on a current
// level.
void GameManager::EnterInit() {
    if (_parts.mainCharacter) _parts.mainCharacter->Init();
    if (_parts.levelManager) _parts.levelManager->Init();
    if (_parts.dailyRewardManager) _parts.dailyRewardManager->Init();
    if (_parts.tapToStartPage) _parts.tapToStartPage->Init();
    SetShown(_parts.tapToStartPage, false);
    SetShown(_parts.gameplayPage, false);
    // A duration of 0 uncovers the screen at once instead of fading.
    if (_parts.fadeScreen) _parts.fadeScreen->Fade(false, 0);
    if (_parts.bloodScreen) _parts.bloodScreen->Hide();
    if (_parts.rateUs) _parts.rateUs->Init();
    if (_parts.lootKeysManager) _parts.lootKeysManager->Init();
    if (_parts.luckyWheelPage) _parts.luckyWheelPage->Init();
    if (_parts.dailyRewardPage) _parts.dailyRewardPage->Init();
    SetShown(_parts.dailyRewardPage, false);
    if (_parts.lootKeys) _parts.lootKeys->Init();
    if (_parts.chestsPage) _parts.chestsPage->Init();
    RegisterDebugCommands();
}

// Shows the start page and, on an escape level whose tutorial still asks for it, marks the enemies
// of the current preset. RestartLevel disables all targets before it enters this state; the other
// way round, these marks would be lost at once.
void GameManager::EnterTapToPlay() {
    SetShown(_parts.tapToStartPage, true);
    LevelManager* lm = _parts.levelManager;
    TutorialController* tc = _parts.tutorialController;
    if (!lm || !tc || lm->CurrentLevel().Type != LevelType::Escape || !tc->IsNeedEnemyTargets())
        return;
    if (Level* level = lm->CurrentLevel().GetLevel<Level>())
        if (LevelPreset* preset = level->CurrentPresset())
            tc->EnableEnemiesTargets(preset->Enemies(), {}, true);
}

// The gameplay page appears in any case, but the character moves only on a Level that has a next
// preset. Otherwise the state is entered and nobody walks.
void GameManager::EnterMoveToNextPreset() {
    SetShown(_parts.gameplayPage, true);
    Level* level =
        _parts.levelManager ? _parts.levelManager->CurrentLevel().GetLevel<Level>() : nullptr;
    if (!level) return;
    LevelPreset* next = level->NextPresset();
    if (next && _parts.mainCharacter)
        _parts.mainCharacter->MoveToNextPreset(next->PathToPresset(), next->HasAdditionalPath());
}

void GameManager::EnterGameplay() {
    SetShown(_parts.tapToStartPage, false);
    SetShown(_parts.gameplayPage, true);
    TutorialController* tc = _parts.tutorialController;
    // At exactly the tutorial's level SetGameState has just hidden the button, because it asks for
    // a higher one. EnableFinger therefore has to come after that step.
    if (tc && _parts.superShootButton && PrefsContainer::Level == tc->SuperShootTutorialIndex())
        _parts.superShootButton->EnableFinger();
    if (_parts.levelManager && _parts.levelManager->CurrentLevel().Type == LevelType::Escape)
        if (Level* level = _parts.levelManager->CurrentLevel().GetLevel<Level>())
            if (LevelPreset* preset = level->CurrentPresset()) preset->EnterToPresset();
    // Removes enemy marks left from TapToPlay once the tutorial no longer needs them. Without a
    // tutorial controller the targets are left alone.
    if (tc && !tc->IsNeedEnemyTargets() && _parts.targetsManager)
        _parts.targetsManager->DisableAllTargets(TargetType::Enemy);
}

// Reads the level number, type and selected items as they are at the moment of the call, so it has
// to run before the level number goes up or a new level is generated. Missing parts give empty
// names or the Nan type, and the report is still sent.
void GameManager::ReportLevel(bool won) {
    AnalyticsManager* a = AnalyticsManager::Instance();
    if (!a) return;
    const GiftController* g = _parts.giftController;
    const std::string bow = g ? g->SelectedBowEffectData().NameInUI : "";
    const std::string hands = g ? g->SelectedHandGiftData().NameInUI : "";
    const LevelType type =
        _parts.levelManager ? _parts.levelManager->CurrentLevel().Type : LevelType::Nan;
    const std::string_view typeName = EnumExtensions::Name(type);
    if (won)
        a->AnalyticsSendLevelComplete(PrefsContainer::Level, bow, hands, typeName);
    else
        a->AnalyticsSendLevelFail(PrefsContainer::Level, bow, hands, typeName);
}

// The level is told of the loss before the lose page appears and while it is still the current
// one. Nothing is generated here; the old level stays until RestartLevel or a revive.
void GameManager::EnterLose() {
    if (_parts.mainCharacter) _parts.mainCharacter->ResetAim();
    if (_parts.xpDropper) _parts.xpDropper->ReturnAll();
    if (_parts.levelManager)
        if (LevelBase* level = _parts.levelManager->CurrentLevel().GetLevelBase())
            level->LevelLose();
    SetShown(_parts.gameplayPage, false);
    SetShown(_parts.losePage, true);
    ReportLevel(false);
    if (_parts.targetsManager) _parts.targetsManager->DisableAllTargets();
    if (AudioManager* audio = AudioManager::Instance()) {
        if (_parts.levelManager && _parts.levelManager->CurrentLevel().Type == LevelType::Escape) {
            SoundSettings alarm;
            // A looping sound does not end by itself; RestartLevel stops the playing sounds of the
            // Sound group.
            alarm.IsLoop = true;
            alarm.Volume = 0.25f;
            audio->PlaySound(Core::SoundGameplay::Alarm, alarm);
        }
        audio->PlaySound(Core::SoundGameplay::Lose);
    }
}

void GameManager::EnterWin() {
    if (_parts.xpDropper) _parts.xpDropper->ReturnAll();
    if (_parts.levelManager)
        if (LevelBase* level = _parts.levelManager->CurrentLevel().GetLevelBase())
            level->LevelWin();
    SetShown(_parts.gameplayPage, false);
    SetShown(_parts.winPage, true);
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySound(Core::SoundGameplay::Win);
    // The level number still counts the level just won; it goes up later, in EnterChests or
    // NextLevel.
    ReportLevel(true);
}

void GameManager::EnterChests() {
    SetShown(_parts.winPage, false);
    SetShown(_parts.claimGiftPage, false);
    // This path raises the level number here, so the NextLevel that follows must be given false.
    // Winning level 7 and opening the chests makes it 8; passing true afterwards would make it 9
    // and skip a level.
    PrefsContainer::Level.Add(1);
    SetShown(_parts.chestsPage, true);
}

// Clears the remains of the last level and generates the one to play. It does not change the level
// number, so it serves for a retry, a revive and the step to the next level alike. Dropped
// experience is returned first, before the level it lies in is replaced.
void GameManager::RestartLevel() {
    if (_parts.xpDropper) _parts.xpDropper->ReturnAll();
    if (_parts.levelManager) _parts.levelManager->GenerateLevel();
    if (_parts.mainCharacter) _parts.mainCharacter->ResetCharacter();
    // The experience shown for the level goes back to zero here; the revive methods read the old
    // value beforehand and hand it back.
    if (_parts.gameplayPage) _parts.gameplayPage->SetXpForLevel(0, false);
    if (_parts.targetsManager) _parts.targetsManager->DisableAllTargets();
    SetShown(_parts.gameplayPage, false);
    SetShown(_parts.winPage, false);
    SetShown(_parts.claimGiftPage, false);
    SetShown(_parts.losePage, false);
    if (_parts.bloodScreen) _parts.bloodScreen->Hide();
    SetShown(_parts.chestsPage, false);
    SetShown(_parts.luckyWheelPage, false);
    if (Pool* traffic = FindBackgroundCarPool()) traffic->ReturnAll();
    // Asked after GenerateLevel, so it describes the new level. A bonus level shows the timer in
    // place of the progress bar, and other levels the reverse.
    const bool bonus = _parts.levelManager && _parts.levelManager->CurrentLevel().IsBonusLevel();
    SetShown(_parts.bonusLevelTimer, bonus);
    if (_parts.gameplayPage) {
        _parts.gameplayPage->GetProgressBar().SetShown(!bonus);
        _parts.gameplayPage->GetProgressBar().SetFill(0, true);
    }
    // Comes after the resets above, so the entry step and the listeners find the new level and a
    // reset character.
    SetGameState(GameState::TapToPlay);
    if (AudioManager* audio = AudioManager::Instance())
        audio->StopPlayingGroup(Core::SoundType::Sound);
}

// Fades to cover, swaps the level behind the cover and fades back. Both steps are callbacks that
// can run after this method has returned, so they capture by value. Without a fade screen they run
// directly, in the same order.
void GameManager::NextLevel(bool isIncrementLevelIndex) {
    auto afterCover = [this, isIncrementLevelIndex] {
        SetShown(_parts.claimGiftPage, false);
        SetShown(_parts.chestsPage, false);
        // The page object is reused, so its opacity is put back for the next win; RestartLevel
        // hides it.
        if (_parts.winPage) _parts.winPage->canvasAlpha = 1;
        if (!TutorialController::IsComplete(TutorialState::FirstShoot))
            TutorialController::SetComplete(TutorialState::FirstShoot);
        // Compared before the increment below, so when the number is to be raised here, it is
        // still that of the level just finished.
        if (_parts.rateUs && _showRateAfterLevel == PrefsContainer::Level)
            _parts.rateUs->SetupOnNextDay();
        if (isIncrementLevelIndex) PrefsContainer::Level.Add(1);
        RestartLevel();
        // The rating prompt waits until the screen is visible again, so it does not open behind
        // the cover.
        auto afterUncover = [this] {
            if (_parts.rateUs && _parts.rateUs->IsNeedShow()) _parts.rateUs->Show();
        };
        if (_parts.fadeScreen)
            _parts.fadeScreen->Fade(false, 0.2f, afterUncover);
        else
            afterUncover();
    };
    if (_parts.fadeScreen)
        _parts.fadeScreen->Fade(true, 0.2f, afterCover);
    else
        afterCover();
}

// Only chase and escape levels can be revived; for other types, or with no level manager, the call
// does nothing and the state stays as it is.
void GameManager::Revive() {
    const LevelType type =
        _parts.levelManager ? _parts.levelManager->CurrentLevel().Type : LevelType::Nan;
    if (type == LevelType::Chase)
        ReviveChase();
    else if (type == LevelType::Escape)
        ReviveEscape();
}

// Goes back to the start of the preset where the player lost. Everything to be kept is read first,
// because RestartLevel resets the character and generates a new level.
void GameManager::ReviveEscape() {
    Level* level =
        _parts.levelManager ? _parts.levelManager->CurrentLevel().GetLevel<Level>() : nullptr;
    MainCharacter* mc = _parts.mainCharacter;
    if (!level || !mc) return;
    const int preset = level->CurrentPressetIndex();
    const int killedOnLevel = mc->KilledEnemiesOnLevel();
    const int killedOnPreset = mc->KilledEnemiesOnPresset();
    const int xp = mc->XpForLevel();
    const float charge = mc->GetSuperShoot() ? mc->GetSuperShoot()->ChargeFraction() : 0.0f;
    RestartLevel();
    // Looked up again because the earlier pointer belongs to the level from before the restart.
    // The level manager needs no test: without it the method would have returned above.
    if (Level* fresh = _parts.levelManager->CurrentLevel().GetLevel<Level>()) fresh->Revive(preset);
    // Kills made in the unfinished preset are taken off, since that preset is played again. With 9
    // kills on the level, 3 of them in this preset, the character resumes with 6; otherwise the
    // same 3 would count twice.
    mc->ReviveEscape(killedOnLevel - killedOnPreset, xp, charge);
    SetGameStateIfChanged(GameState::Gameplay);
}

// Follows the same pattern as ReviveEscape, save then restart then restore, but a chase has no
// presets to go back to. The new level receives the cars killed and the cars left, and the
// character keeps its full kill count with nothing taken off.
void GameManager::ReviveChase() {
    MainCharacter* mc = _parts.mainCharacter;
    LevelWithCar* level = _parts.levelManager
                              ? _parts.levelManager->CurrentLevel().GetLevel<LevelWithCar>()
                              : nullptr;
    if (!mc || !level) return;
    const int killedCars = level->KilledCars();
    const int carsLeft = level->CarsOnLevelLeft();
    const int killed = mc->KilledEnemiesOnLevel();
    const int xp = mc->XpForLevel();
    // Without a super shoot the charge is carried over as 0.
    const float charge = mc->GetSuperShoot() ? mc->GetSuperShoot()->ChargeFraction() : 0.0f;
    RestartLevel();
    if (auto* fresh = _parts.levelManager->CurrentLevel().GetLevel<LevelWithCar>())
        fresh->Revive(killedCars, carsLeft);
    mc->ReviveChase(killed, xp, charge);
    SetGameStateIfChanged(GameState::Gameplay);
}

}  // namespace fletch
