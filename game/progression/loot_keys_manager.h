#pragma once
// Loot keys: found in cages during levels, spent on the chests page. The count is stored
// under "LootKey" and always lies within 0.._maxKeys; keys beyond the cap are lost.

#include "core/helpers/action.h"
#include "engine/core/object.h"

namespace fletch {

class LootKeysManager : public engine::Behaviour {
public:
    int _maxKeys = 3;               // keys held at most, 1..9
    float _chenseSpawnKey = 0.33f;  // chance 0..1 that an optional cage stays in a level

    // Raised after every change of the count.
    Action<> OnChangedValue;

    // Registers the cheat buttons "Add key" and "Remove key" (window "Loot Keys").
    void Init();
    bool IsInited() const { return _isInited; }
    void AddKey(int value);
    void RemoveKey(int value);
    // Whether a uniform draw in [0, 1) falls below _chenseSpawnKey (the seeded source).
    bool RandomChance() const;
    // The stored count, within 0.._maxKeys.
    int Keys() const;

private:
    void Store(long long value);

    bool _isInited = false;
};

}  // namespace fletch
