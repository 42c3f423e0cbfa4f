#pragma once
// The pieces the cheat menu is built from: windows holding groups, buttons, spaces and titles.
// They are drawn as Dear ImGui windows by the developer overlay (engine/debugui).

#include <glm/vec2.hpp>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fletch {

using CheatAction = std::function<void()>;

namespace cheat {

// What one draw pass collects. Clicked actions run after every window is drawn, so an action
// may rebuild the menu (and so destroy the button that ran it).
struct DrawContext {
    std::vector<CheatAction> clicked;
};

class CheatMenuElement {
public:
    virtual ~CheatMenuElement() = default;
    bool IsActive() const { return _active; }
    void SetActive(bool active) { _active = active; }
    // Submits the element to the current ImGui window (a Window submits a window of its own).
    virtual void Draw(DrawContext& context) = 0;

private:
    bool _active = true;
};

using ElementList = std::vector<std::unique_ptr<CheatMenuElement>>;

// A titled box of elements; groups nest.
class Group final : public CheatMenuElement {
public:
    void Init(std::string path) { _path = std::move(path); }
    // The running group path ("/A/B") this group was made for.
    const std::string& Path() const { return _path; }
    const std::string& Title() const { return _title; }
    void SetTitle(std::string title) { _title = std::move(title); }
    void Add(std::unique_ptr<CheatMenuElement> element);
    const ElementList& Body() const { return _body; }
    void Draw(DrawContext& context) override;

private:
    friend class Window;
    std::string _title;
    ElementList _body;
    std::string _path;
};

class Window final : public CheatMenuElement {
public:
    const std::string& Title() const { return _title; }
    void SetTitle(std::string title) { _title = std::move(title); }
    // Puts the element straight into the window's body.
    void Add(std::unique_ptr<CheatMenuElement> element);
    // Puts the element into the group named by the item path ("/A/B/Label.button": groups
    // "/A" and "/A/B"), making each missing group on the way; segments with a "." in them and
    // empty ones are not groups.
    void AddToGroup(std::string_view path, std::unique_ptr<CheatMenuElement> element);
    const ElementList& Body() const { return _body; }
    // The group made for a running group path, or null.
    Group* FindGroup(std::string_view path) const;
    size_t GroupCount() const { return _groups.size(); }
    void Draw(DrawContext& context) override;

private:
    std::string _title;
    ElementList _body;
    std::map<std::string, Group*, std::less<>> _groups;
};

// Where an element was drawn in the last frame it was drawn in (screen pixels).
struct ScreenRect {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    glm::vec2 Centre() const { return (min + max) * 0.5f; }
};

class Button final : public CheatMenuElement {
public:
    // The label, and what a click runs (nothing when the action is empty).
    void Init(std::string text, CheatAction action);
    const std::string& Text() const { return _text; }
    // Runs the action, as a click does.
    void Click() const;
    // Null until the button has been drawn.
    const ScreenRect* LastDrawnRect() const { return _drawn ? &_rect : nullptr; }
    void Draw(DrawContext& context) override;

private:
    std::string _text;
    CheatAction _button;
    ScreenRect _rect;
    bool _drawn = false;
};

class Space final : public CheatMenuElement {
public:
    // Preferred height in pixels at overlay scale 1; negative and non-finite heights count as 0.
    void SetSpace(float height) {
        _height = std::isfinite(height) && height > 0.0f ? height : 0.0f;
    }
    float Height() const { return _height; }
    void Draw(DrawContext& context) override;

private:
    float _height = 0.0f;
};

class Title final : public CheatMenuElement {
public:
    const std::string& Text() const { return _title; }
    void SetTitle(std::string title) { _title = std::move(title); }
    void Draw(DrawContext& context) override;

private:
    std::string _title;
};

}  // namespace cheat
}  // namespace fletch
