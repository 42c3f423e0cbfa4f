#pragma once
// The current level as the rest of the game sees it: its type and the level object.

#include "engine/core/object.h"
#include "game/flow/level_base.h"
#include "game/flow/level_types.h"

namespace fletch {

struct DynamicLevelType {
    LevelType Type = LevelType::Nan;
    engine::Ref<LevelBase> Level;  // goes null once the level object is destroyed

    DynamicLevelType() = default;
    // Copies the level's type.
    explicit DynamicLevelType(LevelBase* level)
        : Type(level ? level->GetLevelType() : LevelType::Nan), Level(level) {}

    bool IsBonusLevel() const { return IsBonusLevelType(Type); }
    bool IsLevelWithCar() const { return IsCarLevelType(Type); }
    // The level's authored theme; Day when there is no level.
    LevelThemeType Theme() const { return Level ? Level->Theme() : LevelThemeType::Day; }
    LevelBase* GetLevelBase() const { return Level.Get(); }
    // The level as class T, or null when it is of another class (or gone).
    template <class T>
    T* GetLevel() const {
        return dynamic_cast<T*>(Level.Get());
    }
};

}  // namespace fletch
