#pragma once
// The loot-key indicator: a row of key slots, a gold key in each slot that is held. One
// sits in the gameplay overlay: it shows on the start screen, hides a moment after play
// begins and comes back for a moment whenever the count changes (a cage shot). One on the
// chests page always shows.

#include "core/helpers/action.h"
#include "core/update/timer.h"
#include "engine/core/object.h"

#include <glm/vec2.hpp>

#include <vector>

namespace engine {
class Transform;
}

namespace fletch {

class UiFader;
enum class GameState;

class LootKeys : public engine::Behaviour {
public:
    static constexpr float kSlotSize = 96.0f;  // canvas units of one key slot
    static constexpr float kSlotGap = 18.0f;   // canvas units between slots

    // The indicator with `slots` key slots at `position` from `anchor` of `parent`.
    static LootKeys* Create(engine::Transform& parent, bool alwaysShow, glm::vec2 anchor,
                            glm::vec2 position, int slots = 3);

    std::vector<UiFader*> _keys;  // the key in each slot, left to right
    bool _alwaysShow = false;
    float _delayToHide = 2.0f;  // game s the overlay stays after play begins or a change
    UiFader* _windowFader = nullptr;

    void Init();
    void SetVisible(bool isVisible, bool isInst);
    // Shows the held count (and, unless always shown, the indicator for a moment).
    void UpdateKeys();
    bool IsInited() const { return _isInited; }
    // Keys shown as held (slots whose key is visible or fading in).
    int ShownKeys() const;

protected:
    void OnDestroy() override;

private:
    void OnGameStateChanged(GameState state);
    void SetSlots(bool isInst);

    bool _isGameplaySeted = false;
    Timer _hideTimer;
    bool _isInited = false;
    Subscription _keysChanged;
    Subscription _stateChanged;
};

// A gold key drawn from shapes, `size` canvas units tall, centred in `parent`.
void CreateKeyIcon(engine::Transform& parent, float size);

}  // namespace fletch
