#pragma once
// A playground for the character rigs: a lit floor with a few crates, five low-poly figures
// walking away from the camera, knocked down one after another into ragdolls, stood up again
// and sent walking every 8 seconds, for ever.

namespace engine {

class Engine;

// Builds the sandbox into `engine`'s current scene (camera, light, floor, characters and
// the behaviour that runs the cycle); the caller then steps frames as usual. Loads
// data/animation into the shared AnimationLibrary when its "Enemy" controller is missing
// (a DataError names the file and field when the data is bad).
void RunRagdollSandbox(Engine& engine);

}  // namespace engine
