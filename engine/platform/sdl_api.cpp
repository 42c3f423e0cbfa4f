/*
 * Fills the g_sdl table at run time. LoadSdl makes one attempt under call_once, with BindSdl given
 * to the library object to look up the listed functions; later callers get the stored result and
 * error text.
 */
#include "engine/platform/sdl_api.h"

#include "engine/core/shared_library.h"

#include <atomic>
#include <mutex>

namespace engine {

SdlApi g_sdl{};

namespace {

constexpr const char* kSoname = "libSDL2-2.0.so.0";

std::string BindSdl(SharedLibrary& lib) {
    // Filled as a local copy first, so a missing function leaves g_sdl with its null entries
    // instead of half bound.
    SdlApi api;
    bool ok = true;
#define FLETCH_SDL_BIND(name) ok = ok && lib.Bind(api.name, "SDL_" #name);
    FLETCH_SDL_FUNCTIONS(FLETCH_SDL_BIND)
#undef FLETCH_SDL_BIND
    if (!ok) return lib.Error();
    g_sdl = api;
    return {};
}

SharedLibrary& SdlLibrary() {
    // Never destroyed: SDL stays open for the rest of the process.
    static SharedLibrary* lib = new SharedLibrary({kSoname, "libSDL2.so"}, &BindSdl);
    return *lib;
}

std::once_flag g_once;
std::atomic<bool> g_loaded{false};
std::string g_error;

}  // namespace

bool LoadSdl(std::string* error) {
    std::call_once(g_once, [] {
        g_loaded = SdlLibrary().Load();
        if (!g_loaded)
            g_error = std::string("SDL2 (") + kSoname +
                      ") could not be opened: " + SdlLibrary().Error() +
                      " (Debian package libsdl2-2.0-0)";
    });
    if (!g_loaded && error) *error = g_error;
    return g_loaded;
}

bool SdlLoaded() {
    return g_loaded;
}

}  // namespace engine
