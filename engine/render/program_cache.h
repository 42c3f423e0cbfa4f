#pragma once
// Linked GL programs kept on disk between runs. Compiling GLSL makes the driver build its
// shader compiler's whole library of built-in functions (Mesa's llvmpipe: about 8 MB that stay
// for the life of the context); a program loaded from its binary never touches the compiler.
// Every program of a process must come from here for that to pay off.

#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {

// Where binaries are kept (made when missing); empty, the default, keeps none and compiles
// every time. Any thread, before the programs are built.
void SetProgramCacheDir(const std::filesystem::path& dir);
std::filesystem::path ProgramCacheDir();

// Compiles and links `vertex` + `fragment` (complete GLSL sources) on the current context, or
// loads the binary an earlier build of the same sources on the same driver left in the cache
// folder. 0, with the reason logged, when the sources do not compile or link. A cached file
// that is damaged or that the driver refuses is replaced by a fresh build.
uint32_t BuildProgram(const std::string& vertex, const std::string& fragment, const char* what);

struct ProgramCacheStats {
    int loaded = 0;    // programs made from a cached binary
    int compiled = 0;  // programs compiled from source
    int saved = 0;     // binaries written to the cache folder
};
// Counters since the process started (tests and start-up logging).
ProgramCacheStats GetProgramCacheStats();

}  // namespace engine
