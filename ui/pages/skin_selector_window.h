#pragma once
// The skin window opened from the start screen. This version is an empty window with a
// close button: the bow and hand tiles, equipping and the random-skin offer are not in it.

#include "engine/core/object.h"

namespace engine {
class Button;
class Transform;
}  // namespace engine

namespace fletch {

class UiFader;

class SkinSelectorWindow : public engine::Behaviour {
public:
    static SkinSelectorWindow* Create(engine::Transform& parent);

    // Wires the close button and hides the window.
    void Init();
    void SetShow(bool isShow);
    bool IsShown() const;
    engine::Button* CloseButton() const { return _close; }

private:
    engine::Button* _close = nullptr;
    UiFader* _fader = nullptr;
    bool _isInited = false;
};

}  // namespace fletch
