#pragma once
// The in-level overlay: level number, experience collected in this level, the level's
// progress bar. It keeps the values it shows; its look comes with the interface.

#include "engine/core/object.h"

#include <string>

namespace fletch {

class ProgressBar {
public:
    void SetFill(float value, bool isInst) { _fill = value; }
    float Fill() const { return _fill; }
    bool IsShown() const { return _shown; }
    void SetShown(bool shown) { _shown = shown; }

private:
    float _fill = 0;
    bool _shown = true;
};

class GameplayPage : public engine::Behaviour {
public:
    ProgressBar& GetProgressBar() { return _progressBar; }
    void SetXpForLevel(int count, bool isAnimated) { _xp = count; }
    void SetXpMultiplier(float count, bool isAnimated) { _multiplier = count; }
    int Xp() const { return _xp; }
    // "LEVEL n" with the stored level index + 1, refreshed when the page shows.
    const std::string& LevelText() const { return _levelText; }

protected:
    void OnEnable() override;

private:
    ProgressBar _progressBar;
    int _xp = 0;
    float _multiplier = 1;
    std::string _levelText;
};

}  // namespace fletch
