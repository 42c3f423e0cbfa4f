#pragma once
// The developer overlay: Dear ImGui windows (the cheat menu and other debug tools) drawn over
// the game, in an ImGui context of its own (the game's interface keeps a separate one).
//
// PreUpdate (right after input, before any behaviour's Update): feeds the frame's pointer and
// keys to ImGui, starts an ImGui frame, marks InputState::consumedByUi while a press that
// began on a debug window is held (and on its release frame), runs the draw callbacks in the
// order they were added and ends the frame. So a debug window takes the pointer before any
// game code sees it, and a button clicked in a callback runs before the game's Update.
// Drawing (last in the frame): with GL enabled, the frame's windows are drawn with the OpenGL 3
// back-end over whatever has been drawn so far. Without GL (tests, headless runs) the frame is
// still built, so clicks and pointer capture work the same.
//
// Systems run in the order they were added. The overlay should take the pointer before the
// game's interface does, yet draw after it: so add the overlay early (DebugUi::Get before the
// interface system), and enable GL once the other systems exist. SetGlEnabled(true) appends a
// small drawing system behind every system added so far, and the overlay draws from there.
//
// Frames are built only while at least one draw callback is registered.

#include "engine/core/engine.h"

#include <cstdint>
#include <functional>
#include <memory>

struct ImGuiContext;

namespace engine {

// What the last frame built.
struct DebugUiFrameStats {
    bool built = false;    // an ImGui frame ran (there were draw callbacks)
    int drawLists = 0;     // ImGui draw lists with commands (about one per visible window)
    int drawCommands = 0;  // one GL draw call each
    int vertices = 0;
};

class DebugUi final : public EngineSystem {
public:
    // Called with the overlay's ImGui context current, between ImGui::NewFrame and
    // ImGui::Render: submit windows with ImGui::Begin / ImGui::End here. Windows left open are
    // closed afterwards (with a warning in the log).
    using DrawCallback = std::function<void()>;

    DebugUi();
    ~DebugUi() override;
    DebugUi(const DebugUi&) = delete;
    DebugUi& operator=(const DebugUi&) = delete;

    // The engine's overlay, added on first use.
    static DebugUi& Get(Engine& engine);

    // Returns an id for RemoveDrawCallback (never 0). An empty function is refused (0).
    // A callback added while callbacks run is first called in the next frame; one removed
    // while they run is not called again, not even later in the same pass.
    uint64_t AddDrawCallback(DrawCallback callback);
    // False when no callback has that id.
    bool RemoveDrawCallback(uint64_t id);
    size_t DrawCallbackCount() const;

    void PreUpdate() override;
    void Render() override;

    // Called by the desktop front end with its GL 3.3 context current, after its other systems
    // are added (see above). Turning it off (or destroying the system) releases the GL
    // objects; do that before the context goes.
    void SetGlEnabled(bool enabled);
    // Draws the frame built this frame with GL (the drawing system calls it).
    void Present();
    bool GlEnabled() const { return _glWanted; }

    // Size of fonts and spacing relative to ImGui's defaults (13 px text), 0.5..4; 0 (the
    // default) picks one from the screen height (1 up to 720 px tall, growing with it).
    void SetScale(float scale);
    float Scale() const;

    // A debug window was under the pointer at the start of this frame.
    bool PointerOverWindow() const { return _pointerOverWindow; }
    // The current press began on a debug window (the game does not get it).
    bool PointerCaptured() const { return _gestureOnUi; }

    const DebugUiFrameStats& LastFrameStats() const { return _stats; }
    // The overlay's ImGui context (tools and tests read its state between frames).
    ImGuiContext* Context() const;

    struct Impl;  // private, defined in debug_ui.cpp

private:
    void BuildFrame();
    void ApplyScale();
    void ReleaseGl();

    Engine* _engine = nullptr;
    std::unique_ptr<Impl> _impl;
    DebugUiFrameStats _stats;
    bool _pointerOverWindow = false;
    bool _gestureOnUi = false;
    bool _glWanted = false;
    bool _glReady = false;
    bool _frameBuiltWithGl = false;  // this frame's draw data has GL font textures in it
    bool _hasPresenter = false;      // a drawing system behind the others draws the overlay
};

}  // namespace engine
