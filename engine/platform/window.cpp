/*
 * Opens the desktop window with its OpenGL context, feeds its input to the engine and switches it
 * to and from fullscreen. Create starts SDL's video, sets the context attributes, then makes
 * window and context, undoing each step by hand if a later one fails. After that PumpEvents drives
 * the rest: it finishes a pending fit, refreshes the drawable size, passes the layout on and
 * queues input in drawable pixels. Two coordinate systems meet here, desktop units for size and
 * place and pixels for drawing and input.
 */
#include "engine/platform/window.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/sdl_api.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace engine {
namespace {

// Letters, digits and function keys are mapped by offset: SDLK_c is SDLK_a + 2, so it becomes
// Key::A + 2. Key must therefore keep A..Z, Num0..Num9 and F1..F12 each in one unbroken run in
// this order. Other keys need a case below or come out as Unknown.
Key MapKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z)
        return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9)
        return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_RETURN:
            return Key::Return;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        default:
            return Key::Unknown;
    }
}

}  // namespace

bool Window::StartVideo() {
    std::string error;
    if (!LoadSdl(&error)) {
        Log::Error("window: {}", error);
        return false;
    }
    // SDL counts the starts of a subsystem. Returning early keeps Create from adding a second
    // start after an early StartVideo, so one QuitSubSystem is enough to match it.
    if (g_sdl.WasInit(SDL_INIT_VIDEO) != 0) return true;
    if (g_sdl.InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error("window: SDL video could not start: {}", g_sdl.GetError());
        return false;
    }
    return true;
}

