#pragma once
// The interface's part of the frame.
//
// PreUpdate (right after input, before any behaviour's Update): on a press, or while a button
// is held, lays out every active canvas and hit-tests the pointer against raycast targets (top-most
// canvas and element first; inactive objects, disabled graphics and branches under a canvas group
// that does not block raycasts are skipped), sets InputState::consumedByUi while a press that began
// on the interface is held (and on its release frame), and delivers button and toggle clicks.
// Render (last in the frame), with GL enabled: lays out again, builds every canvas's geometry
// into Dear ImGui draw lists (no ImGui windows) and draws them over whatever the frame has
// drawn so far. Without GL it does nothing; BuildDrawLists builds and counts the same geometry
// on demand (tests, tools).

#include "engine/core/engine.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

struct ImGuiContext;

namespace engine {

class Canvas;
class Graphic;
class Selectable;
class SceneObject;
class RectTransform;

// What the last Render (or BuildDrawLists) produced.
struct UiFrameStats {
    int canvases = 0;      // root canvases drawn
    int elements = 0;      // active objects visited under them
    int graphics = 0;      // images and texts that emitted geometry
    int drawLists = 0;     // ImGui draw lists with commands
    int drawCommands = 0;  // ImGui draw commands (one GL draw call each)
    int vertices = 0;
    int indices = 0;
};

class UiSystem final : public EngineSystem {
public:
    UiSystem();
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // The engine's interface system, added on first use.
    static UiSystem& Get(Engine& engine);
    // Starts baking the interface's fonts on a worker thread (once per process), so that the
    // first frame laying text out finds them ready instead of baking them itself.
    static void PrepareFonts();

    void PreUpdate() override;
    void Render() override;

    // Called by the desktop front end with its GL 3.3 context current. Turning it off (or
    // destroying the system) releases the GL objects; do that before the context goes.
    // Only one system at a time should draw with GL (they share the font atlas).
    void SetGlEnabled(bool enabled);
    bool GlEnabled() const { return _glWanted; }

    // Lays out and builds this frame's draw lists now, as Render does, without drawing.
    const UiFrameStats& BuildDrawLists();
    const UiFrameStats& LastFrameStats() const { return _stats; }

    // The top-most raycast target under the screen point (pixels), or null.
    Graphic* Raycast(glm::vec2 pixel);
    // The button or toggle a press at the point would go to (interactable or not), or null.
    Selectable* SelectableAt(glm::vec2 pixel);
    // True while the current press began on the interface.
    bool PointerCapturedByUi() const { return _gestureOnUi; }

    // "CanvasName/Child/Grandchild": the first segment names an active root canvas's object.
    SceneObject* Find(std::string_view path) const;
    template <class T>
    T* Find(std::string_view path) const {
        SceneObject* o = Find(path);
        return o ? o->GetComponent<T>() : nullptr;
    }
    // Root canvases, in draw order, as of the last layout.
    std::vector<Canvas*> RootCanvases() const;

    // The Dear ImGui context the interface draws with (tools and tests read its draw data
    // after BuildDrawLists or Render).
    ImGuiContext* Context() const;

    // Used by Canvas.
    void Register(Canvas* canvas);
    void Unregister(Canvas* canvas);

    struct Impl;  // private, defined in ui_system.cpp

private:
    void Layout();
    void Draw(bool gl);
    void HandlePointer();
    void ReleaseGl();

    Engine* _engine = nullptr;
    std::unique_ptr<Impl> _impl;
    UiFrameStats _stats;
    Ref<Selectable> _pressed;
    bool _gestureOnUi = false;
    bool _glWanted = false;
    bool _glReady = false;
};

}  // namespace engine
