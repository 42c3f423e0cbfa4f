#pragma once
// Things the finger presses: buttons and toggles. A press goes to the nearest button or toggle
// on the top-most raycast target under the finger or above it in the tree; a click is a press
// and a release on the same one. Game code never clicks them directly: the pointer does.

#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_types.h"

#include <glm/vec4.hpp>

#include <vector>

namespace engine {

class Graphic;
class ToggleGroup;

class Selectable : public UiBehaviour {
public:
    bool interactable = true;
    // Tinted by the state; the first graphic on this object when unset.
    Ref<Graphic> targetGraphic;
    // Multiplied into the target graphic's colour, RGBA 0..1.
    glm::vec4 normalColor{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    // Its own flag and every canvas group above it (up to the canvas).
    bool IsInteractable() const;
    // The finger went down on it and is over it now.
    bool IsPressed() const { return _pressed; }
    // The graphic the tint goes to (targetGraphic or the first graphic on this object).
    Graphic* TintTarget() const;

    Part PartKind() const override { return Part::Selectable; }

protected:
    virtual void OnPointerClick() = 0;

private:
    friend class UiSystem;
    bool _pressed = false;
};

class Button final : public Selectable {
public:
    UiEvent<> onClick;

protected:
    void OnPointerClick() override;
};

class Toggle final : public Selectable {
public:
    // Shown while on (the check mark); hidden while off.
    Ref<Graphic> graphic;
    UiEvent<bool> onValueChanged;

    bool IsOn() const { return _isOn; }
    // Raises onValueChanged when the value changes; in a group, turning on turns the others off.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    ToggleGroup* Group() const { return _group.Get(); }
    // Joins a group (null leaves it). Joining while on turns off the group's other toggles.
    void SetGroup(ToggleGroup* group);

protected:
    void OnPointerClick() override;
    void OnUiDestroy() override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    bool _isOn = false;
    Ref<ToggleGroup> _group;
};

// At most one toggle of a group is on.
class ToggleGroup final : public UiBehaviour {
public:
    // Whether clicking the toggle that is on turns it off (leaving none on).
    bool allowSwitchOff = false;

    Toggle* ActiveToggle() const;
    bool AnyTogglesOn() const { return ActiveToggle() != nullptr; }
    void SetAllTogglesOff(bool notify = true);
    // The living members, in the order they joined.
    std::vector<Toggle*> Toggles() const;

protected:
    void OnUiDestroy() override;

private:
    friend class Toggle;
    void TurnedOn(Toggle* on, bool notify);
    std::vector<Ref<Toggle>> _toggles;
};

}  // namespace engine