std::unique_ptr<Window> Window::Create(const WindowConfig& config) {
    if (!StartVideo()) return nullptr;
    // These must be set before the window is created, because SDL uses them to choose the window's
    // pixel format.
    g_sdl.GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    g_sdl.GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    g_sdl.GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    g_sdl.GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    g_sdl.GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // The mouse stands in for the finger; a real touch must not also arrive as a click.
    g_sdl.SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    g_sdl.SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (config.hidden) flags |= SDL_WINDOW_HIDDEN;
    int width = config.width, height = config.height;
    SDL_Rect usable{0, 0, 540, 960};
    // One missing side is enough to fit both: a request for 800 x 0 drops the 800 as well.
    const bool fit = width <= 0 || height <= 0;
    if (fit) {
        if (g_sdl.GetDisplayUsableBounds(0, &usable) != 0 &&
            g_sdl.GetDisplayBounds(0, &usable) != 0)
            usable = {0, 0, 540, 960};
        const glm::ivec2 size = FitWindowSize(usable.w, usable.h, config.fitAspect);
        width = size.x;
        height = size.y;
    }
    // Made fullscreen from the start and at the display's size, so the first frame has it
    // even where no window manager carries out the fullscreen request.
    SDL_Rect display{0, 0, width, height};
    if (config.fullscreen) {
        g_sdl.GetDisplayBounds(0, &display);
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    SDL_Window* w = config.fullscreen
                        ? g_sdl.CreateWindow(config.title.c_str(), display.x, display.y, display.w,
                                             display.h, flags)
                        : g_sdl.CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                             SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!w) {
        Log::Error("window: could not open a {}x{} window: {}", width, height, g_sdl.GetError());
        // No Window exists yet whose destructor could do this, so the subsystem is released by
        // hand here and in the next failure path.
        g_sdl.QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    // This also makes the context current on the calling thread, which glGetString below and
    // ClearColour rely on.
    SDL_GLContext ctx = g_sdl.GL_CreateContext(w);
    if (!ctx) {
        Log::Error("window: no OpenGL 3.3 core context: {}", g_sdl.GetError());
        g_sdl.DestroyWindow(w);
        g_sdl.QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    g_sdl.GL_SetSwapInterval(config.vsync ? 1 : 0);
    // make_unique cannot reach the private constructor.
    std::unique_ptr<Window> win(new Window());
    win->_window = w;
    win->_context = ctx;
    win->_simulatedInsets = config.simulatedInsets;
    // The frame's size may not be known this early. FitToFrame then leaves _fitTo set, and
    // PumpEvents tries again at later window events.
    if (fit && !config.fullscreen) {
        win->_fitTo = {usable.x, usable.y, usable.w, usable.h};
        win->_fitAspect = config.fitAspect;
        win->FitToFrame();
    }
    if (config.fullscreen) {
        // F11 goes to the window it would have been, centred on the display.
        win->_fullscreen = true;
        // No earlier window exists to read these from, so they are computed: a 540 wide window on
        // a 1920 wide display starting at x 0 gets x = (1920 - 540) / 2 = 690.
        win->_restoreWidth = width;
        win->_restoreHeight = height;
        win->_restoreX = display.x + (display.w - width) / 2;
        win->_restoreY = display.y + (display.h - height) / 2;
    }
    // Comes after FitToFrame, which may have asked for a smaller window.
    win->UpdateSize();
    Log::Info("window: {}x{} ({}x{} desktop units{}), {}", win->_width, win->_height,
              win->LogicalWidth(), win->LogicalHeight(), win->_fullscreen ? ", fullscreen" : "",
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return win;
}

Window::~Window() {
    // The context goes before the window it belongs to, and the subsystem under both goes last.
    if (_context) g_sdl.GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    if (_window) g_sdl.DestroyWindow(static_cast<SDL_Window*>(_window));
    g_sdl.QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Window::FitToFrame() {
    // The window manager tells the frame's size (title bar, borders) only some time after the
    // window shows: then shrink so the whole window, frame included, stays on the usable area.
    if (_fitTo.width <= 0 || _fullscreen) return;
    auto* w = static_cast<SDL_Window*>(_window);
    int top = 0, left = 0, bottom = 0, right = 0;
    // A failed query or a frame of zero thickness counts as not known yet, and _fitTo stays set
    // for another try.
    if (g_sdl.GetWindowBordersSize(w, &top, &left, &bottom, &right) != 0 ||
        top + left + bottom + right <= 0)
        return;
    const PixelRect usable = _fitTo;
    // Cleared once the frame is known, whether or not the window has to shrink, so that the fit
    // happens once and does not fight a later resize by the user.
    _fitTo = {};
    const glm::ivec2 size =
        FitWindowSize(usable.width, usable.height, _fitAspect, left + right, top + bottom);
    // Already small enough both ways: the fit never enlarges a window, and its place is left alone
    // too.
    if (size.x >= LogicalWidth() && size.y >= LogicalHeight()) return;
    g_sdl.SetWindowSize(w, size.x, size.y);
    // Centres the framed window across the usable width. With 1000 units from x 0, a 500 wide
    // window and borders of 10 on each side, x is (1000 - 500 - 20) / 2 + 10 = 250. Adding left
    // and top keeps the frame itself inside the area.
    g_sdl.SetWindowPosition(w, usable.x + (usable.width - size.x - left - right) / 2 + left,
                            usable.y + top);  // the size change comes back as an event
}

void Window::UpdateSize() {
    g_sdl.GL_GetDrawableSize(static_cast<SDL_Window*>(_window), &_width, &_height);
}

int Window::LogicalWidth() const {
    int w = 0, h = 0;
    g_sdl.GetWindowSize(static_cast<SDL_Window*>(_window), &w, &h);
    return w;
}

int Window::LogicalHeight() const {
    int w = 0, h = 0;
    g_sdl.GetWindowSize(static_cast<SDL_Window*>(_window), &w, &h);
    return h;
}

// For mouse positions, which SDL gives in window units. Finger positions do not pass through here.
glm::vec2 Window::ToDrawable(float x, float y) const {
    return WindowUnitsToPixels({x, y}, {LogicalWidth(), LogicalHeight()}, {_width, _height});
}

SafeInsets Window::Insets() const {
    // SDL 2 has no call for a display's unsafe edges (notches, rounded corners); only the
    // simulated ones apply. The engine keeps the interface clear of whatever this returns.
    return _simulatedInsets;
}

void Window::ApplyLayout(Engine& engine) const {
    engine.SetSafeInsets(Insets());
    engine.SetScreenSize(_width, _height);
}

bool Window::PumpEvents(Engine& engine) {
    // A close request only changes the result; the loop still drains the queue, so events behind
    // it reach the engine.
    bool open = true;
    SDL_Event e;
    while (g_sdl.PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                open = false;
                break;
            case SDL_WINDOWEVENT:
                if (_fitTo.width > 0) FitToFrame();
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) _focused = false;
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) _focused = true;
                // A size set by the program itself sends only SIZE_CHANGED, so testing RESIZED
                // alone would miss the changes made by FitToFrame and ToggleFullscreen. When both
                // arrive, the second merely repeats the update.
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    e.window.event == SDL_WINDOWEVENT_RESIZED) {
                    UpdateSize();
                    ApplyLayout(engine);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const bool down = e.type == SDL_MOUSEBUTTONDOWN;
                if (e.button.button == SDL_BUTTON_LEFT) {
                    engine.QueueWindowPointer({down ? PointerAction::Down : PointerAction::Up,
                                               ToDrawable(float(e.button.x), float(e.button.y))});
                } else if (e.button.button == SDL_BUTTON_RIGHT) {
                    // The right button travels as a key with its own down and up; buttons other
                    // than left and right are dropped.
                    engine.QueueKey({Key::MouseRight, down});
                }
                break;
            }
            case SDL_MOUSEMOTION:
                engine.QueueWindowPointer(
                    {PointerAction::Move, ToDrawable(float(e.motion.x), float(e.motion.y))});
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION: {
                // Only the first finger is the primary pointer.
                if (g_sdl.GetNumTouchFingers(e.tfinger.touchId) > 1 && e.type == SDL_FINGERDOWN)
                    break;
                const PointerAction a = e.type == SDL_FINGERDOWN ? PointerAction::Down
                                        : e.type == SDL_FINGERUP ? PointerAction::Up
                                                                 : PointerAction::Move;
                // SDL gives finger positions as fractions of the window, so they scale straight to
                // pixels: x 0.5 in a 1080 wide drawable is 540.
                engine.QueueWindowPointer({a, {e.tfinger.x * _width, e.tfinger.y * _height}});
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // Auto-repeat is dropped, so holding a key queues one down, and holding F11 does
                // not flip the window back and forth.
                if (e.key.repeat) break;
                const Key k = MapKey(e.key.keysym.sym);
                // F11 acts on the press only, and is still queued below for the engine to see.
                if (k == Key::F11 && e.type == SDL_KEYDOWN) ToggleFullscreen();
                if (k != Key::Unknown) engine.QueueKey({k, e.type == SDL_KEYDOWN});
                break;
            }
            default:
                break;
        }
    }
    return open;
}

