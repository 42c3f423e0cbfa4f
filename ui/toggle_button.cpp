/*
 * Implements a two-state switch and ties it to stored settings. A click or SetIsActive changes the
 * state, and StateChanged passes it to the subscribers before it redraws the icon. Each settings
 * class subscribes its own writer in Start, then loads the stored value and raises the event once.
 * CreateSettingsSwitch builds the button and icon and hands them to the new component.
 */
#include "ui/toggle_button.h"

#include "core/audio/audio_manager.h"
#include "core/prefs/prefs_container.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_builders.h"
#include "ui/ui_style.h"

namespace fletch {
namespace {

constexpr glm::vec4 kOnColour{0.30f, 0.82f, 0.30f, 1.0f};
constexpr glm::vec4 kOffColour{0.90f, 0.30f, 0.28f, 1.0f};
constexpr glm::vec2 kSwitchSize{400.0f, 130.0f};  // canvas units
constexpr float kIconSize = 74.0f;                // canvas units

}  // namespace

void ToggleButton::SetIsActive(bool isActive) {
    _isActive = isActive;
    StateChanged();
}

// Raises the event even when the value is the same as before, and also when there is no icon to
// redraw.
void ToggleButton::StateChanged() {
    OnStateChanged.Invoke(_isActive);
    if (!_icon) return;
    const TogglePicture& p = _isActive ? _state1 : _state0;
    _icon->shape = p.shape;
    _icon->color = p.color;
}

void ToggleButton::Start() {
    // A second listener would invert the state twice per click and leave it unchanged. Without a
    // button _bound stays false, so a later Start can still bind.
    if (_bound || !_button) return;
    _bound = true;
    _button->onClick.AddListener([this] {
        _isActive = !_isActive;
        StateChanged();
    });
}

void ToggleButton::OnDestroy() {
    OnStateChanged.Clear();
}

void AudioSettings::Start() {
    ToggleButton::Start();
    // Subscribed before StateChanged below, so that the first raise already reaches the audio
    // manager.
    OnStateChanged.Add(this, [](bool on) { AudioManager::SetSoundVolume(on ? 1.0f : 0.0f); });
    // A stored 0.4 reads as off and is rewritten as 0: the switch has two positions only.
    _isActive = AudioManager::SoundVolume() > 0.5f;
    StateChanged();
}

void HapticSettings::Start() {
    ToggleButton::Start();
    OnStateChanged.Add(this, [](bool on) { PrefsContainer::IsUseHaptic = on; });
    // The stored value is read before the first raise; otherwise the default false would overwrite
    // it.
    _isActive = PrefsContainer::IsUseHaptic;
    StateChanged();
}

// A positive y moves the switch down from the panel's top edge.
template <class T>
T* CreateSettingsSwitch(engine::Transform& panel, const std::string& name, const std::string& label,
                        float y) {
    using namespace ui_style;
    engine::UiButtonStyle style = ButtonStyle(ButtonKind::Calm, 54.0f);
    engine::Button* button =
        engine::CreateButton(panel, name, label, {0.5f, 1.0f}, {0.0f, -y}, kSwitchSize, style);
    // The label moves right of the icon.
    if (engine::Transform* l = button->GetTransform().Find("Label"))
        if (auto* rect = l->GetSceneObject().GetComponent<engine::RectTransform>())
            rect->anchoredPosition.x += kIconSize * 0.5f + 10.0f;
    // The icon's anchored x is 74 / 2 + 26 = 63 units from the button's left edge; the label moves
    // right by 74 / 2 + 10 = 47.
    engine::Image* icon =
        engine::CreateImage(button->GetTransform(), "StateIcon", kOnColour, {0.0f, 0.5f},
                            {kIconSize * 0.5f + 26.0f, 0.0f}, glm::vec2(kIconSize));
    icon->thickness = kIconSize * 0.22f;
    icon->outlineColor = kWhite;
    icon->outlineWidth = 5.0f;
    icon->raycastTarget = false;
    T* toggle = button->GetSceneObject().template AddComponent<T>();
    // Set before Start has to bind: a Start that finds no button adds no click listener.
    toggle->_button = button;
    toggle->_icon = icon;
    toggle->_state0 = {engine::ImageShape::Cross, kOffColour};
    toggle->_state1 = {engine::ImageShape::Check, kOnColour};
    return toggle;
}

// The template's body is in this source file, so each switch type used elsewhere needs an
// instantiation here, or linking fails.
template AudioSettings* CreateSettingsSwitch<AudioSettings>(engine::Transform&, const std::string&,
                                                            const std::string&, float);
template HapticSettings* CreateSettingsSwitch<HapticSettings>(engine::Transform&,
                                                              const std::string&,
                                                              const std::string&, float);

}  // namespace fletch
