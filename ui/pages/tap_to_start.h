#pragma once
// The start screen: the level number, the chapter strip and the rank bar, the buttons to
// the skin window and the daily reward, the settings panel, and a "TAP TO PLAY" hint. A
// press anywhere else on the screen starts the level.

#include "core/helpers/action.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"
#include "ui/pages/ui_timer.h"  // the game manager reaches the countdown through this header

namespace engine {
class Button;
class Graphic;
class Text;
class Transform;
}  // namespace engine

namespace fletch {

class LevelStripView;
class MoveOutButton;
class RankBarView;
class SkinSelectorWindow;

// A screen area that reports the press that lands on it (the top-most thing under the
// finger), on the frame the finger goes down.
class TapArea : public engine::Behaviour {
public:
    engine::Graphic* _graphic = nullptr;  // the area; the first graphic on this object when unset
    Action<> OnPointerDown;

protected:
    void Update() override;
};

class TapToStart : public engine::Behaviour {
public:
    static TapToStart* Create(engine::Transform& parent);

    SkinSelectorWindow* _bowSelectorWindow = nullptr;
    engine::Text* _level = nullptr;
    engine::Button* _selectionBowButton = nullptr;
    engine::Button* _dailyRewardButton = nullptr;
    engine::Button* _luckyWheelButton = nullptr;  // opens the lucky wheel over this screen
    MoveOutButton* _settingsMoveOut = nullptr;
    LevelStripView* _levelProgression = nullptr;
    RankBarView* _rankProgressMenu = nullptr;
    TapArea* _tapArea = nullptr;
    engine::Transform* _hint = nullptr;  // "TAP TO PLAY", breathing while the screen is up

    // Wires the buttons and the tap area, and sets up the skin window (by the game manager,
    // once).
    void Init();
    // The level number, the chapter strip and the rank bar from the stored progress.
    void RefreshPage();
    // The tap that starts the level: reports the start, enters Gameplay, shows or hides the
    // super-shot button, starts the level and slides the settings panel in.
    void PointerClick();
    bool IsInited() const { return _isInited; }
    SkinSelectorWindow* BowSelectorWindow() const { return _bowSelectorWindow; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void OpenDailyRewardPage();
    bool _isInited = false;
    engine::Tween _hintPulse;
};

}  // namespace fletch
