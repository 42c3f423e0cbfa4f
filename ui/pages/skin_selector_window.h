#pragma once
// The skin window opened from the start screen: two pages (bows, hands) of tiles, one per
// gift of the page's list, each with its name, a picture drawn from the skin's own model, a
// closed overlay while locked (one look for skins won at random, a question mark for the
// daily ones) and an outline in the highlight colour on the skin in use. Picking an
// unlocked tile and pressing the select button equips it ("EQUIP" / "EQUIPPED"). The
// random-skin button offers a random locked skin for a rewarded advertisement.
//
// The window is a popup: its menu slides up over a darkening background and goes by its
// close button or a tap on the background.
//
// A locked tile takes no press, and equipping checks the gift is open: the store never
// selects a skin the player does not own.

#include "engine/core/object.h"
#include "game/progression/gift_data.h"
#include "ui/popups/popup_window.h"
#include "ui/rewarded/rewarded_block.h"

#include <glm/vec4.hpp>

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Button;
class Image;
class Text;
class Toggle;
class ToggleGroup;
class Transform;
}  // namespace engine

namespace fletch {

class GiftData;
class SkinSelectorWindow;
class UiFader;

// The two page tabs: the selected one is not pressable, coloured and lower.
class SkinsButtonGroup : public engine::Behaviour {
public:
    struct SkinButtonGroupData {
        std::string Name;
        engine::Button* Button = nullptr;
        engine::Image* Backgroun = nullptr;
    };
    std::vector<SkinButtonGroupData> _skinButtonGroupDatas;
    glm::vec4 _selectedColor{1.0f};
    glm::vec4 _unselectedColor{1.0f};
    float _selectedHeight = 80.0f;     // canvas units
    float _unselectedHeight = 100.0f;  // canvas units

    // False when `button` is already the selected tab (nothing changes).
    bool SelectButton(engine::Button* button);
};

// One tile of a page.
class SelectorElement : public engine::Behaviour {
public:
    engine::Text* _name = nullptr;
    std::vector<engine::Image*> _icons;
    engine::Toggle* _toggle = nullptr;
    engine::Image* _outline = nullptr;
    glm::vec4 _selectedColor{0.2f, 0.85f, 0.3f, 1.0f};
    engine::SceneObject* _rewardedBlock = nullptr;  // the per-tile offer, never shown
    engine::SceneObject* _closedParent = nullptr;
    engine::SceneObject* _randomSkinClosed = nullptr;
    engine::SceneObject* _questionClosed = nullptr;
    int _giftIndex = 0;
    fletch::GiftData* GiftData = nullptr;

    virtual void Init(fletch::GiftData* giftData, int giftIndex, engine::ToggleGroup* toggleGroup,
                      SkinSelectorWindow* selectorWindow);
    void RefreshData();
    // The tile's skin is the one in use.
    virtual bool Selected() const { return false; }
    virtual SkinPage Page() const = 0;
    int GiftIndex() const { return _giftIndex; }
    engine::SceneObject* RewardedBlock() const { return _rewardedBlock; }

protected:
    void OnToggle(bool isOn);
    SkinSelectorWindow* _window = nullptr;
};

class BowSelectorElement : public SelectorElement {
public:
    KillEffect _killEffect = KillEffect::Default;
    void Init(fletch::GiftData* giftData, int giftIndex, engine::ToggleGroup* toggleGroup,
              SkinSelectorWindow* selectorWindow) override;
    bool Selected() const override;
    SkinPage Page() const override { return SkinPage::Bow; }
};

class HandSelectorElement : public SelectorElement {
public:
    HandType _handType = HandType::Default;
    void Init(fletch::GiftData* giftData, int giftIndex, engine::ToggleGroup* toggleGroup,
              SkinSelectorWindow* selectorWindow) override;
    bool Selected() const override;
    SkinPage Page() const override { return SkinPage::Hand; }
};

// The offer of a random locked skin (an XP gift once every random skin is open) for a
// rewarded advertisement of the gift's placement; while none is ready the button spins its
// loading mark in place of the video sign under a dim shade (_backgrounNoRewarded).
class GetRandomSkinButton : public RewardButton {
public:
    engine::Button* _randomButton = nullptr;
    engine::SceneObject* _videoIcon = nullptr;
    UiFader* _backgrounNoRewarded = nullptr;
    engine::Image* _giftIcon = nullptr;
    fletch::GiftData* _gift = nullptr;
    // Raised after a won skin was opened and equipped.
    std::function<void()> onWon;

    void RandomizeSkin();
    void SetActiveLoading(bool isActive) override;
    // The advertisement's reward: opens and equips the offered gift, draws the next one.
    void GrantReward();

protected:
    void OnEnable() override;
    void Start() override;

private:
    bool _isStarted = false;
};

// A badge shown while any of its checks says something new is there.
class NewItemAlert : public engine::Behaviour {
public:
    std::vector<std::function<bool()>> _hasNewItems;
    bool Check() const;
    void UpdateActive();
};

class SkinSelectorWindow : public PopupWindow {
public:
    static SkinSelectorWindow* Create(engine::Transform& parent);

    SkinsButtonGroup* _skinsButtonGroup = nullptr;
    engine::ToggleGroup* _toggleGroup = nullptr;
    engine::Text* _title = nullptr;
    engine::Button* _bowPageSelect = nullptr;
    engine::Button* _handPageSelect = nullptr;
    engine::Button* _selectButton = nullptr;
    engine::Text* _selectButtonText = nullptr;
    engine::Image* _selectButtonImage = nullptr;
    glm::vec4 _equipColor{0.0f, 1.0f, 0.0f, 1.0f};
    glm::vec4 _equippedColor{0.5f, 0.5f, 0.5f, 1.0f};
    engine::Transform* _selectorsParent = nullptr;
    std::vector<SelectorElement*> _selectorElements;
    SelectorElement* _selectedSelector = nullptr;
    SkinPage LastPage = SkinPage::Bow;
    GetRandomSkinButton* _randomSkinButton = nullptr;

    // Wires the tabs and the select button, readies the popup; hides the window.
    void Init();
    // Shown: always on the bow page with nothing picked, then slides up. Hidden: slides away
    // and goes inactive at the end of the slide.
    void SetShow(bool isShow) override;
    // Shown or on its way up; false from the moment it was told to hide.
    bool IsShown() const { return _isShown; }
    engine::Button* CloseButton() const { return _closeButton; }

    void SelectPage(SkinPage page);
    void RefreshSelectedPage();
    void SelectedElement(SelectorElement* element);
    void EquipSelected();
    void UpdateEquipButton(bool isNewEquip);
    // The badge on the start screen's skins button: shown while a skin was opened that the
    // window has not shown yet.
    NewItemAlert* _newItemAlert = nullptr;
    void UpdateNewItemAlert();
    int OpenedSkins() const;

    // How many times the current page's tiles were built (a pressed selected tab builds none).
    int PageBuilds() const { return _pageBuilds; }

protected:
    void OnDestroy() override;

private:
    bool _isInited = false;
    bool _isShown = false;
    int _pageBuilds = 0;

public:
    int _seenOpened = -1;  // opened skins when the window last showed; -1: not yet known
};

}  // namespace fletch
