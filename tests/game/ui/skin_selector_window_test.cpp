// The skin window driven by presses: its pages, tiles, equipping and the random-skin offer.

#include "game_scene_fixture.h"

#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_texture.h"
#include "game/player/hands.h"
#include "game/player/main_character.h"
#include "game/progression/gift_controller.h"
#include "ui/pages/skin_selector_window.h"
#include "ui/pages/tap_to_start.h"

namespace fletch {
namespace {

using testing_pages::GameScene;

bool AnalyticsHasUnlock(const std::string& name) {
    const auto& lines = AnalyticsSink::Instance().RecentLines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find("unlock " + name) != std::string::npos;
    });
}

const std::string kWindow = "UI/TapToStart/SkinSelectorWindow/Panel/";
// The window takes presses once its menu has slid up (real time).
constexpr float kSlide = PopupWindow::kSlideTime + 0.1f;

std::string Tile(int i) {
    return kWindow + "Tiles/Tile" + std::to_string(i) + "/Card";
}

struct Window {
    explicit Window(GameScene& g) : g(g) {
        w = g.gm->GetTapToStart()->BowSelectorWindow();
        g.TapOn("UI/TapToStart/SkinsButton");
        g.Run(kSlide);
    }
    std::string SelectText() const { return w->_selectButtonText->text; }
    glm::vec4 Outline(int i) const { return w->_selectorElements.at(i)->_outline->color; }
    GameScene& g;
    SkinSelectorWindow* w = nullptr;
};

TEST(SkinWindow, OpensOnTheBowPageWithNothingPickedAndTheEquippedSkinOutlined) {
    GameScene g;
    PrefsContainer::SelectedBowIndex = 3;
    Window win(g);
    ASSERT_TRUE(win.w->IsShown());
    EXPECT_EQ(win.w->LastPage, SkinPage::Bow);
    EXPECT_EQ(win.w->_title->text, "BOW SELECTION");
    ASSERT_EQ(win.w->_selectorElements.size(), 6u);
    EXPECT_EQ(win.SelectText(), "EQUIPPED");
    EXPECT_EQ(win.Outline(3), win.w->_selectorElements[3]->_selectedColor);
    EXPECT_EQ(win.Outline(0), glm::vec4(1.0f));
    // Locked tiles show their kind's sign: random skins the gift, the daily one a question.
    EXPECT_FALSE(g.Shown(kWindow + "Tiles/Tile0/Closed"));
    EXPECT_TRUE(g.Shown(kWindow + "Tiles/Tile1/Closed/RandomSkin"));
    EXPECT_FALSE(g.Shown(kWindow + "Tiles/Tile1/Closed/Question"));
    EXPECT_TRUE(g.Shown(kWindow + "Tiles/Tile5/Closed/Question"));
    for (SelectorElement* tile : win.w->_selectorElements)
        EXPECT_FALSE(tile->RewardedBlock()->ActiveSelf());
    // Each tile's picture is drawn from its skin: not blank, and not all alike.
    const auto& a = win.w->_selectorElements[0]->_icons[0]->texture;
    const auto& b = win.w->_selectorElements[2]->_icons[0]->texture;
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->Pixels(), b->Pixels());
    EXPECT_TRUE(std::any_of(a->Pixels().begin(), a->Pixels().end(), [](uint8_t v) { return v; }));
}

TEST(SkinWindow, TappingTheEquippedTileLeavesNothingPickedAndALockedTileTakesNoPress) {
    GameScene g;
    Window win(g);
    g.TapOn(Tile(0));
    EXPECT_EQ(win.w->_selectedSelector, nullptr);
    EXPECT_FALSE(win.w->_toggleGroup->AnyTogglesOn());
    EXPECT_EQ(win.SelectText(), "EQUIPPED");
    g.TapOn(Tile(1));  // locked
    EXPECT_FALSE(win.w->_toggleGroup->AnyTogglesOn());
    EXPECT_EQ(win.SelectText(), "EQUIPPED");
    // Even told to, the window does not equip a skin that is not opened.
    win.w->SelectedElement(win.w->_selectorElements[1]);
    win.w->EquipSelected();
    EXPECT_EQ(static_cast<int>(PrefsContainer::SelectedBowIndex), 0);
}

