/*
 * Builds the start page out of UI elements and turns a press on its free area into the start of
 * the current level. Create lays everything out and stores the pointers on the page component, and
 * Init then connects the buttons and the tap area to their handlers. Until Init has run, OnEnable
 * only pulses the hint; afterwards each enable also rereads the saved level and XP through
 * RefreshPage. A press travels from TapArea::Update through OnPointerDown to PointerClick, which
 * switches the game state, starts the level and passes the press on to the weapon. The game
 * manager is looked up again on each use, and a missing one is tolerated.
 */
#include "ui/pages/tap_to_start.h"

#include "core/prefs/prefs_container.h"
#include "engine/core/engine.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_base.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_types.h"
#include "game/flow/tutorial_controller.h"
#include "game/player/character_weapon.h"
#include "game/player/main_character.h"
#include "game/player/super_shoot.h"
#include "game/progression/daily_reward_manager.h"
#include "game/progression/gift_controller.h"
#include "game/progression/progression.h"
#include "services/analytics/analytics_manager.h"
#include "ui/pages/daily_reward_page.h"
#include "ui/pages/lucky_wheel_page.h"
#include "ui/pages/move_out_button.h"
#include "ui/pages/pages.h"
#include "ui/pages/skin_selector_window.h"
#include "ui/pages/start_screen_widgets.h"
#include "ui/toggle_button.h"
#include "ui/ui_style.h"

#include <string>

