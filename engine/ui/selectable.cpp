/*
 * Decides whether buttons and toggles accept input, and keeps at most one toggle of a group on.
 * Toggle clicks and setters go through Toggle::Set, which stores the value, has the group turn the
 * others off, then raises the event. Toggle and group refer to each other, so joining, leaving and
 * destruction update both sides.
 */
#include "engine/ui/selectable.h"

#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_internal.h"

#include <algorithm>

namespace engine {

bool Selectable::IsInteractable() const {
    if (!interactable || !IsActiveAndEnabled()) return false;
    // A disabled group is passed over, and ignoreParentGroups ends the walk only after that
    // group's own flag is checked. A nested canvas does not end it.
    for (const Transform* t = &GetTransform(); t; t = t->Parent()) {
        const RectTransform* rt = ui_detail::FindRect(t->GetSceneObject());
        if (!rt) continue;
        if (const CanvasGroup* g = rt->GetCanvasGroup(); g && g->Enabled()) {
            if (!g->interactable) return false;
            if (g->ignoreParentGroups) break;
        }
        if (rt->GetCanvas() && rt->GetCanvas()->IsRootCanvas()) break;
    }
    return true;
}

Graphic* Selectable::TintTarget() const {
    if (Graphic* g = targetGraphic.Get()) return g;
    const RectTransform* rt = FindRectTransform();
    return rt && !rt->Graphics().empty() ? rt->Graphics().front() : nullptr;
}

void Button::OnPointerClick() {
    onClick.Invoke();
}

// Toggle -------------------------------------------------------------------------------------

void Toggle::OnPointerClick() {
    ToggleGroup* g = _group.Get();
    if (_isOn && g && !g->allowSwitchOff) return;  // the group keeps one on
    Set(!_isOn, true);
}

void Toggle::SetIsOn(bool on) {
    Set(on, true);
}
void Toggle::SetIsOnWithoutNotify(bool on) {
    Set(on, false);
}

void Toggle::Set(bool on, bool notify) {
    if (_isOn == on) return;
    // Stored before the group or handlers run, so they see the new value. With notify, turning A
    // on while B is on raises B's false before A's true.
    _isOn = on;
    if (on)
        if (ToggleGroup* g = _group.Get()) g->TurnedOn(this, notify);
    if (notify) onValueChanged.Invoke(on);
}

void Toggle::SetGroup(ToggleGroup* group) {
    // Leaving first keeps a toggle that rejoins its own group from being listed twice.
    if (ToggleGroup* old = _group.Get())
        std::erase_if(old->_toggles, [this](const Ref<Toggle>& t) { return t.Raw() == this; });
    _group = group;
    if (!group) return;
    group->_toggles.emplace_back(this);
    if (_isOn) group->TurnedOn(this, true);
}

void Toggle::OnUiDestroy() {
    SetGroup(nullptr);
}

std::vector<Toggle*> ToggleGroup::Toggles() const {
    std::vector<Toggle*> out;
    for (const Ref<Toggle>& t : _toggles)
        if (Toggle* p = t.Get()) out.push_back(p);
    return out;
}

Toggle* ToggleGroup::ActiveToggle() const {
    for (const Ref<Toggle>& t : _toggles)
        if (t && t->IsOn()) return t.Get();
    return nullptr;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
    for (Toggle* t : Toggles()) t->Set(false, notify);
}

void ToggleGroup::TurnedOn(Toggle* on, bool notify) {
    for (Toggle* t : Toggles())  // a copy: handlers may leave the group
        if (t != on && t->IsAlive()) t->Set(false, notify);
}

void ToggleGroup::OnUiDestroy() {
    // Resets each back reference directly, because SetGroup(nullptr) would erase from _toggles
    // during this loop.
    for (const Ref<Toggle>& t : _toggles)
        if (Toggle* p = t.Get()) p->_group.Reset();
    _toggles.clear();
}

}  // namespace engine
