#pragma once
// What every kind of level shares: identity, start point, theme, type, play times, and the
// operations the game state machine calls when a level starts, is won or is lost.

#include "core/helpers/action.h"
#include "engine/core/object.h"
#include "game/flow/level_types.h"

#include <glm/vec3.hpp>

#include <optional>
#include <string>
#include <vector>

namespace fletch {

class LevelManager;
class LevelThemeData;
class LevelThemeObject;

class LevelBase : public engine::Behaviour {
public:
    // The type of levels of this class (Level: Escape; the car and bonus levels theirs).
    virtual LevelType ClassLevelType() const = 0;

    // Set by Init from the class; Nan before.
    LevelType GetLevelType() const { return _levelType; }
    // Where the character starts; may be null for a level without one.
    engine::Transform* StartLevelPoint() const { return _startLevelPoint; }
    // Stable identifier of the level template (found in level groups by it).
    const std::string& GUID() const { return _guid; }
    // The level's icon on the level-progression strip (a sprite name).
    const std::string& GroupSprite() const { return _groupSprite; }
    LevelThemeType Theme() const { return _theme; }
    // Chosen by Init; null when no theme fits (logged).
    const LevelThemeData* GetLevelThemeData() const { return _levelThemeData; }
    bool IsLevelStarted() const { return _isLevelStarted; }
    // Game seconds from LevelStart to the win or loss, or to now while playing; 0 before.
    float LevelPlayTime() const;
    const std::vector<LevelThemeObject*>& LevelThemeObjects() const { return _levelThemeObjects; }

    Action<> OnLevelStarted;
    Action<> OnLevelWin;

    // Operations ----------------------------------------------------------------------------
    // IsLevelStarted off, end time recorded; no event.
    virtual void LevelLose();
    // IsLevelStarted off, OnLevelWin raised, end time recorded.
    virtual void LevelWin();
    // IsLevelStarted on, OnLevelStarted raised, start time recorded.
    virtual void LevelStart();
    // Type from the class, theme data from the manager's themes, theme objects shown or
    // hidden. Called once by the level manager right after the level is built.
    virtual void Init();
    virtual void Finish() {}
    // The super shot and the debug command: kill every enemy in play.
    virtual void KillAllEnemies(const glm::vec3& ammoHitPosition) {}

    // The manager that generated this level (set before Init), or null.
    LevelManager* Manager() const { return _manager; }
    void SetManager(LevelManager* manager) { _manager = manager; }

    // Authoring: set by the level's builder.
    void SetAuthoredData(std::string guid, LevelThemeType theme, std::string groupSprite,
                         engine::Transform* startLevelPoint);
    void AddLevelThemeObject(LevelThemeObject* object) { _levelThemeObjects.push_back(object); }

protected:
    LevelType _levelType = LevelType::Nan;

private:
    std::string _guid;
    engine::Transform* _startLevelPoint = nullptr;
    std::string _groupSprite;
    LevelThemeType _theme = LevelThemeType::Day;
    std::vector<LevelThemeObject*> _levelThemeObjects;
    std::optional<double> _startLevelTime;  // game seconds
    std::optional<double> _endLevelTime;    // game seconds
    bool _isLevelStarted = false;
    const LevelThemeData* _levelThemeData = nullptr;
    LevelManager* _manager = nullptr;
};

}  // namespace fletch
