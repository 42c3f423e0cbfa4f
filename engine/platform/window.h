#pragma once
// The desktop front end: an SDL2 window with an OpenGL 3.3 core context. It turns SDL's
// mouse, touch and key events into the engine's queued input.

#include "engine/core/screen_layout.h"

#include <memory>
#include <string>

namespace engine {

class Engine;

struct WindowConfig {
    std::string title = "Fletch";
    // Pixels. 0 x 0: the largest window of `fitAspect` that fits the display's usable area
    // (the desktop less its panels and the window's frame).
    int width = 0;
    int height = 0;
    float fitAspect = ScreenLayout::kPortraitAspect;  // width over height, for the fit
    bool fullscreen = false;  // start on the whole display (F11 goes back to the window)
    bool resizable = true;
    bool vsync = true;
    bool hidden = false;  // for screenshots and tests
    // Unsafe edges of the window in pixels, for testing layouts on a phone with a notch and
    // a home bar on a desktop. Added to what the platform reports.
    SafeInsets simulatedInsets;
};

class Window {
public:
    // Null (and an error in the log) when no window or GL 3.3 context can be made.
    static std::unique_ptr<Window> Create(const WindowConfig& config);
    // Starts SDL's video ahead of Create, while the process has one thread: without a session
    // bus, its start forks a helper, and a fork while other threads hold locks (the sanitizers'
    // allocator, for one) can leave the child stuck. False (and an error) when it cannot start.
    static bool StartVideo();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Moves pending events into the engine. False once the user asked to close. Pointer
    // events reach it in drawable pixels (Engine::QueueWindowPointer maps them into the play
    // area); a change of size or of the unsafe edges updates its screen layout.
    bool PumpEvents(Engine& engine);
    // Gives the engine the window's drawable size and unsafe edges now.
    void ApplyLayout(Engine& engine) const;
    void SwapBuffers();
    // Whole display <-> the window as it was before (size and place).
    void ToggleFullscreen();
    bool IsFullscreen() const { return _fullscreen; }
    bool HasFocus() const { return _focused; }
    // Drawable size in pixels (the real pixels of a high-DPI display).
    int Width() const { return _width; }
    int Height() const { return _height; }
    // The window's size in the desktop's units (equal to Width/Height unless high-DPI).
    int LogicalWidth() const;
    int LogicalHeight() const;
    // The unsafe edges in drawable pixels: what the platform reports (SDL 2 reports none on
    // desktops) plus the simulated ones.
    SafeInsets Insets() const;
    void ClearColour(float r, float g, float b);

private:
    Window() = default;
    void* _window = nullptr;   // SDL_Window
    void* _context = nullptr;  // SDL_GLContext
    void UpdateSize();
    void FitToFrame();
    glm::vec2 ToDrawable(float x, float y) const;
    int _width = 0;
    int _height = 0;
    bool _focused = true;
    bool _fullscreen = false;
    bool _coversDisplay = false;  // fullscreen by covering the display (no window manager)
    // The window before fullscreen, desktop units: what F11 goes back to.
    int _restoreX = 0, _restoreY = 0, _restoreWidth = 0, _restoreHeight = 0;
    SafeInsets _simulatedInsets;
    // A fitted window waits for its frame's size to fit the usable area (desktop units).
    PixelRect _fitTo;
    float _fitAspect = ScreenLayout::kPortraitAspect;
};

}  // namespace engine
