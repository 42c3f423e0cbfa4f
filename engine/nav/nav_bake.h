#pragma once
// Navigation meshes baked ahead of play. A build first looks for a file made from the same
// geometry and build settings (named by their key, see NavBakeFileName) in the bake folder and
// takes its tiles without voxelising anything; a missing, damaged or mismatched file is
// never used (the last two are logged, naming the file) and the mesh is built as usual.
// fletch_navbake writes the folder for the shipped levels at build time.

#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {

class NavGeometry;
struct NavBuildSettings;

enum class NavBakeMode : std::uint8_t {
    Off,    // every mesh is built (the default)
    Read,   // builds take a matching baked file when there is one
    Write,  // every mesh is built, and written to the folder
};

// Where builds look for (Read) or leave (Write) baked meshes; process-wide.
void SetNavBakeFolder(const std::filesystem::path& folder, NavBakeMode mode);
NavBakeMode GetNavBakeMode();

// The key of what a build's result depends on: every triangle and area, the settings that
// change the mesh (not buildThreads) and the file format. Equal keys, equal meshes.
std::uint64_t NavBakeKey(const NavGeometry& geometry, const NavBuildSettings& settings);
// "<key as 16 hex digits>.nav".
std::string NavBakeFileName(const NavGeometry& geometry, const NavBuildSettings& settings);

// Forgets the meshes kept from earlier builds of this process, so the next build of the same
// geometry reads its baked file or voxelises again (tests, the bake tool).
void ForgetBuiltNavMeshes();

}  // namespace engine
