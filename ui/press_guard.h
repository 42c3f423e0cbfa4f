#pragma once
// Keeps a page's buttons from taking a press the player aimed at something else. While the
// page comes up under a finger (a quick second shot just as a level is lost), the press that
// was already on its way would land on whatever button the page put there. The guard locks
// the page's canvas group when the page is shown and unlocks it only once the finger is off
// the screen and the page has stood there for kSettleTime: a press begun before the player
// could see the page never clicks one of its buttons.

#include "engine/core/object.h"

namespace engine {
class CanvasGroup;
}

namespace fletch {

class PressGuard : public engine::Behaviour {
public:
    static constexpr float kSettleTime = 0.35f;  // real s a page stands before it takes presses

    engine::CanvasGroup* _canvasGroup = nullptr;  // the page's group; found on this object if unset

    // The page takes presses now.
    bool IsArmed() const { return _isArmed; }

protected:
    void OnEnable() override;
    void Update() override;

private:
    engine::CanvasGroup* Group();
    double _shownAt = 0.0;  // real s
    bool _isArmed = false;
};

}  // namespace fletch
