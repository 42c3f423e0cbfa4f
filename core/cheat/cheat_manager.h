#pragma once
// The developer cheat menu: windows of buttons that run registered actions (restart the
// level, grant experience, ...), drawn as Dear ImGui windows by the developer overlay.
//
// Any code registers buttons, titles and spaces under a window name and a group path, at any
// time; the menu shows them after the next BuildCanvas. Without a menu (release builds) every
// registration and BuildCanvas does nothing, so game code registers its cheats freely:
//
//   CheatManager::AddButton("Level Manipulation", "", "Restart", [this] { Restart(); },
//                           engine::Key::R);
//   CheatManager::BuildCanvas();
//
// Item paths. Under window W and group path G (may be empty) the registry stores, in
// registration order: a button T as G + "/" + T + ".button" (its action is keyed by
// W + "/" + that), a title as G + "/" + T + ".title", a space of height h as G + "/" + h +
// ".space". Building places an item straight in the window when G is empty, and otherwise in
// the nested groups G names ("A/B" and "/A/B" are both group "A" holding group "B").
//
// Every frame the right mouse button or Escape shows or hides the menu, and every registered
// shortcut whose key went down runs its action, shown or not. A click on the screen outside
// the menu's windows hides it. Shown, the menu takes the whole pointer from the game.
//
// Registering a full path again replaces its action without adding a second button (a scene
// that registers its cheats each time it loads keeps them bound to its live objects). Giving a
// key that is already bound moves the shortcut to the new button, with a warning.

#include "core/cheat/cheat_elements.h"
#include "engine/core/input.h"
#include "engine/core/object.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {
class Engine;
}

namespace fletch {

// The name of the cheat menu's template, as the start-up settings name it.
inline constexpr const char* kCheatManagerTemplate = "CheatManager";

// Registers the "CheatManager" template (an object with the CheatManager behaviour).
void RegisterCheatTemplates(engine::Engine& engine);

// The key's name as a shortcut label shows it ("R", "F1", "Num0", "Escape"); "None" for
// Key::Unknown and out-of-range values.
std::string_view KeyName(engine::Key key);

class CheatManager : public engine::Behaviour {
public:
    static constexpr const char* kRootWindowName = "Cheat Menu";
    static constexpr float kTitleSpace = 3.0f;      // pixels at overlay scale 1, above a title
    static constexpr float kWindowEndSpace = 5.0f;  // pixels at overlay scale 1, after the items

    static CheatManager* Instance() { return _instance.Get(); }

    // keyCode Key::Unknown: no shortcut.
    static void AddButton(std::string_view window, std::string_view groupPath,
                          std::string_view buttonText, CheatAction action,
                          engine::Key keyCode = engine::Key::Unknown);
    // A space of kTitleSpace, then the title.
    static void AddTitle(std::string_view window, std::string_view groupPath,
                         std::string_view title);
    // Height in pixels at overlay scale 1.
    static void AddSpace(std::string_view window, std::string_view groupPath, float space);
    // Rebuilds every window from the registry.
    static void BuildCanvas();

    // Shows the menu with only its first window open.
    void Enable();
    void Disable();
    bool IsActivated() const { return _activatedCheatMenu; }

    // Read-only views of the registry and of the last build (tools and tests).
    std::vector<std::string> WindowNames() const;
    // The window's item paths in registration order, or null for an unknown window.
    const std::vector<std::string>* ItemPaths(std::string_view window) const;
    bool HasAction(std::string_view fullPath) const;
    // The full path the key runs, or null.
    const std::string* ShortcutPath(engine::Key key) const;
    const std::vector<std::unique_ptr<cheat::Window>>& Windows() const { return _windows; }
    cheat::Window* FindWindow(std::string_view title) const;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct WindowItems {
        std::string name;
        std::vector<std::string> items;
    };

    std::vector<std::string>& ItemsOf(std::string_view window);
    void RegisterButton(std::string_view window, std::string_view groupPath,
                        std::string_view buttonText, CheatAction action, engine::Key keyCode);
    void AppendItem(std::string_view window, std::string item);
    void Build();
    void BuildWindow(const WindowItems& entry);
    void RunAction(const std::string& fullPath) const;
    void ShowOnly(std::string_view show, std::string_view hide);
    void Draw();

    bool _activatedCheatMenu = false;
    std::string _rootWindowName = kRootWindowName;
    // The registry: windows in the order they were first registered.
    std::vector<WindowItems> _hieractory;
    std::unordered_map<std::string, CheatAction> _hieractoryActions;
    // Shortcuts in the order they were bound.
    std::vector<std::pair<engine::Key, std::string>> _keycodeActionsPath;
    std::vector<std::unique_ptr<cheat::Window>> _windows;
    uint64_t _drawCallback = 0;

    static engine::Ref<CheatManager> _instance;
};

}  // namespace fletch