namespace fletch {

// Polls once per frame and acts only when the raycast returns this area's own graphic, so any
// raycast target hit above it swallows the press.
void TapArea::Update() {
    if (!engine::Input::PointerPressed()) return;
    // Create assigns the graphic itself; the lookup serves a TapArea added without one and is kept
    // for later presses.
    if (!_graphic) _graphic = GetComponent<engine::Graphic>();
    if (!_graphic) return;
    // Only a press that nothing else on the screen took (a button over the area keeps it).
    engine::UiSystem& ui = engine::UiSystem::Get(GetEngine());
    if (ui.Raycast(engine::Input::PointerPosition()) == _graphic) OnPointerDown.Invoke();
}

// Creation order matters here: later elements lie over earlier ones, so the tap area comes first
// and the skin window last. No handlers are attached to the page's own buttons yet; Init does
// that.
TapToStart* TapToStart::Create(engine::Transform& parent) {
    using namespace ui_style;
    engine::BuildScope scope(parent.GetSceneObject().GetEngine());
    engine::RectTransform* root = CreatePage(parent, "TapToStart");
    engine::Transform& t = root->GetTransform();

    // The whole screen is the tap area; everything drawn after it takes its own presses.
    engine::Image* area = engine::CreateImage(t, "TapArea", {0.0f, 0.0f, 0.0f, 0.0f});
    area->GetRectTransform().Stretch();
    auto* tap = area->GetSceneObject().AddComponent<TapArea>();
    tap->_graphic = area;

    // A soft shade at the top and bottom so the white texts read over a bright sky.
    engine::Image* shadeTop = engine::CreateImage(t, "ShadeTop", {0.02f, 0.03f, 0.1f, 0.5f});
    // Anchored to both top corners, so a sizeDelta x of 0 means the full parent width, while y is
    // a plain height of 640. The pivot on the top edge makes the shade hang down from it.
    shadeTop->GetRectTransform().SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    shadeTop->GetRectTransform().pivot = {0.5f, 1.0f};
    shadeTop->GetRectTransform().sizeDelta = {0.0f, 640.0f};
    shadeTop->gradient = true;
    shadeTop->gradientColor = {0.02f, 0.03f, 0.1f, 0.0f};
    // The shade lies over the tap area, so as a raycast target it would be the graphic hit and
    // presses on it would not start the level.
    shadeTop->raycastTarget = false;
    engine::Image* shadeBottom = engine::CreateImage(t, "ShadeBottom", {0.02f, 0.03f, 0.1f, 0.0f});
    shadeBottom->GetRectTransform().SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
    shadeBottom->GetRectTransform().pivot = {0.5f, 0.0f};
    shadeBottom->GetRectTransform().sizeDelta = {0.0f, 720.0f};
    shadeBottom->gradient = true;
    // The gradient runs from the image colour at the top to this colour at the bottom, so here the
    // strong end is the second colour, the reverse of the top shade.
    shadeBottom->gradientColor = {0.02f, 0.03f, 0.1f, 0.55f};
    shadeBottom->raycastTarget = false;

    engine::Text* level = CreateTitle(t, "Level", "LEVEL 1", 120.0f, kWhite, {0.5f, 1.0f},
                                      {0.0f, -200.0f}, {900.0f, 160.0f});
    LevelStripView* strip = LevelStripView::Create(t, 345.0f);
    RankBarView* rank = RankBarView::Create(t, 470.0f);

    // "TAP TO PLAY" above the bottom buttons, with a pointing triangle under it.
    engine::RectTransform* hint =
        engine::CreateUiElement(t, "Hint", {0.5f, 0.0f}, {0.0f, 560.0f}, {900.0f, 260.0f});
    CreateTitle(hint->GetTransform(), "Label", "TAP TO PLAY", 104.0f, kWhite, {0.5f, 1.0f},
                {0.0f, -70.0f}, {900.0f, 140.0f});
    engine::Image* arrow = engine::CreateImage(hint->GetTransform(), "Arrow", kGold, {0.5f, 0.0f},
                                               {0.0f, 50.0f}, {90.0f, 70.0f});
    arrow->shape = engine::ImageShape::Triangle;
    arrow->GetTransform().SetLocalEulerAngles({0.0f, 0.0f, 180.0f});
    arrow->outlineColor = kOutline;
    arrow->outlineWidth = 6.0f;
    arrow->raycastTarget = false;

    // The skin window and the daily reward, left and right at the bottom.
    engine::UiButtonStyle skinStyle = ButtonStyle(ButtonKind::Calm, 60.0f);
    skinStyle.withIcon = true;
    skinStyle.icon = engine::ImageShape::Star;
    // The two bottom buttons mirror each other: anchors at opposite corners and offsets of 275
    // either way. With a width of 430, each leaves 275 - 215 = 60 units to its screen edge.
    engine::Button* skins = engine::CreateButton(t, "SkinsButton", "SKINS", {0.0f, 0.0f},
                                                 {275.0f, 250.0f}, {430.0f, 190.0f}, skinStyle);
    engine::UiButtonStyle dailyStyle = ButtonStyle(ButtonKind::Action, 60.0f);
    dailyStyle.withIcon = true;
    dailyStyle.icon = engine::ImageShape::Plus;
    engine::Button* daily = engine::CreateButton(t, "DailyRewardButton", "DAILY", {1.0f, 0.0f},
                                                 {-275.0f, 250.0f}, {430.0f, 190.0f}, dailyStyle);

    // The settings panel waits above the top edge with its round handle hanging below it,
    // clear of the edge at the top-left corner; the handle brings the panel down under the
    // rank bar, so it never covers the level title, and its chevron turns to point back up.
    constexpr glm::vec2 kSettingsSize{460.0f, 440.0f};
    constexpr float kHandleSize = 120.0f;
    constexpr float kHandleTop = 40.0f;  // canvas units from the screen's top edge
    constexpr float kOpenTop = 540.0f;   // the open panel's top, below the rank bar
    engine::Image* settings = CreatePanel(t, "SettingsPanel", {0.0f, 0.0f}, kSettingsSize);
    // Anchored at the top-left corner with the pivot at the panel's own bottom left, so a y of 60
    // puts the panel's bottom edge 60 units above the screen and the whole panel out of sight.
    settings->GetRectTransform().SetAnchor({0.0f, 1.0f});
    settings->GetRectTransform().pivot = {0.0f, 0.0f};
    settings->GetRectTransform().anchoredPosition = {40.0f, 60.0f};  // its shadow above too
    CreatePanelText(settings->GetTransform(), "Title", "SETTINGS", 64.0f, {0.0f, 150.0f},
                    {400.0f, 100.0f});
    CreateSettingsSwitch<AudioSettings>(settings->GetTransform(), "SoundSwitch", "SOUND", 180.0f);
    CreateSettingsSwitch<HapticSettings>(settings->GetTransform(), "HapticSwitch", "HAPTICS",
                                         330.0f);
    engine::UiButtonStyle handleStyle = ButtonStyle(ButtonKind::Calm, 48.0f);
    handleStyle.withIcon = true;
    handleStyle.icon = engine::ImageShape::Chevron;
    // A radius of half the side turns the square button into a circle.
    handleStyle.cornerRadius = kHandleSize * 0.5f;
    // The handle is a child of the panel and so travels with it. Its centre is 60 + 40 + 60 = 160
    // units below the panel's bottom edge, which rests 60 above the screen: the centre lands 100
    // below the screen's top edge and the handle's top at 40.
    engine::Button* handle = engine::CreateButton(
        settings->GetTransform(), "SettingsButton", "", {0.0f, 0.0f},
        {kHandleSize * 0.5f + 20.0f, -(60.0f + kHandleTop + kHandleSize * 0.5f)},
        {kHandleSize, kHandleSize}, handleStyle);
    engine::Transform* chevron = handle->GetTransform().Find("Icon");
    if (chevron) chevron->SetLocalEulerAngles({0.0f, 0.0f, 180.0f});  // down: the panel comes down
    auto* moveOut = settings->GetSceneObject().AddComponent<MoveOutButton>();
    moveOut->_button = handle;
    // An offset from the resting place, not a position: -(60 + 540 + 440) = -1040 takes the
    // panel's bottom from +60 to -980, and its top, 440 higher, to -540. Changing the resting y of
    // 60 means changing it here and in the handle's offset as well.
    moveOut->_moveOutOn = {0.0f, -(60.0f + kOpenTop + kSettingsSize.y)};
    moveOut->_turnIcon = chevron;

    // The lucky wheel: a round button at the top right, clear of the level and the buttons.
    engine::Button* wheel = LuckyWheelPage::CreateOpenButton(t);

    SkinSelectorWindow* window = SkinSelectorWindow::Create(t);

    auto* page = root->GetSceneObject().AddComponent<TapToStart>();
    page->_bowSelectorWindow = window;
    page->_level = level;
    page->_selectionBowButton = skins;
    page->_dailyRewardButton = daily;
    page->_luckyWheelButton = wheel;
    page->_settingsMoveOut = moveOut;
    page->_levelProgression = strip;
    page->_rankProgressMenu = rank;
    page->_tapArea = tap;
    // The pulse scales this parent, so the label and the arrow grow together.
    page->_hint = &hint->GetTransform();
    return page;
}

// May be called again: the flag keeps the listeners from being added twice, which would run each
// handler twice per press, while the skin window's own Init is run on each call. It does not
// refresh the page; that waits for the next enable or a direct RefreshPage.
void TapToStart::Init() {
    if (!_isInited) {
        if (_selectionBowButton && _bowSelectorWindow)
            _selectionBowButton->onClick.AddListener([this] { _bowSelectorWindow->SetShow(true); });
        if (_dailyRewardButton)
            _dailyRewardButton->onClick.AddListener([this] { OpenDailyRewardPage(); });
        if (_tapArea) _tapArea->OnPointerDown.Add(this, &TapToStart::PointerClick);
        // Captures nothing and finds the wheel page at the moment of the click, so that page need
        // not exist yet when Init runs.
        if (_luckyWheelButton)
            _luckyWheelButton->onClick.AddListener([] {
                GameManager* gm = GameManager::Instance();
                if (LuckyWheelPage* wheel = gm ? gm->GetLuckyWheelPage() : nullptr)
                    wheel->GetSceneObject().SetActive(true);
            });
    }
    if (_bowSelectorWindow) _bowSelectorWindow->Init();
    _isInited = true;
}

void TapToStart::OpenDailyRewardPage() {
    GameManager* gm = GameManager::Instance();
    DailyRewardPage* dailyPage = gm ? gm->GetDailyRewardPage() : nullptr;
    // Leaves before hiding the start page, so a missing daily page does not leave the player with
    // neither.
    if (!dailyPage) return;
    dailyPage->GetSceneObject().SetActive(true);
    GetSceneObject().SetActive(false);
}

// Restarts the hint pulse, then refreshes the page and decides about the daily reward, both only
// after Init.
void TapToStart::OnEnable() {
    if (_hint) {
        _hintPulse.Kill();
        // A pulse stopped midway can leave the hint enlarged; starting again from 1 keeps the
        // swing between 1 and 1.08.
        _hint->SetLocalScale(glm::vec3(1.0f));
        _hintPulse = engine::Tweens::Scale(*_hint, 1.08f, 0.55f)
                         .SetEase(engine::Ease::InOutSine)
                         .SetLoops(-1, engine::LoopType::Yoyo);
    }
    if (!_isInited) return;
    RefreshPage();
    GameManager* gm = GameManager::Instance();
    // Compared with the saved level, which counts from 0: the fallback of 5 first shows the button
    // when the title reads "LEVEL 6".
    const int showDailyFrom = gm ? gm->ShowDailyRewardsOnLevel() : 5;
    const bool daily = PrefsContainer::Level >= showDailyFrom;
    if (_dailyRewardButton) _dailyRewardButton->GetSceneObject().SetActive(daily);
    // A waiting reward opens the daily page by itself, over the start screen.
    DailyRewardManager* rewards = gm ? gm->GetDailyRewardManager() : nullptr;
    DailyRewardPage* dailyPage = gm ? gm->GetDailyRewardPage() : nullptr;
    if (daily && rewards && dailyPage && rewards->GetClaimingDataIndex())
        dailyPage->GetSceneObject().SetActive(true);
}

// The pulse loops without end, so it has to be stopped by hand when the page is hidden or
// destroyed.
void TapToStart::OnDisable() {
    _hintPulse.Kill();
}

void TapToStart::OnDestroy() {
    _hintPulse.Kill();
}

// Rereads the saved progress into the title, strip, rank bar and new-item alert. The saved level
// counts from 0, so 0 reads "LEVEL 1". Without a level manager the strip is given a default
// position.
void TapToStart::RefreshPage() {
    if (_level) _level->text = "LEVEL " + std::to_string(PrefsContainer::Level + 1);
    GameManager* gm = GameManager::Instance();
    if (_levelProgression) {
        LevelManager* lm = gm ? gm->GetLevelManager() : nullptr;
        _levelProgression->Show(lm ? lm->GetCurrentLevelGroups() : LevelGroupPosition{});
    }
    if (_rankProgressMenu) _rankProgressMenu->ShowXp(PrefsContainer::XP);
    if (_bowSelectorWindow) _bowSelectorWindow->UpdateNewItemAlert();
}

// Starts the level. Without a game manager the press does nothing; the other parts are each
// checked and skipped when absent, with Nan standing for the level type if there is no level
// manager.
void TapToStart::PointerClick() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    LevelManager* lm = gm->GetLevelManager();
    const LevelType type = lm ? lm->CurrentLevel().Type : LevelType::Nan;
    if (AnalyticsManager* a = AnalyticsManager::Instance()) {
        const GiftController* gifts = gm->GetGiftController();
        a->AnalyticsSendLevelStart(
            PrefsContainer::Level, gifts ? gifts->SelectedBowEffectData().NameInUI : "",
            gifts ? gifts->SelectedHandGiftData().NameInUI : "", EnumExtensions::Name(type));
    }
    gm->SetGameStateIfChanged(GameState::Gameplay);
    MainCharacter* mc = gm->GetMainCharacter();
    // The character's own super shot comes first, and the game manager's button is used only when
    // the character or its super shot is absent.
    SuperShoot* superShoot =
        mc && mc->GetSuperShoot() ? mc->GetSuperShoot() : gm->GetSuperShootButton();
    if (superShoot) {
        TutorialController* tc = gm->GetTutorialController();
        // Also counted from 0: with the fallback of 2 the button can first appear on the level
        // titled "LEVEL 3", and then only if the held weapon fires it. Otherwise it is switched
        // off, so a button left on from an earlier level does not stay.
        const int from = tc ? tc->SuperShootTutorialIndex() : 2;
        superShoot->GetSceneObject().SetActive(PrefsContainer::Level >= from &&
                                               SuperShoot::IsFiredByHeldWeapon());
    }
    if (lm && lm->CurrentLevel().GetLevelBase()) lm->CurrentLevel().GetLevelBase()->LevelStart();
    if (_settingsMoveOut) _settingsMoveOut->Move(false);
    // The same tap begins the aim.
    if (mc && mc->Weapon()) mc->Weapon()->OnPointerDown();
}

}  // namespace fletch