void Window::SwapBuffers() {
    g_sdl.GL_SwapWindow(static_cast<SDL_Window*>(_window));
}

void Window::ToggleFullscreen() {
    auto* w = static_cast<SDL_Window*>(_window);
    if (!_fullscreen) {
        // Read before anything changes, since afterwards these calls would report the fullscreen
        // place and size.
        g_sdl.GetWindowPosition(w, &_restoreX, &_restoreY);
        g_sdl.GetWindowSize(w, &_restoreWidth, &_restoreHeight);
        // A window manager draws a frame round the window and carries out fullscreen
        // requests; without one (a bare X server) the request does nothing, so the window
        // covers the display itself, without a frame.
        int top = 0, left = 0, bottom = 0, right = 0;
        const bool managed = g_sdl.GetWindowBordersSize(w, &top, &left, &bottom, &right) == 0 &&
                             top + left + bottom + right > 0;
        if (managed) {
            if (g_sdl.SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
                Log::Warning("window: no fullscreen: {}", g_sdl.GetError());
                // Leaves _fullscreen false, so the next F11 tries to enter again instead of
                // restoring.
                return;
            }
        } else {
            SDL_Rect display{0, 0, _restoreWidth, _restoreHeight};
            // The index is negative when SDL cannot tell the display; max turns that into display
            // 0.
            g_sdl.GetDisplayBounds(std::max(0, g_sdl.GetWindowDisplayIndex(w)), &display);
            g_sdl.SetWindowBordered(w, SDL_FALSE);
            g_sdl.SetWindowPosition(w, display.x, display.y);
            g_sdl.SetWindowSize(w, display.w, display.h);
            // Records which of the two ways was taken, because leaving has to undo the same one.
            _coversDisplay = true;
        }
        _fullscreen = true;
    } else {
        if (_coversDisplay) {
            g_sdl.SetWindowBordered(w, SDL_TRUE);
            _coversDisplay = false;
        } else {
            g_sdl.SetWindowFullscreen(w, 0);
        }
        _fullscreen = false;
        // Not every window manager puts the window back as it was; do it here.
        if (_restoreWidth > 0 && _restoreHeight > 0) {
            g_sdl.SetWindowSize(w, _restoreWidth, _restoreHeight);
            g_sdl.SetWindowPosition(w, _restoreX, _restoreY);
        }
    }
    // Refreshes only the window's own size; the engine's layout follows when PumpEvents meets the
    // size event.
    UpdateSize();
    Log::Info("window: {} at {}x{}", _fullscreen ? "fullscreen" : "windowed", _width, _height);
}

void Window::ClearColour(float r, float g, float b) {
    // The viewport does not limit glClear. It is set for the drawing that follows, so a new window
    // size takes effect with the next clear. The scissor test and write masks do limit glClear, so
    // state left on by earlier drawing would show here.
    glViewport(0, 0, _width, _height);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace engine
