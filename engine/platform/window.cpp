#include "engine/platform/window.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <SDL.h>
#include <epoxy/gl.h>

namespace engine {
namespace {

Key MapKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9)
        return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_SPACE: return Key::Space;
        case SDLK_RETURN: return Key::Return;
        case SDLK_TAB: return Key::Tab;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        default: return Key::Unknown;
    }
}

}  // namespace

std::unique_ptr<Window> Window::Create(const WindowConfig& config) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error("window: SDL video could not start: {}", SDL_GetError());
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // The mouse stands in for the finger; a real touch must not also arrive as a click.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (config.hidden) flags |= SDL_WINDOW_HIDDEN;
    SDL_Window* w = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                     SDL_WINDOWPOS_CENTERED, config.width, config.height, flags);
    if (!w) {
        Log::Error("window: could not open a {}x{} window: {}", config.width, config.height,
                   SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    SDL_GLContext ctx = SDL_GL_CreateContext(w);
    if (!ctx) {
        Log::Error("window: no OpenGL 3.3 core context: {}", SDL_GetError());
        SDL_DestroyWindow(w);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    SDL_GL_SetSwapInterval(config.vsync ? 1 : 0);
    std::unique_ptr<Window> win(new Window());
    win->_window = w;
    win->_context = ctx;
    SDL_GL_GetDrawableSize(w, &win->_width, &win->_height);
    Log::Info("window: {}x{}, {}", win->_width, win->_height,
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return win;
}

Window::~Window() {
    if (_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    if (_window) SDL_DestroyWindow(static_cast<SDL_Window*>(_window));
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool Window::PumpEvents(Engine& engine) {
    bool open = true;
    SDL_Event e;
    auto* w = static_cast<SDL_Window*>(_window);
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: open = false; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) _focused = false;
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) _focused = true;
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    SDL_GL_GetDrawableSize(w, &_width, &_height);
                    engine.SetScreenSize(_width, _height);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const bool down = e.type == SDL_MOUSEBUTTONDOWN;
                if (e.button.button == SDL_BUTTON_LEFT) {
                    int ww, wh;
                    SDL_GetWindowSize(w, &ww, &wh);
                    const float sx = ww > 0 ? float(_width) / ww : 1.0f;
                    const float sy = wh > 0 ? float(_height) / wh : 1.0f;
                    engine.QueuePointer({down ? PointerAction::Down : PointerAction::Up,
                                         {e.button.x * sx, e.button.y * sy}});
                } else if (e.button.button == SDL_BUTTON_RIGHT) {
                    engine.QueueKey({Key::MouseRight, down});
                }
                break;
            }
            case SDL_MOUSEMOTION: {
                int ww, wh;
                SDL_GetWindowSize(w, &ww, &wh);
                const float sx = ww > 0 ? float(_width) / ww : 1.0f;
                const float sy = wh > 0 ? float(_height) / wh : 1.0f;
                engine.QueuePointer({PointerAction::Move, {e.motion.x * sx, e.motion.y * sy}});
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION: {
                // Only the first finger is the primary pointer.
                if (SDL_GetNumTouchFingers(e.tfinger.touchId) > 1 && e.type == SDL_FINGERDOWN) break;
                const PointerAction a = e.type == SDL_FINGERDOWN ? PointerAction::Down
                                        : e.type == SDL_FINGERUP ? PointerAction::Up
                                                                 : PointerAction::Move;
                engine.QueuePointer({a, {e.tfinger.x * _width, e.tfinger.y * _height}});
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                if (e.key.repeat) break;
                const Key k = MapKey(e.key.keysym.sym);
                if (k == Key::F11 && e.type == SDL_KEYDOWN) ToggleFullscreen();
                if (k != Key::Unknown) engine.QueueKey({k, e.type == SDL_KEYDOWN});
                break;
            }
            default: break;
        }
    }
    return open;
}

void Window::SwapBuffers() { SDL_GL_SwapWindow(static_cast<SDL_Window*>(_window)); }

void Window::ToggleFullscreen() {
    _fullscreen = !_fullscreen;
    SDL_SetWindowFullscreen(static_cast<SDL_Window*>(_window),
                            _fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void Window::ClearColour(float r, float g, float b) {
    glViewport(0, 0, _width, _height);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace engine
