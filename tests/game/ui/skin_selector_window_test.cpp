// The skin window driven by presses: its pages, tiles, equipping and the random-skin offer.

#include "game_scene_fixture.h"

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

std::string Tile(int i) {
    return kWindow + "Tiles/Tile" + std::to_string(i) + "/Card";
}

struct Window {
    explicit Window(GameScene& g) : g(g) {
        w = g.gm->GetTapToStart()->BowSelectorWindow();
        g.TapOn("UI/TapToStart/SkinsButton");
        g.Run(0.3f);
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
    g.Run(0.3f);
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
    g.TapOn(kWindow + "RandomSkin");
    EXPECT_TRUE(prize->IsOpened());
    GiftController* gifts = g.gm->GetGiftController();
    EXPECT_EQ(static_cast<int>(PrefsContainer::SelectedBowIndex), gifts->GetBowDataIndex(prize));
    // The next offer is a hand: the alternation flipped.
    EXPECT_NE(dynamic_cast<HandGiftData*>(offer->_gift), nullptr);
    EXPECT_TRUE(AnalyticsHasUnlock(prize->NameInUI));
    const std::string alert = "UI/TapToStart/SkinsButton/NewItemAlert";
    EXPECT_FALSE(g.Shown(alert)) << "won in the window: nothing new to point at";
    g.TapOn(kWindow + "Close");
    g.Run(0.3f);
    // A skin won elsewhere (a rank-up gift) lights the badge until the window shows.
    gifts->GetHandData(HandType::Butler)->SetOpen(ChangeCondition::ad_watch);
    g.gm->GetTapToStart()->RefreshPage();
    EXPECT_TRUE(g.Shown(alert));
    g.TapOn("UI/TapToStart/SkinsButton");
    EXPECT_FALSE(g.Shown(alert));
}

}  // namespace
}  // namespace fletch
