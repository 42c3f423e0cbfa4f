#pragma once
// The desktop front end: an SDL2 window with an OpenGL 3.3 core context. It turns SDL's
// mouse, touch and key events into the engine's queued input.

#include <memory>
#include <string>

namespace engine {

class Engine;

struct WindowConfig {
    std::string title = "Fletch";
    int width = 540;   // pixels; portrait 9:16 by default
    int height = 960;
    bool resizable = true;
    bool vsync = true;
    bool hidden = false;  // for screenshots and tests
};

class Window {
public:
    // Null (and an error in the log) when no window or GL 3.3 context can be made.
    static std::unique_ptr<Window> Create(const WindowConfig& config);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Moves pending events into the engine. False once the user asked to close.
    bool PumpEvents(Engine& engine);
    void SwapBuffers();
    void ToggleFullscreen();
    bool HasFocus() const { return _focused; }
    // Drawable size in pixels.
    int Width() const { return _width; }
    int Height() const { return _height; }
    void ClearColour(float r, float g, float b);

private:
    Window() = default;
    void* _window = nullptr;   // SDL_Window
    void* _context = nullptr;  // SDL_GLContext
    int _width = 0;
    int _height = 0;
    bool _focused = true;
    bool _fullscreen = false;
};

}  // namespace engine
