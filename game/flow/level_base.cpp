/*
 * Keeps a level's running flag and its start and end times on the game clock, and looks up its
 * theme. Init reads the manager and the authored theme, so both have to be set before it; without
 * a manager the theme data stays null, though the theme objects still get their theme.
 */
#include "game/flow/level_base.h"

#include "engine/core/time.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_theme.h"

namespace fletch {

float LevelBase::LevelPlayTime() const {
    const double now = engine::Time::GameTime();
    const double end = _endLevelTime ? *_endLevelTime : now;
    // Started at 10 and won at 25, a level gives 15 however late it is asked. With neither time
    // set, end equals now and the result is 0.
    return static_cast<float>(_startLevelTime ? end - *_startLevelTime : end - now);
}

void LevelBase::LevelLose() {
    _isLevelStarted = false;
    _endLevelTime = engine::Time::GameTime();
}

void LevelBase::LevelWin() {
    _isLevelStarted = false;
    OnLevelWin.Invoke();
    _endLevelTime = engine::Time::GameTime();
}

void LevelBase::LevelStart() {
    _isLevelStarted = true;
    OnLevelStarted.Invoke();
    _startLevelTime = engine::Time::GameTime();
}

void LevelBase::Init() {
    _levelType = ClassLevelType();
    _levelThemeData = _manager ? _manager->ThemesManager().GetTheme(_levelType, _theme) : nullptr;
    for (LevelThemeObject* object : _levelThemeObjects) {
        if (object) object->SetTheme(_theme);
    }
}

void LevelBase::SetAuthoredData(std::string guid, LevelThemeType theme, std::string groupSprite,
                                engine::Transform* startLevelPoint) {
    _guid = std::move(guid);
    _theme = theme;
    _groupSprite = std::move(groupSprite);
    _startLevelPoint = startLevelPoint;
}

}  // namespace fletch