TEST(SkinWindow, EquippingAHandSkinPersistsItsIndexWearsItAndMovesTheOutline) {
    GameScene g;
    engine::Prefs::SetInt("IsOpennedLizardHand", 1);
    Window win(g);
    const int builds = win.w->PageBuilds();
    g.TapOn(kWindow + "Tabs/Bows");  // the page shown: nothing is rebuilt
    EXPECT_EQ(win.w->PageBuilds(), builds);
    g.TapOn(kWindow + "Tabs/Hands");
    EXPECT_EQ(win.w->LastPage, SkinPage::Hand);
    EXPECT_EQ(win.w->_title->text, "SKIN SELECTION");
    EXPECT_EQ(win.w->PageBuilds(), builds + 1);
    g.Run(0.1f);  // the bow tiles go at the end of the frame
    g.TapOn(Tile(2));
    EXPECT_EQ(win.SelectText(), "EQUIP");
    g.TapOn(kWindow + "Select");
    EXPECT_EQ(static_cast<int>(PrefsContainer::SelectedHandIndex), 2);
    EXPECT_EQ(g.gm->GetMainCharacter()->GetHands()->WornSkin(), HandType::Lizard);
    EXPECT_EQ(win.SelectText(), "EQUIPPED");
    EXPECT_FALSE(win.w->_toggleGroup->AnyTogglesOn());
    EXPECT_EQ(win.Outline(2), win.w->_selectorElements[2]->_selectedColor);
    EXPECT_EQ(win.Outline(0), glm::vec4(1.0f));
    // Shown again, the window is back on the bows.
    g.TapOn(kWindow + "Close");
    g.Run(kSlide);
    g.TapOn("UI/TapToStart/SkinsButton");
    EXPECT_EQ(win.w->LastPage, SkinPage::Bow);
}

TEST(SkinWindow, TheRandomSkinOfferOpensAndWearsALockedSkinAndTheAlertTellsOfIt) {
    GameScene g;
    Window win(g);
    GetRandomSkinButton* offer = win.w->_randomSkinButton;
    GiftData* prize = offer->_gift;
    ASSERT_NE(dynamic_cast<BowWithEffectData*>(prize), nullptr);
    ASSERT_FALSE(prize->IsOpened());
    GiftController* gifts = g.gm->GetGiftController();
    // Another bow opened and picked, then the offer is taken instead.
    const bool prizeIsCupid = gifts->GetBowDataIndex(prize) == 3;
    engine::Prefs::SetInt(prizeIsCupid ? "IsOpennedElectroBow" : "IsOpennedCupidBow", 1);
    win.w->RefreshSelectedPage();
    g.TapOn(Tile(prizeIsCupid ? 2 : 3));
    ASSERT_EQ(win.SelectText(), "EQUIP");
    g.TapOn(kWindow + "RandomSkin");
    EXPECT_TRUE(prize->IsOpened());
    // The won skin is worn; the tile picked before is let go.
    EXPECT_FALSE(win.w->_toggleGroup->AnyTogglesOn());
    EXPECT_EQ(win.w->_selectedSelector, nullptr);
    EXPECT_EQ(win.SelectText(), "EQUIPPED");
    EXPECT_EQ(static_cast<int>(PrefsContainer::SelectedBowIndex), gifts->GetBowDataIndex(prize));
    // The next offer is a hand: the alternation flipped.
    EXPECT_NE(dynamic_cast<HandGiftData*>(offer->_gift), nullptr);
    EXPECT_TRUE(AnalyticsHasUnlock(prize->NameInUI));
    const std::string alert = "UI/TapToStart/SkinsButton/NewItemAlert";
    EXPECT_FALSE(g.Shown(alert)) << "won in the window: nothing new to point at";
    g.TapOn(kWindow + "Close");
    g.Run(kSlide);
    // A skin won elsewhere (a rank-up gift) lights the badge until the window shows.
    gifts->GetHandData(HandType::Butler)->SetOpen(ChangeCondition::ad_watch);
    g.gm->GetTapToStart()->RefreshPage();
    EXPECT_TRUE(g.Shown(alert));
    g.TapOn("UI/TapToStart/SkinsButton");
    EXPECT_FALSE(g.Shown(alert));
}

