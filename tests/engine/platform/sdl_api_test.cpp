// SDL opened at run time: this test program links SDL itself, as SDL_mixer does, and the
// table must reach that same library, not a second copy with its own state.

#include "engine/platform/sdl_api.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(SdlApi, OpensTheSdlTheProgramAlreadyHas) {
    std::string error;
    ASSERT_TRUE(LoadSdl(&error)) << error;
    EXPECT_TRUE(SdlLoaded());
    EXPECT_EQ(reinterpret_cast<void*>(g_sdl.WasInit), reinterpret_cast<void*>(&SDL_WasInit));
    EXPECT_EQ(reinterpret_cast<void*>(g_sdl.CreateWindow),
              reinterpret_cast<void*>(&SDL_CreateWindow));
#define FLETCH_SDL_EXPECT_BOUND(name) EXPECT_NE(g_sdl.name, nullptr) << "SDL_" #name;
    FLETCH_SDL_FUNCTIONS(FLETCH_SDL_EXPECT_BOUND)
#undef FLETCH_SDL_EXPECT_BOUND
}

TEST(SdlApi, StateIsSharedWithTheLinkedSdl) {
    ASSERT_TRUE(LoadSdl());
    // A subsystem started through the table is started for the program's own calls too.
    ASSERT_EQ(g_sdl.InitSubSystem(SDL_INIT_EVENTS), 0) << g_sdl.GetError();
    EXPECT_NE(SDL_WasInit(SDL_INIT_EVENTS), 0u);
    g_sdl.QuitSubSystem(SDL_INIT_EVENTS);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVENTS), 0u);
}

}  // namespace
}  // namespace engine
