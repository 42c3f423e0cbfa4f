#pragma once
// The in-level overlay: the level number, the level's progress bar, the experience
// collected in this level with the current multiplier, and (bonus levels) the countdown.
// Nothing on it takes presses: the finger goes through to the weapon.

#include "engine/core/object.h"
#include "engine/tween/tween.h"

#include <string>

namespace engine {
class Image;
class Text;
class Transform;
}  // namespace engine

namespace fletch {

class UiTimer;

// The level's progress: a bar whose fill shows 0..1.
class ProgressBar {
public:
    static constexpr float kFillTime = 0.3f;  // seconds (game time) of an animated fill

    // The fill image (fill amount shown) and the bar's object (shown and hidden).
    void Bind(engine::Image* fill, engine::SceneObject* root);
    // Stops a running fill; sets the fill at once or tweens it to `value` (0..1).
    void SetFill(float value, bool isInst);
    // The last value asked for.
    float Fill() const { return _fill; }
    // What the bar shows now (differs from Fill while a fill tween runs).
    float ShownFill() const;
    bool IsShown() const { return _shown; }
    void SetShown(bool shown);

private:
    engine::Image* _image = nullptr;
    engine::SceneObject* _root = nullptr;
    engine::Tween _tween;
    float _fill = 0;
    bool _shown = true;
};

class GameplayPage : public engine::Behaviour {
public:
    static constexpr float kPopScale = 1.1f;  // scale at the top of a counter pop
    static constexpr float kPopTime = 0.15f;  // seconds (game time) of each half of a pop

    // The overlay with its countdown (the child "BonusLevelTimer").
    static GameplayPage* Create(engine::Transform& parent);

    engine::Text* _level = nullptr;
    engine::Text* _counter = nullptr;       // experience collected in this level
    engine::Text* _xpMultiplier = nullptr;  // "X2"; hidden (scale 0) at exactly 1

    ProgressBar& GetProgressBar() { return _progressBar; }
    UiTimer* BonusLevelTimer() const { return _bonusLevelTimer; }
    void SetXpForLevel(int count, bool isAnimated);
    void SetXpMultiplier(float count, bool isAnimated);
    int Xp() const { return _xp; }
    float XpMultiplier() const { return _multiplier; }
    // "LEVEL n" with the stored level index + 1, refreshed when the page shows.
    const std::string& LevelText() const { return _levelText; }

protected:
    void OnEnable() override;
    void OnDestroy() override;

private:
    static void Pop(engine::Sequence& pop, engine::Text* label);
    ProgressBar _progressBar;
    UiTimer* _bonusLevelTimer = nullptr;
    engine::Sequence _xpScaleSequence;
    engine::Sequence _xpMultiplierScaleSequence;
    int _xp = 0;
    float _multiplier = 1;
    std::string _levelText;
};

}  // namespace fletch
