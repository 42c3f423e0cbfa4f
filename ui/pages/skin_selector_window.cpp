/*
 * Builds and runs the window in which the player chooses a bow or a hand skin. Create lays it out,
 * Init adds the click handlers and hides it, and SetShow opens it on the bow page. SelectPage
 * throws the old tiles away and makes new ones from the GiftController's lists; a tile's toggle
 * reports to SelectedElement, which sets the equip button, and EquipSelected stores the choice.
 * GetRandomSkinButton opens and equips a random locked skin as a reward. The count in _seenOpened
 * decides when the red dot shows, so opening the window and winning a skin both renew it.
 */
#include "ui/pages/skin_selector_window.h"

#include "core/prefs/prefs_container.h"
#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_builders.h"
#include "game/flow/game_manager.h"
#include "game/player/main_character.h"
#include "game/player/skin_models.h"
#include "game/progression/gift_controller.h"
#include "ui/pages/tap_to_start.h"
#include "ui/ui_fader.h"
#include "ui/ui_style.h"

#include <algorithm>
#include <cctype>

namespace fletch {
namespace {

using namespace ui_style;

constexpr glm::vec2 kTileSize{280.0f, 330.0f};  // canvas units
// Leaves 20 units between tiles in a row (300 - 280) and 15 between rows (345 - 330). Change it
// together with kTileSize.
constexpr glm::vec2 kTileStep{300.0f, 345.0f};  // canvas units between tile centres
constexpr int kColumns = 3;
constexpr glm::vec4 kTabSelected{1.0f, 0.80f, 0.16f, 1.0f};
constexpr glm::vec4 kTabUnselected{0.33f, 0.68f, 1.0f, 1.0f};
constexpr float kTabShade = 0.72f;  // the bottom of a tab's face, times its colour
constexpr glm::vec4 kClosedShade{0.10f, 0.11f, 0.22f, 0.82f};
constexpr glm::vec2 kMenuSize{980.0f, 1580.0f};  // canvas units

std::string Upper(std::string s) {
    // The character is taken as unsigned char because std::toupper is undefined for negative
    // values, which a plain char can hold for non-ASCII bytes.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

GiftController* Gifts() {
    return GiftController::Current();
}

engine::Engine& EngineOf(const engine::Component& c) {
    return c.GetSceneObject().GetEngine();
}

// A tile: the outline behind a white card that is the toggle, the picture, the name, the
// closed overlay and the (hidden) per-tile offer.
template <class T>
T* CreateTile(engine::Transform& parent, int index) {
    engine::BuildScope scope(parent.GetSceneObject().GetEngine());
    const int column = index % kColumns, row = index / kColumns;
    // Columns run from -1 to 1 about the parent's centre and rows go down from it. Index 4 is
    // column 1, row 1 and lands at (0, -345); index 5 lands at (300, -345).
    const glm::vec2 at{(static_cast<float>(column) - 1.0f) * kTileStep.x,
                       -static_cast<float>(row) * kTileStep.y};
    engine::RectTransform* root = engine::CreateUiElement(parent, "Tile" + std::to_string(index),
                                                          {0.5f, 0.5f}, at, kTileSize);
    engine::Transform& t = root->GetTransform();
    // Wider than the card by 22 units, so 11 show on each side as a rim. RefreshData colours it to
    // mark the skin in use, which is separate from the picked mark on the card.
    engine::Image* outline = engine::CreateImage(t, "Outline", kWhite, {0.5f, 0.5f}, {0, 0},
                                                 kTileSize + glm::vec2(22.0f));
    outline->cornerRadius = 34.0f;
    outline->raycastTarget = false;
    engine::Image* card =
        engine::CreateImage(t, "Card", {0.93f, 0.95f, 1.0f, 1.0f}, {0.5f, 0.5f}, {0, 0}, kTileSize);
    card->cornerRadius = 26.0f;
    card->gradient = true;
    card->gradientColor = {0.80f, 0.85f, 0.95f, 1.0f};
    auto* toggle = card->GetSceneObject().AddComponent<engine::Toggle>();
    toggle->targetGraphic = card;
    // Not pressable (locked, or the menu still sliding) the card greys but stays opaque, so
    // the outline behind it never shows through.
    toggle->disabledColor = {0.85f, 0.85f, 0.88f, 1.0f};
    engine::Image* picked = engine::CreateImage(
        card->GetTransform(), "Picked", {1.0f, 0.85f, 0.2f, 1.0f}, {0.5f, 0.5f}, {0, 0}, kTileSize);
    picked->shape = engine::ImageShape::Rectangle;
    // Starts transparent because the toggle starts off; from here on the toggle drives it as its
    // graphic.
    picked->color.a = 0.0f;
    picked->outlineColor = {1.0f, 0.75f, 0.1f, 1.0f};
    picked->outlineWidth = 10.0f;
    picked->cornerRadius = 26.0f;
    picked->raycastTarget = false;
    toggle->graphic = picked;
    engine::Image* icon = engine::CreateImage(card->GetTransform(), "Icon", kWhite, {0.5f, 0.5f},
                                              {0, 35}, {230, 230});
    icon->preserveAspect = true;
    icon->raycastTarget = false;
    engine::RectTransform* nameBox =
        engine::CreateUiElement(card->GetTransform(), "NameBox", {0.5f, 0.0f}, {0, 42}, {270, 70});
    engine::Text* name = engine::CreateText(nameBox->GetTransform(), "Name", "", 40.0f, kInk,
                                            engine::TextAnchor::MiddleCenter, true);
    name->bestFit = true;
    name->minSize = 22.0f;
    // The per-tile advertisement offer exists but is never shown.
    engine::RectTransform* offer =
        engine::CreateUiElement(t, "RewardedBlock", {0.5f, 0.0f}, {0, -20}, {200, 60});
    offer->GetSceneObject().SetActive(false);
    // Locked: a shade over the card that takes the press, with its kind's sign.
    // The name stays readable below the shade.
    const glm::vec2 shade{kTileSize.x, kTileSize.y - 85.0f};
    engine::Image* closed =
        engine::CreateImage(t, "Closed", kClosedShade, {0.5f, 0.5f}, {0, 42.5f}, shade);
    closed->cornerRadius = 26.0f;
    // Each tile gets both signs, the gift box and the question mark. RefreshData shows the one
    // that fits the skin's unlock type.
    engine::RectTransform* random =
        engine::CreateUiElement(closed->GetTransform(), "RandomSkin", {0.5f, 0.5f}, {0, 0}, shade);
    engine::Image* box = engine::CreateImage(random->GetTransform(), "Gift", kGold, {0.5f, 0.5f},
                                             {0, 25}, {130, 110});
    box->cornerRadius = 14.0f;
    box->raycastTarget = false;
    engine::CreateImage(box->GetTransform(), "Ribbon", {0.9f, 0.2f, 0.25f, 1.0f}, {0.5f, 0.5f},
                        {0, 0}, {26, 110})
        ->raycastTarget = false;
    CreateTitle(random->GetTransform(), "Caption", "RANDOM", 40.0f, kWhite, {0.5f, 0.5f}, {0, -72},
                {260, 56});
    engine::RectTransform* question =
        engine::CreateUiElement(closed->GetTransform(), "Question", {0.5f, 0.5f}, {0, 0}, shade);
    CreateTitle(question->GetTransform(), "Mark", "?", 150.0f, kWhite, {0.5f, 0.5f}, {0, 25},
                {200, 170});
    CreateTitle(question->GetTransform(), "Caption", "DAILY", 40.0f, kWhite, {0.5f, 0.5f}, {0, -72},
                {260, 56});

    // Added once all the parts exist, so the fields can be filled in one go. The picture has no
    // texture yet: the tile's Init sets it, since only the derived type knows which icon to ask
    // for.
    T* tile = root->GetSceneObject().template AddComponent<T>();
    tile->_name = name;
    tile->_icons = {icon};
    tile->_toggle = toggle;
    tile->_outline = outline;
    tile->_rewardedBlock = &offer->GetSceneObject();
    tile->_closedParent = &closed->GetSceneObject();
    tile->_randomSkinClosed = &random->GetSceneObject();
    tile->_questionClosed = &question->GetSceneObject();
    return tile;
}

}  // namespace

// --- SkinsButtonGroup -----------------------------------------------------------------------

bool SkinsButtonGroup::SelectButton(engine::Button* button) {
    // Returns true only when the tab really changes. An unknown button gives false, and so does
    // the tab already selected, because that one is not interactable. The callers rebuild the page
    // on true alone.
    auto it = std::find_if(_skinButtonGroupDatas.begin(), _skinButtonGroupDatas.end(),
                           [button](const SkinButtonGroupData& d) { return d.Button == button; });
    if (it == _skinButtonGroupDatas.end() || !it->Button->interactable) return false;
    for (SkinButtonGroupData& d : _skinButtonGroupDatas) {
        const bool selected = d.Button == button;
        // The selected tab is switched off and the others on, which is what makes a repeated call
        // for the same tab return false.
        d.Button->interactable = !selected;
        if (d.Backgroun) {
            // The tab's face runs from its colour down to a darker shade of the same.
            const glm::vec4 c = selected ? _selectedColor : _unselectedColor;
            d.Backgroun->color = c;
            d.Backgroun->gradientColor = {glm::vec3(c) * kTabShade, c.a};
        }
        engine::RectTransform& rect = d.Button->GetRectTransform();
        // Only the height changes, so the selected tab can stand taller while its width stays as
        // laid out.
        rect.sizeDelta.y = selected ? _selectedHeight : _unselectedHeight;
    }
    return true;
}

// --- Tiles ------------------------------------------------------------------------------------

void SelectorElement::Init(fletch::GiftData* giftData, int giftIndex,
                           engine::ToggleGroup* toggleGroup, SkinSelectorWindow* selectorWindow) {
    // To be called once per tile, since each call adds another listener to the toggle. A null
    // giftData is allowed: the name stays empty and RefreshData treats the tile as locked.
    _giftIndex = giftIndex;
    GiftData = giftData;
    _window = selectorWindow;
    if (_toggle) {
        // Set to off silently before the tile joins the group and gets its listener, so that
        // setting it up does not reach OnToggle as if the player had tapped.
        _toggle->SetIsOnWithoutNotify(false);
        _toggle->SetGroup(toggleGroup);
        _toggle->onValueChanged.AddListener([this](bool on) { OnToggle(on); });
    }
    if (_name && giftData) _name->text = Upper(giftData->NameInUI);
}

void SelectorElement::OnToggle(bool isOn) {
    if (!_window) return;
    // The index in use is taken from the tile's own page, because bows and hands are numbered
    // separately and the same index can exist in both.
    const int selected =
        Page() == SkinPage::Bow ? Gifts()->SelectedBowIndex() : Gifts()->SelectedHandIndex();
    if (isOn) {
        // The skin in use: nothing to equip, nothing stays picked.
        if (_giftIndex == selected && _toggle && _toggle->Group())
            _toggle->Group()->SetAllTogglesOff(false);
        // With bow 2 in use, tapping tile 2 passes null and the button stays at EQUIPPED; tapping
        // tile 3 passes that tile and the button changes to EQUIP.
        if (_giftIndex == selected)
            _window->SelectedElement(nullptr);
        else
            _window->SelectedElement(this);
    } else if (_toggle && (!_toggle->Group() || !_toggle->Group()->AnyTogglesOn())) {
        // A tile that goes off because another was picked leaves the new pick alone. The pick is
        // cleared only when no toggle in the group is on, or when there is no group.
        _window->SelectedElement(nullptr);
    }
}

void SelectorElement::RefreshData() {
    // A tile without data counts as locked: the shade covers it and the toggle cannot be pressed.
    const bool opened = GiftData && GiftData->IsOpened();
    if (_closedParent) _closedParent->SetActive(!opened);
    // The signs are children of the shade, so for an opened skin they are hidden with it and need
    // no update.
    if (!opened && GiftData) {
        // Any unlock type other than RandomUnlock shows the question mark with the DAILY caption.
        const bool random = GiftData->UnlockType == UnlockGiftType::RandomUnlock;
        if (_randomSkinClosed) _randomSkinClosed->SetActive(random);
        if (_questionClosed) _questionClosed->SetActive(!random);
    }
    // A locked skin cannot be picked.
    if (_toggle) _toggle->interactable = opened;
    if (_rewardedBlock) _rewardedBlock->SetActive(false);
    // Marks the skin in use, not the tile just tapped, so it changes only after something has been
    // equipped and the tiles are refreshed.
    if (_outline) _outline->color = Selected() ? _selectedColor : glm::vec4(1.0f);
}

void BowSelectorElement::Init(fletch::GiftData* giftData, int giftIndex,
                              engine::ToggleGroup* toggleGroup, SkinSelectorWindow* window) {
    SelectorElement::Init(giftData, giftIndex, toggleGroup, window);
    // The list hands over the base type. If the data is not a bow, _killEffect keeps its default
    // and the icon is asked for with that.
    if (auto* bow = dynamic_cast<BowWithEffectData*>(giftData)) _killEffect = bow->KillEffect;
    for (engine::Image* icon : _icons)
        if (icon) icon->texture = skin_models::BowIcon(EngineOf(*this), _killEffect);
}

bool BowSelectorElement::Selected() const {
    const GiftController* gifts = Gifts();
    // A bow is known here by its kill effect and not by its index as in OnToggle. The two agree as
    // long as each bow has an effect of its own.
    return gifts && gifts->SelectedBowEffectData().KillEffect == _killEffect;
}

void HandSelectorElement::Init(fletch::GiftData* giftData, int giftIndex,
                               engine::ToggleGroup* toggleGroup, SkinSelectorWindow* window) {
    SelectorElement::Init(giftData, giftIndex, toggleGroup, window);
    // As with the bows: data of another type leaves _handType at its default.
    if (auto* hand = dynamic_cast<HandGiftData*>(giftData)) _handType = hand->HandType;
    for (engine::Image* icon : _icons)
        if (icon) icon->texture = skin_models::HandIcon(EngineOf(*this), _handType);
}

bool HandSelectorElement::Selected() const {
    const GiftController* gifts = Gifts();
    // Goes by the hand type, so each hand skin needs a type of its own for the outline to mark a
    // single tile.
    return gifts && gifts->SelectedHandGiftData().HandType == _handType;
}

// --- GetRandomSkinButton ------------------------------------------------------------------

void GetRandomSkinButton::Start() {
    // A second run would add a second listener, and each reward would then be granted twice.
    if (_isStarted) return;
    _isStarted = true;
    // The listener holds a Ref and not a bare this, so a reward arriving after the button is gone
    // does nothing.
    engine::Ref<GetRandomSkinButton> self(this);
    OnRewarded.AddListener([self] {
        if (GetRandomSkinButton* b = self.Get()) b->GrantReward();
    });
    RandomizeSkin();
}

void GetRandomSkinButton::OnEnable() {
    RewardButton::OnEnable();
    // Drawn again on each showing, because the skin offered last time may have been opened in
    // another way since.
    RandomizeSkin();
}

// The order matters. The skin is opened and equipped first, then the next offer is drawn, and only
// then does onWon run, so the window's tiles read the final state when they refresh.
void GetRandomSkinButton::GrantReward() {
    if (!_gift) return;
    _gift->SetOpen(ChangeCondition::ad_watch);
    _gift->Equip();
    // Must follow SetOpen: drawn earlier, the skin just won would still be locked and could be
    // offered again. It also replaces _gift, so nothing below may use that pointer for the won
    // skin.
    RandomizeSkin();
    if (onWon) onWon();
    if (GameManager* gm = GameManager::Instance())
        if (TapToStart* start = gm->GetTapToStart()) start->RefreshPage();
}

void GetRandomSkinButton::RandomizeSkin() {
    GiftController* gifts = Gifts();
    _gift = gifts ? gifts->GetRandomLockedSkin() : nullptr;
    // The reward type follows the skin on offer. With none left it stays as it was. This comes
    // before the icon check, so it holds for a button without a picture too.
    if (_gift) SetRewardType(_gift->AdRewardType);
    if (!_giftIcon) return;
    engine::Engine& e = EngineOf(*this);
    // A dynamic_cast of null gives null, so an empty draw fails both casts and ends in the last
    // branch. The skin branches also set shape and colour, since the coin may have changed them
    // before.
    if (auto* bow = dynamic_cast<BowWithEffectData*>(_gift)) {
        _giftIcon->texture = skin_models::BowIcon(e, bow->KillEffect);
        _giftIcon->shape = engine::ImageShape::Rectangle;
        _giftIcon->color = kWhite;
    } else if (auto* hand = dynamic_cast<HandGiftData*>(_gift)) {
        _giftIcon->texture = skin_models::HandIcon(e, hand->HandType);
        _giftIcon->shape = engine::ImageShape::Rectangle;
        _giftIcon->color = kWhite;
    } else {
        // Every random skin is open: the offer is a box of XP, shown as a coin.
        _giftIcon->texture = nullptr;
        _giftIcon->shape = engine::ImageShape::Ellipse;
        _giftIcon->color = kGold;
    }
}

void GetRandomSkinButton::SetActiveLoading(bool isActive) {
    // The button stays pressable: without an advertisement a press simply asks for nothing
    // (or offers a reward ticket).
    RewardLoader::SetActiveLoading(isActive);
    // The sign and the spinner share one place on the button, so the sign is hidden while loading.
    // The shade does the opposite and comes in with the spinner.
    if (_videoIcon) _videoIcon->SetActive(!isActive);
    if (_backgrounNoRewarded) _backgrounNoRewarded->SetActive(isActive, true);
}

// --- NewItemAlert ---------------------------------------------------------------------------

bool NewItemAlert::Check() const {
    // The checks run in order until one is true. An empty list, or a list of empty functions,
    // means there is nothing new.
    return std::any_of(_hasNewItems.begin(), _hasNewItems.end(),
                       [](const std::function<bool()>& f) { return f && f(); });
}

// Nothing here polls: the dot changes only when this is called. It is also the way back for a
// hidden dot, so it has to be called while the object is inactive.
void NewItemAlert::UpdateActive() {
    GetSceneObject().SetActive(Check());
}

// --- The window -----------------------------------------------------------------------------

SkinSelectorWindow* SkinSelectorWindow::Create(engine::Transform& parent) {
    engine::Engine& e = parent.GetSceneObject().GetEngine();
    engine::BuildScope scope(e);
    engine::RectTransform* root = CreatePage(parent, "SkinSelectorWindow");
    engine::Transform& t = root->GetTransform();
    // The dim background is a button of its own: a tap beside the menu closes the window.
    engine::Image* backdrop = CreateBackdrop(t);
    auto* backButton = backdrop->GetSceneObject().AddComponent<engine::Button>();
    backButton->pressedColor = backButton->normalColor;  // no press tint over the whole screen
    // The background has a canvas group apart from the menu's, so the two can change alpha
    // independently.
    auto* backGroup = backdrop->GetSceneObject().AddComponent<engine::CanvasGroup>();
    engine::Image* panel = CreatePanel(t, "Panel", {0.0f, 0.0f}, kMenuSize);
    engine::Transform& p = panel->GetTransform();
    // Added before the parts below are built, because the random-skin callback and the dot's check
    // both capture this pointer.
    auto* window = root->GetSceneObject().AddComponent<SkinSelectorWindow>();
    window->_backgroundButton = backButton;
    window->_backgroundCanvasGroup = backGroup;
    window->_menu = &panel->GetRectTransform();
    window->_menuCanvasGroup = panel->GetSceneObject().AddComponent<engine::CanvasGroup>();
    // The menu is taller than most popups: it rests below the tallest screen while hidden.
    window->_hiddenY = PopupWindow::HiddenYFor(kMenuSize.y);
    window->_title =
        CreatePanelText(p, "Title", "BOW SELECTION", 80.0f, {0.0f, 690.0f}, {900.0f, 110.0f});

    engine::RectTransform* tabs =
        engine::CreateUiElement(p, "Tabs", {0.5f, 0.5f}, {0.0f, 570.0f}, {900.0f, 110.0f});
    auto* group = tabs->GetSceneObject().AddComponent<SkinsButtonGroup>();
    group->_selectedColor = kTabSelected;
    group->_unselectedColor = kTabUnselected;
    // The order is fixed: entry 0 becomes the bow tab and entry 1 the hand tab just after the
    // loop. At -220 and 220 with a width of 420 the tabs leave 20 units between them.
    for (const auto& [name, label, x] :
         {std::tuple{"Bows", "BOWS", -220.0f}, std::tuple{"Hands", "HANDS", 220.0f}}) {
        engine::Button* tab =
            engine::CreateButton(tabs->GetTransform(), name, label, {0.5f, 0.5f}, {x, 0.0f},
                                 {420.0f, 100.0f}, ButtonStyle(ButtonKind::Calm, 56.0f));
        tab->disabledColor = kWhite;  // the selected tab is not pressable but keeps its colour
        group->_skinButtonGroupDatas.push_back(
            {label, tab, tab->GetSceneObject().GetComponent<engine::Image>()});
    }
    window->_skinsButtonGroup = group;
    window->_bowPageSelect = group->_skinButtonGroupDatas[0].Button;
    window->_handPageSelect = group->_skinButtonGroupDatas[1].Button;

    engine::RectTransform* tiles =
        engine::CreateUiElement(p, "Tiles", {0.5f, 0.5f}, {0.0f, 330.0f}, {940.0f, 700.0f});
    window->_selectorsParent = &tiles->GetTransform();
    window->_toggleGroup = tiles->GetSceneObject().AddComponent<engine::ToggleGroup>();
    // The page has to be able to stand with no tile picked, which is how it opens and how it is
    // left after equipping.
    window->_toggleGroup->allowSwitchOff = true;

    // The random-skin offer: the prize's picture, a video sign, its label.
    engine::Button* random =
        engine::CreateButton(p, "RandomSkin", "RANDOM SKIN", {0.5f, 0.5f}, {0.0f, -285.0f},
                             {700.0f, 140.0f}, ButtonStyle(ButtonKind::Action, 50.0f));
    // The label is a child of the button and is found by name. It moves 10 units to the right,
    // since the prize picture takes up the left end.
    if (engine::Transform* label = random->GetTransform().Find("Label"))
        label->GetSceneObject().GetComponent<engine::RectTransform>()->anchoredPosition = {10, 0};
    engine::Image* prize = engine::CreateImage(random->GetTransform(), "Prize", kWhite,
                                               {0.0f, 0.5f}, {80.0f, 0.0f}, {120.0f, 120.0f});
    prize->preserveAspect = true;
    prize->raycastTarget = false;
    engine::Image* video = engine::CreateImage(random->GetTransform(), "Video", kWhite,
                                               {1.0f, 0.5f}, {-50.0f, 0.0f}, {48.0f, 48.0f});
    video->shape = engine::ImageShape::Play;
    video->raycastTarget = false;
    auto* randomSkin = random->GetSceneObject().AddComponent<GetRandomSkinButton>();
    randomSkin->_randomButton = random;
    randomSkin->SetButton(random);
    randomSkin->_giftIcon = prize;
    // Without an advertisement ready the offer is dimmed under its spinner.
    engine::Image* shade =
        engine::CreateImage(random->GetTransform(), "NoRewarded", {0.05f, 0.06f, 0.14f, 0.45f},
                            {0.5f, 0.5f}, {0.0f, 0.0f}, {700.0f, 140.0f});
    shade->cornerRadius = 40.0f;
    shade->raycastTarget = false;
    randomSkin->_backgrounNoRewarded = shade->GetSceneObject().AddComponent<UiFader>();
    // Hidden until SetActiveLoading asks for it.
    shade->GetSceneObject().SetActive(false);
    // The spinner turns where the video sign was, over the shade; its notch shows the turn.
    engine::Image* loading = engine::CreateImage(random->GetTransform(), "Loading", kWhite,
                                                 {1.0f, 0.5f}, {-50.0f, 0.0f}, {52.0f, 52.0f});
    loading->shape = engine::ImageShape::Ring;
    loading->thickness = 9.0f;
    loading->raycastTarget = false;
    engine::Image* gap =
        engine::CreateImage(loading->GetTransform(), "Gap", {0.58f, 0.36f, 0.10f, 1.0f},
                            {0.5f, 1.0f}, {0.0f, -5.0f}, {16.0f, 14.0f});
    gap->raycastTarget = false;
    randomSkin->_loading = &loading->GetSceneObject();
    // At 18 degrees a step a full turn takes 20 steps, and 20 steps of 0.05 seconds make one turn
    // a second.
    randomSkin->_loadAnimationDelay = 0.05f;  // real seconds: a smooth turn
    randomSkin->_rotationStep = 18.0f;        // degrees per step
    loading->GetSceneObject().SetActive(false);
    randomSkin->_videoIcon = &video->GetSceneObject();
    randomSkin->onWon = [window] {
        window->_seenOpened = window->OpenedSkins();  // won here: nothing new to point at
        // The won skin is worn now: a tile picked before the advertisement is let go.
        if (window->_toggleGroup) window->_toggleGroup->SetAllTogglesOff(false);
        window->SelectedElement(nullptr);
        // Last, because it reads which skins are open and which is in use. GrantReward has changed
        // both before it calls this.
        window->RefreshSelectedPage();
    };
    window->_randomSkinButton = randomSkin;

    engine::Button* select =
        engine::CreateButton(p, "Select", "EQUIPPED", {0.5f, 0.5f}, {0.0f, -450.0f},
                             {620.0f, 150.0f}, ButtonStyle(ButtonKind::Go, 68.0f));
    window->_selectButton = select;
    window->_selectButtonImage = select->GetSceneObject().GetComponent<engine::Image>();
    if (engine::Transform* label = select->GetTransform().Find("Label"))
        window->_selectButtonText = label->GetSceneObject().GetComponent<engine::Text>();
    window->_closeButton =
        engine::CreateButton(p, "Close", "CLOSE", {0.5f, 0.0f}, {0.0f, 165.0f}, {520.0f, 140.0f},
                             ButtonStyle(ButtonKind::Calm, 60.0f));
    // A red dot on the start screen's skins button.
    if (engine::Transform* skins = parent.Find("SkinsButton")) {
        engine::Image* dot = engine::CreateImage(*skins, "NewItemAlert", {0.95f, 0.18f, 0.2f, 1},
                                                 {1.0f, 1.0f}, {-12.0f, -12.0f}, {56.0f, 56.0f});
        dot->shape = engine::ImageShape::Ellipse;
        dot->outlineColor = kWhite;
        dot->outlineWidth = 6.0f;
        dot->raycastTarget = false;
        auto* alert = dot->GetSceneObject().AddComponent<NewItemAlert>();
        // A negative _seenOpened means that nothing has been counted yet, so the dot stays off.
        // With 4 seen and 5 open it shows; opening the window sets the seen count to 5 and it goes
        // off.
        alert->_hasNewItems.push_back([window] {
            return window->_seenOpened >= 0 && window->OpenedSkins() > window->_seenOpened;
        });
        window->_newItemAlert = alert;
        dot->GetSceneObject().SetActive(false);
    }
    return window;
}

void SkinSelectorWindow::Init() {
    // The click handlers are added on the first call only, or one tap would run them twice.
    // InitPopup and the hiding below run on each call.
    if (!_isInited) {
        if (_bowPageSelect)
            _bowPageSelect->onClick.AddListener([this] {
                // Building a page destroys and creates all its tiles, so it is done only when the
                // tab has really changed.
                if (_skinsButtonGroup->SelectButton(_bowPageSelect)) SelectPage(SkinPage::Bow);
            });
        if (_handPageSelect)
            _handPageSelect->onClick.AddListener([this] {
                if (_skinsButtonGroup->SelectButton(_handPageSelect)) SelectPage(SkinPage::Hand);
            });
        if (_selectButton) _selectButton->onClick.AddListener([this] { EquipSelected(); });
    }
    _isInited = true;
    InitPopup();  // the close button and the background hide the window
    // The state is set directly and not through SetShow, so the window starts hidden without going
    // through the popup's hiding.
    _isShown = false;
    GetSceneObject().SetActive(false);
}

void SkinSelectorWindow::OnDestroy() {
    // Only the pointers are dropped; the tile objects themselves are not destroyed by this.
    _selectorElements.clear();
    PopupWindow::OnDestroy();
}

// Bows and hands are added into one number, so 3 open bows and 2 open hands give 5. That is enough
// to see that something was opened, but not which kind. Without a controller the count is 0.
int SkinSelectorWindow::OpenedSkins() const {
    const GiftController* gifts = Gifts();
    if (!gifts) return 0;
    int n = 0;
    for (const BowWithEffectData& bow : gifts->BowWithEffectDatas()) n += bow.IsOpened() ? 1 : 0;
    for (const HandGiftData& hand : gifts->HandGiftDatas()) n += hand.IsOpened() ? 1 : 0;
    return n;
}

void SkinSelectorWindow::UpdateNewItemAlert() {
    // The first call only sets the mark, so skins opened before it do not count as new. Later
    // calls leave the mark alone and compare against it.
    if (_seenOpened < 0) _seenOpened = OpenedSkins();
    if (_newItemAlert) _newItemAlert->UpdateActive();
}

void SkinSelectorWindow::SetShow(bool isShow) {
    if (isShow) {
        // The mark is renewed before the dot is updated; the other way round the dot would stay
        // lit while the window is open.
        _seenOpened = OpenedSkins();
        if (_newItemAlert) _newItemAlert->UpdateActive();
        // Always the bow page, nothing picked.
        if (_bowPageSelect && _skinsButtonGroup) {
            // If the bow tab was still selected from last time it is not interactable, and
            // SelectButton would refuse it and leave the colours and heights unset. Making it
            // pressable first lets the call go through.
            _bowPageSelect->interactable = true;
            _skinsButtonGroup->SelectButton(_bowPageSelect);
        }
        SelectPage(SkinPage::Bow);
        RefreshSelectedPage();
        if (_toggleGroup) _toggleGroup->SetAllTogglesOff(false);
        SelectedElement(nullptr);
    }
    _isShown = isShow;
    // The base class shows the window only after the tiles, the pick and the button are in order.
    // On hiding nothing is cleared, as the next opening rebuilds it all.
    PopupWindow::SetShow(isShow);
}

void SkinSelectorWindow::SelectPage(SkinPage page) {
    LastPage = page;
    if (_title) _title->text = page == SkinPage::Bow ? "BOW SELECTION" : "SKIN SELECTION";
    for (SelectorElement* tile : _selectorElements) {
        // A discarded tile lives on until the end of the frame. Taken out of the group now, it
        // cannot count among the toggles that are on while the new tiles join.
        if (tile->_toggle) tile->_toggle->SetGroup(nullptr);
        // Gone from the screen now, destroyed at the end of the frame.
        tile->GetSceneObject().SetActive(false);
        EngineOf(*this).Destroy(&tile->GetSceneObject());
    }
    _selectorElements.clear();
    // The pick pointed to one of the tiles just given up, so it is cleared before anything can
    // read it. The button goes back to EQUIPPED with it.
    _selectedSelector = nullptr;
    UpdateEquipButton(false);
    GiftController* gifts = Gifts();
    // Without a controller or a parent for the tiles the page stays empty, and the build is not
    // counted.
    if (!gifts || !_selectorsParent) return;
    ++_pageBuilds;
    if (page == SkinPage::Bow) {
        // Each tile keeps the address of its entry in this list. The list must therefore not be
        // resized or reordered while the page stands, and the position in it is also the index
        // that EquipSelected stores.
        auto& bows = gifts->EditBowWithEffectDatas();
        for (size_t i = 0; i < bows.size(); ++i) {
            auto* tile = CreateTile<BowSelectorElement>(*_selectorsParent, static_cast<int>(i));
            _selectorElements.push_back(tile);
            tile->Init(&bows[i], static_cast<int>(i), _toggleGroup, this);
            // Has to follow Init, which sets the data and the kill effect that the lock and the
            // outline are worked out from.
            tile->RefreshData();
        }
    } else {
        // The same steps as for the bows, with the hand list and its own numbering from 0.
        auto& hands = gifts->EditHandGiftDatas();
        for (size_t i = 0; i < hands.size(); ++i) {
            auto* tile = CreateTile<HandSelectorElement>(*_selectorsParent, static_cast<int>(i));
            _selectorElements.push_back(tile);
            tile->Init(&hands[i], static_cast<int>(i), _toggleGroup, this);
            tile->RefreshData();
        }
    }
}

void SkinSelectorWindow::RefreshSelectedPage() {
    // Only the page on show has tiles. The other one needs no refresh, because it reads the
    // current data when it is built.
    for (SelectorElement* tile : _selectorElements) tile->RefreshData();
}

void SkinSelectorWindow::SelectedElement(SelectorElement* element) {
    _selectedSelector = element;
    // Null and the skin in use both give EQUIPPED with the button off. Only a different skin turns
    // it into a pressable EQUIP.
    UpdateEquipButton(element ? !element->Selected() : false);
}

void SkinSelectorWindow::UpdateEquipButton(bool isNewEquip) {
    if (_selectButtonText) _selectButtonText->text = isNewEquip ? "EQUIP" : "EQUIPPED";
    if (_selectButtonImage) _selectButtonImage->color = isNewEquip ? _equipColor : _equippedColor;
    if (_selectButton) _selectButton->interactable = isNewEquip;
}

void SkinSelectorWindow::EquipSelected() {
    // A local copy, because the last line still needs the tile even if the pick is changed on the
    // way there.
    SelectorElement* tile = _selectedSelector;
    // The lock is tested again at the moment of equipping, so neither an empty pick nor a locked
    // skin can be stored.
    if (tile && tile->GiftData && tile->GiftData->IsOpened()) {
        // Bows and hands are stored under separate settings, and the tile's page decides which one
        // is written. This comes before UpdateSkins so that the character is updated with the new
        // choice in place.
        if (tile->Page() == SkinPage::Bow)
            PrefsContainer::SelectedBowIndex = tile->GiftIndex();
        else
            PrefsContainer::SelectedHandIndex = tile->GiftIndex();
        if (GameManager* gm = GameManager::Instance())
            if (MainCharacter* mc = gm->GetMainCharacter()) mc->UpdateSkins();
    }
    if (_toggleGroup) _toggleGroup->SetAllTogglesOff(false);
    RefreshSelectedPage();
    // After a successful change the tile counts as selected, so the button turns to EQUIPPED and
    // cannot be pressed again until another tile is picked.
    UpdateEquipButton(tile ? !tile->Selected() : false);
}

}  // namespace fletch
