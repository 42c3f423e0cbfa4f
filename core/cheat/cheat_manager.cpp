/*
 * Keeps a registry of cheat items as path strings, and turns it into windows when asked.
 * Registering changes only the registry; Build throws the old windows away and parses the stored
 * paths into new ones, which the overlay callback draws while the menu is shown. Menu buttons and
 * shortcuts hold an action's full path rather than the action, so both reach it through the same
 * table, and shortcuts work even before a build. The static functions do nothing while there is no
 * instance.
 */
#include "core/cheat/cheat_manager.h"

#include "core/settings/service_instance.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/debugui/debug_ui.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <charconv>

namespace fletch {

engine::Ref<CheatManager> CheatManager::_instance;

namespace {

constexpr float kBackgroundAlpha = 0.3f;  // 0..1, how much the open menu dims the game

// Indexed by the key's numeric value, so the order has to match the enum.
constexpr std::array<std::string_view, static_cast<size_t>(engine::Key::Count)> kKeyNames = {
    "None", "Escape", "Space", "Return", "Tab",  "Backspace", "Left", "Right", "Up",         "Down",
    "F1",   "F2",     "F3",    "F4",     "F5",   "F6",        "F7",   "F8",    "F9",         "F10",
    "F11",  "F12",    "A",     "B",      "C",    "D",         "E",    "F",     "G",          "H",
    "I",    "J",      "K",     "L",      "M",    "N",         "O",    "P",     "Q",          "R",
    "S",    "T",      "U",     "V",      "W",    "X",         "Y",    "Z",     "Num0",       "Num1",
    "Num2", "Num3",   "Num4",  "Num5",   "Num6", "Num7",      "Num8", "Num9",  "MouseRight",
};
// With too few names the array ends in empty views, so a key added to the enum without a name
// stops the build here. Only the last entry is compared; the order before it has to be kept by
// hand.
static_assert(kKeyNames.back() == "MouseRight", "key names follow engine::Key");

// The range check comes before the array access, so value 0 and out-of-range keys count as not
// pressed.
bool KeyWentDown(const engine::InputState& in, engine::Key key) {
    const int k = static_cast<int>(key);
    return k > 0 && k < static_cast<int>(engine::Key::Count) && in.keysDown[k];
}

// Makes the key of the action table. With an empty group the item already starts with a slash, so
// window "Level" and item "/Restart.button" give "Level//Restart.button". RegisterButton and
// BuildWindow both have to build the key this way, or a button would not find its action.
std::string Join(std::string_view a, std::string_view b) {
    std::string s;
    s.reserve(a.size() + 1 + b.size());
    s += a;
    s += '/';
    s += b;
    return s;
}

}  // namespace

std::string_view KeyName(engine::Key key) {
    const auto k = static_cast<size_t>(key);
    return k < kKeyNames.size() ? kKeyNames[k] : kKeyNames[0];
}

void RegisterCheatTemplates(engine::Engine& engine) {
    engine.RegisterTemplate({kCheatManagerTemplate,
                             [](engine::SceneObject& root) { root.AddComponent<CheatManager>(); }});
}

// Registration -------------------------------------------------------------------------------

void CheatManager::AddButton(std::string_view window, std::string_view groupPath,
                             std::string_view buttonText, CheatAction action, engine::Key keyCode) {
    if (CheatManager* m = Instance())
        m->RegisterButton(window, groupPath, buttonText, std::move(action), keyCode);
}

void CheatManager::AddTitle(std::string_view window, std::string_view groupPath,
                            std::string_view title) {
    CheatManager* m = Instance();
    if (!m) return;
    // Registered first because items are laid out in registration order, so the gap ends up above
    // the title.
    AddSpace(window, groupPath, kTitleSpace);
    m->AppendItem(window, fmt::format("{}/{}.title", groupPath, title));
}

// The height travels as text and is parsed back in BuildWindow: 2.5 in group "A" is stored as
// "A/2.5.space".
void CheatManager::AddSpace(std::string_view window, std::string_view groupPath, float space) {
    if (CheatManager* m = Instance())
        m->AppendItem(window, fmt::format("{}/{}.space", groupPath, space));
}

void CheatManager::BuildCanvas() {
    if (CheatManager* m = Instance()) m->Build();
}

// Adds the window on first use, which also fixes its place in the menu's order. The returned
// reference holds only until another window is added, since that may reallocate the list.
std::vector<std::string>& CheatManager::ItemsOf(std::string_view window) {
    for (WindowItems& w : _hieractory)
        if (w.name == window) return w.items;
    _hieractory.push_back({std::string(window), {}});
    return _hieractory.back().items;
}

// Equal paths are kept, so the same space can occur several times in a window; only buttons are
// checked for repeats.
void CheatManager::AppendItem(std::string_view window, std::string item) {
    ItemsOf(window).push_back(std::move(item));
}

void CheatManager::RegisterButton(std::string_view window, std::string_view groupPath,
                                  std::string_view buttonText, CheatAction action,
                                  engine::Key keyCode) {
    std::vector<std::string>& items = ItemsOf(window);
    std::string item = fmt::format("{}/{}.button", groupPath, buttonText);
    std::string fullPath = Join(window, item);
    // Has to be read before the assignment below, which inserts the path.
    const bool known = _hieractoryActions.contains(fullPath);
    _hieractoryActions[fullPath] = std::move(action);
    if (keyCode != engine::Key::Unknown && static_cast<int>(keyCode) > 0 &&
        keyCode < engine::Key::Count) {
        // A key runs at most one path, but a path may have several keys. A moved key keeps its
        // place in the list.
        auto bound = std::find_if(_keycodeActionsPath.begin(), _keycodeActionsPath.end(),
                                  [keyCode](const auto& b) { return b.first == keyCode; });
        if (bound == _keycodeActionsPath.end()) {
            _keycodeActionsPath.emplace_back(keyCode, fullPath);
        } else if (bound->second != fullPath) {
            engine::Log::Warning("CheatManager: key {} moves from \"{}\" to \"{}\"",
                                 KeyName(keyCode), bound->second, fullPath);
            bound->second = fullPath;
        }
    }
    if (!known) items.push_back(std::move(item));
}

// Queries ------------------------------------------------------------------------------------

std::vector<std::string> CheatManager::WindowNames() const {
    std::vector<std::string> names;
    for (const WindowItems& w : _hieractory) names.push_back(w.name);
    return names;
}

// The pointer leads into the registry itself, so use it before anything more is registered.
const std::vector<std::string>* CheatManager::ItemPaths(std::string_view window) const {
    for (const WindowItems& w : _hieractory)
        if (w.name == window) return &w.items;
    return nullptr;
}

// Also true for a path registered with an empty action.
bool CheatManager::HasAction(std::string_view fullPath) const {
    return _hieractoryActions.contains(std::string(fullPath));
}

const std::string* CheatManager::ShortcutPath(engine::Key key) const {
    for (const auto& [k, path] : _keycodeActionsPath)
        if (k == key) return &path;
    return nullptr;
}

// Searches the built windows, so a window registered since the last build is not found.
cheat::Window* CheatManager::FindWindow(std::string_view title) const {
    for (const auto& w : _windows)
        if (w->Title() == title) return w.get();
    return nullptr;
}

// Building -----------------------------------------------------------------------------------

void CheatManager::Build() {
    while (!_windows.empty()) _windows.pop_back();  // last first
    // Registry order decides the window order, so the window Enable opens is the first one
    // registered, whatever its name.
    for (const WindowItems& entry : _hieractory) BuildWindow(entry);
    // Windows rebuilt while the menu is open must not all pop up at once.
    if (_activatedCheatMenu) Enable();
}

void CheatManager::BuildWindow(const WindowItems& entry) {
    auto owned = std::make_unique<cheat::Window>();
    cheat::Window& window = *owned;
    // The window lives on the heap, so the reference stays good after the pointer is moved into
    // the list.
    _windows.push_back(std::move(owned));
    window.SetTitle(entry.name);

    for (const std::string& item : entry.items) {
        // For "A/B/Go.button" the last slash is at 3 and the last dot at 6, giving the name "Go"
        // and the kind "button". Searching from the end keeps dots inside a name: "A/2.5.space"
        // yields "2.5".
        const size_t slash = item.rfind('/');
        const size_t dot = item.rfind('.');
        if (slash == std::string::npos || dot == std::string::npos || dot < slash) continue;
        const std::string name = item.substr(slash + 1, dot - slash - 1);
        const std::string_view kind = std::string_view(item).substr(dot + 1);

        std::unique_ptr<cheat::CheatMenuElement> element;
        if (kind == "button") {
            std::string fullPath = Join(entry.name, item);
            std::string label = name;
            // Shows the first key bound to this path, as in "Restart (R)"; further keys work but
            // are not shown.
            for (const auto& [key, path] : _keycodeActionsPath) {
                if (path != fullPath) continue;
                label += fmt::format(" ({})", KeyName(key));
                break;
            }
            auto button = std::make_unique<cheat::Button>();
            // Looked up at click time, so a re-registered action is the one that runs.
            button->Init(std::move(label), [this, fullPath] { RunAction(fullPath); });
            element = std::move(button);
        } else if (kind == "space") {
            float height = 0.0f;
            const auto [end, error] =
                std::from_chars(name.data(), name.data() + name.size(), height);
            // The whole name has to be a number: "3px" stops at the p and is refused. Only this
            // item is dropped.
            if (error != std::errc() || end != name.data() + name.size()) {
                engine::Log::Error(
                    "CheatManager: window \"{}\": the space \"{}\" has no numeric "
                    "height",
                    entry.name, item);
                continue;
            }
            auto space = std::make_unique<cheat::Space>();
            space->SetSpace(height);
            element = std::move(space);
        } else if (kind == "title") {
            auto title = std::make_unique<cheat::Title>();
            title->SetTitle(name);
            element = std::move(title);
        } else {
            continue;
        }
        // A slash at 0 means an empty group path. Otherwise the whole item is passed on, and
        // AddToGroup skips its last segment because of the dot.
        if (slash == 0)
            window.Add(std::move(element));
        else
            window.AddToGroup(item, std::move(element));
    }

    auto end = std::make_unique<cheat::Space>();
    end->SetSpace(kWindowEndSpace);
    window.Add(std::move(end));

    // Navigation is a star: the root window gets a button to each other window, and every other
    // window gets one back to the root.
    if (entry.name == _rootWindowName) {
        for (const WindowItems& other : _hieractory) {
            if (other.name == _rootWindowName) continue;
            auto nav = std::make_unique<cheat::Button>();
            // The name is captured by value, because the registry entry may move when more windows
            // are registered.
            nav->Init(other.name + ">>",
                      [this, name = other.name] { ShowOnly(name, _rootWindowName); });
            window.Add(std::move(nav));
        }
    } else {
        auto back = std::make_unique<cheat::Button>();
        back->Init("<<" + _rootWindowName,
                   [this, name = entry.name] { ShowOnly(_rootWindowName, name); });
        window.Add(std::move(back));
    }
}

// Unknown paths and empty actions do nothing.
void CheatManager::RunAction(const std::string& fullPath) const {
    const auto it = _hieractoryActions.find(fullPath);
    if (it == _hieractoryActions.end() || !it->second) return;
    // A copy: the action may register cheats and so move the stored one.
    const CheatAction action = it->second;
    action();
}

// Touches just the two named windows. As Enable leaves one window open, paging with these buttons
// keeps it at one.
void CheatManager::ShowOnly(std::string_view show, std::string_view hide) {
    if (cheat::Window* w = FindWindow(show)) w->SetActive(true);
    if (cheat::Window* w = FindWindow(hide)) w->SetActive(false);
}

// Showing, hiding and shortcuts ---------------------------------------------------------------

void CheatManager::Enable() {
    _activatedCheatMenu = true;
    // Showing the menu again starts at the first window, not at the one last open.
    for (size_t i = 0; i < _windows.size(); ++i) _windows[i]->SetActive(i == 0);
}

void CheatManager::Disable() {
    _activatedCheatMenu = false;
}

void CheatManager::Awake() {
    // Without the claim no callback is added, so _drawCallback stays 0 and OnDestroy has none to
    // remove.
    if (!ClaimServiceInstance(_instance, this)) return;
    _drawCallback = engine::DebugUi::Get(GetEngine()).AddDrawCallback([this] { Draw(); });
}

void CheatManager::Start() {
    Disable();
}

void CheatManager::OnDestroy() {
    // The callback captures this object, so it has to be removed before the object goes. The
    // overlay may no longer exist by then, hence the null check.
    if (_drawCallback != 0)
        if (auto* ui = GetEngine().GetSystem<engine::DebugUi>())
            ui->RemoveDrawCallback(_drawCallback);
    _drawCallback = 0;
    ReleaseServiceInstance(_instance, this);
}

void CheatManager::Update() {
    const engine::InputState& in = GetEngine().GetInput();
    // One condition for both keys, so pressing them in the same frame toggles the menu once.
    if (KeyWentDown(in, engine::Key::MouseRight) || KeyWentDown(in, engine::Key::Escape)) {
        if (_activatedCheatMenu)
            Disable();
        else
            Enable();
    }
    if (std::none_of(std::begin(in.keysDown), std::end(in.keysDown), [](bool d) { return d; }))
        return;
    // Shortcuts bound by an action that runs now wait for the next key press.
    const size_t count = _keycodeActionsPath.size();
    for (size_t i = 0; i < count; ++i) {
        // A copy of the pair, since the action may bind a new shortcut and reallocate the list.
        // Entries are never removed, so the index stays valid.
        const auto [key, path] = _keycodeActionsPath[i];
        if (KeyWentDown(in, key)) RunAction(path);
    }
}

// Drawing -----------------------------------------------------------------------------------

// Runs inside the overlay's frame: the dimmed full-screen background first (a click on it
// hides the menu, and it keeps the pointer from the game), then the open windows.
void CheatManager::Draw() {
    if (!_activatedCheatMenu || !IsActiveAndEnabled()) return;
    cheat::DrawContext context;

    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(display);
    ImGui::SetNextWindowBgAlpha(kBackgroundAlpha);
    // Begin reads these styles, so they are pushed before it and popped right after, leaving the
    // menu's own windows with the normal look. The count passed to PopStyleVar has to match the
    // pushes.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    const ImGuiWindowFlags backgroundFlags =
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
        ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing |
        ImGuiWindowFlags_NoNav;
    ImGui::Begin("##CheatMenuBackground", nullptr, backgroundFlags);
    ImGui::PopStyleVar(3);
    // Keeps the full-screen window below the menu's windows, which would otherwise lose their
    // clicks to it.
    ImGui::BringWindowToDisplayBack(ImGui::GetCurrentWindow());
    // ImGui asserts on a zero-sized invisible button, hence the minimum of 1 pixel.
    if (ImGui::InvisibleButton("##background",
                               ImVec2(std::max(display.x, 1.0f), std::max(display.y, 1.0f))))
        context.clicked.push_back([this] { Disable(); });
    ImGui::End();

    // Clicks are only queued during this loop, so no button can change the list while it is
    // walked.
    for (const auto& window : _windows)
        if (window->IsActive()) window->Draw(context);

    // After drawing: an action may rebuild the windows just drawn.
    std::vector<CheatAction> clicked = std::move(context.clicked);
    // The actions are copies in a local list, so they outlive the buttons they came from.
    for (const CheatAction& action : clicked) action();
}

}  // namespace fletch
