#pragma once
// A hidden SDL window with an OpenGL 3.3 core context for tests that draw (off-screen with
// SDL_VIDEODRIVER=offscreen). SDL, EGL and Mesa keep allocations of their own that
// LeakSanitizer reports once the driver is unloaded at exit, so making and tearing down the
// context is not counted; leaks in what a test itself does still are.

#include <SDL.h>

#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace testsupport {

struct IgnoreDriverAllocations {
#if defined(__SANITIZE_ADDRESS__)
    IgnoreDriverAllocations() { __lsan_disable(); }
    ~IgnoreDriverAllocations() { __lsan_enable(); }
#endif
};

class GlTestContext {
public:
    GlTestContext(int width, int height) {
        [[maybe_unused]] IgnoreDriverAllocations ignore;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            _reason = SDL_GetError();
            return;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        _window = SDL_CreateWindow("test", 0, 0, width, height,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (_window) _context = SDL_GL_CreateContext(_window);
        if (!_context) _reason = SDL_GetError();
    }
    ~GlTestContext() {
        [[maybe_unused]] IgnoreDriverAllocations ignore;
        if (_context) SDL_GL_DeleteContext(_context);
        if (_window) SDL_DestroyWindow(_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    GlTestContext(const GlTestContext&) = delete;
    GlTestContext& operator=(const GlTestContext&) = delete;

    bool Ok() const { return _context != nullptr; }
    void MakeCurrent() const {
        if (_context) SDL_GL_MakeCurrent(_window, _context);
    }
    const std::string& Reason() const { return _reason; }

private:
    SDL_Window* _window = nullptr;
    SDL_GLContext _context = nullptr;
    std::string _reason;
};

}  // namespace testsupport
