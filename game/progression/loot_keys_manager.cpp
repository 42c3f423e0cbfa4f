/*
 * Keeps the stored key count between 0 and _maxKeys: AddKey and RemoveKey both go through Store,
 * which clamps, saves and then raises OnChangedValue.
 */
#include "game/progression/loot_keys_manager.h"

#include "core/cheat/cheat_manager.h"
#include "core/prefs/prefs_container.h"
#include "engine/core/random.h"

#include <algorithm>

namespace fletch {

void LootKeysManager::Init() {
    if (!_isInited) {
        CheatManager::AddButton("Loot Keys", "", "Add key", [this] { AddKey(1); });
        CheatManager::AddButton("Loot Keys", "", "Remove key", [this] { RemoveKey(1); });
    }
    _isInited = true;
}

int LootKeysManager::Keys() const {
    return std::clamp(PrefsContainer::LootKey.Get(), 0, _maxKeys);
}

void LootKeysManager::Store(long long value) {
    PrefsContainer::LootKey = static_cast<int>(std::clamp<long long>(value, 0, _maxKeys));
    OnChangedValue.Invoke();
}

void LootKeysManager::AddKey(int value) {
    // Summed as long long so a large value cannot overflow before the clamp. With 3 of 3 held,
    // adding 1 stores 3 again and still notifies.
    Store(static_cast<long long>(Keys()) + value);
}

void LootKeysManager::RemoveKey(int value) {
    Store(static_cast<long long>(Keys()) - value);
}

bool LootKeysManager::RandomChance() const {
    return engine::Random::Value() < _chenseSpawnKey;
}

}  // namespace fletch