TEST(SkinWindow, SlidesUpFromBelowTheScreenAndTakesNoPressOnTheWay) {
    GameScene g;
    SkinSelectorWindow* w = g.gm->GetTapToStart()->BowSelectorWindow();
    // Hidden, the menu waits wholly below the screen: no part of it pops up at once.
    const engine::UiRect start = w->_menu->ScreenRect();
    EXPECT_GE(start.y, static_cast<float>(g.e.ScreenHeight()));
    g.TapOn("UI/TapToStart/SkinsButton");
    // On its way up it takes nothing yet.
    EXPECT_FALSE(w->_menuCanvasGroup->interactable);
    EXPECT_GT(w->_menu->ScreenRect().y, start.y - start.height * 0.5f);
    EXPECT_LT(w->_backgroundCanvasGroup->alpha, 0.5f);
    // At rest: wholly on the screen over a dark background, and pressable.
    g.Run(kSlide);
    const engine::UiRect rest = w->_menu->ScreenRect();
    EXPECT_GE(rest.y, 0.0f);
    EXPECT_LE(rest.y + rest.height, static_cast<float>(g.e.ScreenHeight()));
    EXPECT_TRUE(w->_menuCanvasGroup->interactable);
    EXPECT_FLOAT_EQ(w->_backgroundCanvasGroup->alpha, 1.0f);
}

TEST(SkinWindow, ATapBesideTheMenuClosesItAndDoesNotStartTheLevel) {
    GameScene g;
    Window win(g);
    const engine::UiRect menu = win.w->_menu->ScreenRect();
    ASSERT_GT(menu.y, 8.0f) << "room above the menu";
    g.Tap({menu.x + menu.width * 0.5f, menu.y * 0.5f});
    EXPECT_FALSE(win.w->IsShown());
    EXPECT_EQ(g.gm->GetGameState(), GameState::TapToPlay);
    g.Run(kSlide);
    EXPECT_FALSE(win.w->GetSceneObject().ActiveSelf()) << "gone at the end of the slide";
    // The start screen is back: its tap area starts the level again.
    g.TapOn("UI/TapToStart/TapArea");
    EXPECT_EQ(g.gm->GetGameState(), GameState::Gameplay);
}

TEST(SkinWindow, TheCloseButtonHidesItAndItOpensAgainWhole) {
    GameScene g;
    Window win(g);
    g.TapOn(kWindow + "Close");
    EXPECT_FALSE(win.w->IsShown());
    g.Run(kSlide);
    EXPECT_FALSE(g.Shown("UI/TapToStart/SkinSelectorWindow"));
    // Opened again: back at its place, dark background, taking presses.
    g.TapOn("UI/TapToStart/SkinsButton");
    g.Run(kSlide);
    EXPECT_TRUE(win.w->IsShown());
    EXPECT_EQ(win.w->_menu->anchoredPosition, glm::vec2(0.0f));
    EXPECT_FLOAT_EQ(win.w->_backgroundCanvasGroup->alpha, 1.0f);
    g.TapOn(kWindow + "Tabs/Hands");
    EXPECT_EQ(win.w->LastPage, SkinPage::Hand);
}

}  // namespace
}  // namespace fletch
