#pragma once
// The two switches of the settings panel. A ToggleButton is a button with an icon that shows
// one of two pictures and reports its state to its subscribers; AudioSettings binds it to the
// stored sound volume ("SoundVolume": on = 1, off = 0, applied to the sound group at once) and
// HapticSettings to the stored haptics switch ("IsUseHaptic", read by every pulse).

#include "core/helpers/action.h"
#include "engine/core/object.h"
#include "engine/ui/graphic.h"

#include <glm/vec4.hpp>

#include <string>

namespace engine {
class Button;
class Image;
class Transform;
}  // namespace engine

namespace fletch {

// A state picture: the icon's shape and colour.
struct TogglePicture {
    engine::ImageShape shape = engine::ImageShape::Cross;
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
};

class ToggleButton : public engine::Behaviour {
public:
    engine::Button* _button = nullptr;  // the clickable area
    engine::Image* _icon = nullptr;     // shows the state picture
    TogglePicture _state0;              // shown while off
    TogglePicture _state1;              // shown while on
    bool _isActive = false;             // the switch state
    // Raised with the state on every change and once at start.
    Action<bool> OnStateChanged;

    bool IsActive() const { return _isActive; }
    // Stores the state and runs StateChanged.
    void SetIsActive(bool isActive);
    // Raises OnStateChanged(_isActive), then shows _state1 when on, _state0 when off.
    void StateChanged();

protected:
    // Binds a click on _button to inverting the state and StateChanged().
    void Start() override;
    void OnDestroy() override;

private:
    bool _bound = false;
};

class AudioSettings : public ToggleButton {
protected:
    void Start() override;
};

class HapticSettings : public ToggleButton {
protected:
    void Start() override;
};

// A switch row for the settings panel: a wide button labelled `label` with the icon at its
// left, `position` from the panel's top centre, canvas units.
template <class T>
T* CreateSettingsSwitch(engine::Transform& panel, const std::string& name, const std::string& label,
                        float y);

}  // namespace fletch
