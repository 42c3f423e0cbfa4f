#pragma once
// SDL2, opened at run time instead of linked. With its video and audio back-ends it pulls in
// some fifty libraries (X11, Wayland, PulseAudio, ALSA, D-Bus...), mapped and relocated
// before main() in every process; a headless game with the null audio device never needs
// them. The window, a real audio device, haptics and the URL opener call SDL through the
// table below once LoadSdl() has opened the library. Include only in .cpp files.

#include <SDL.h>

#include <string>

namespace engine {

// Every SDL function the engine calls, without the "SDL_" prefix.
#define FLETCH_SDL_FUNCTIONS(X) \
    X(GetError)                 \
    X(WasInit)                  \
    X(InitSubSystem)            \
    X(QuitSubSystem)            \
    X(SetHint)                  \
    X(GetDisplayBounds)         \
    X(GetDisplayUsableBounds)   \
    X(CreateWindow)             \
    X(DestroyWindow)            \
    X(GetWindowSize)            \
    X(SetWindowSize)            \
    X(GetWindowPosition)        \
    X(SetWindowPosition)        \
    X(GetWindowBordersSize)     \
    X(GetWindowDisplayIndex)    \
    X(SetWindowFullscreen)      \
    X(SetWindowBordered)        \
    X(GL_SetAttribute)          \
    X(GL_CreateContext)         \
    X(GL_DeleteContext)         \
    X(GL_SetSwapInterval)       \
    X(GL_GetDrawableSize)       \
    X(GL_SwapWindow)            \
    X(PollEvent)                \
    X(GetNumTouchFingers)       \
    X(GetCurrentAudioDriver)    \
    X(NumHaptics)               \
    X(HapticOpen)               \
    X(HapticName)               \
    X(HapticClose)              \
    X(HapticRumbleInit)         \
    X(HapticRumblePlay)         \
    X(OpenURL)

struct SdlApi {
#define FLETCH_SDL_FIELD(name) decltype(&SDL_##name) name = nullptr;
    FLETCH_SDL_FUNCTIONS(FLETCH_SDL_FIELD)
#undef FLETCH_SDL_FIELD
};

// The table; its entries are null until LoadSdl() has succeeded.
extern SdlApi g_sdl;

// Opens libSDL2 and fills g_sdl, once per process (later calls return the first answer).
// False when it cannot be opened or lacks a function; `error` (when given) then names the
// library and what went wrong. Opened with its symbols global, so that SDL_mixer, opened
// after it, and a program that links SDL itself (tests) share this one SDL.
bool LoadSdl(std::string* error = nullptr);
// True once LoadSdl() has succeeded (tests: a headless run never opens SDL).
bool SdlLoaded();

}  // namespace engine
