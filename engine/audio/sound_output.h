#pragma once
// Getting the sound output ready ahead of the first audio device.

namespace engine {

// Starts opening the sound mixer's library on a worker, so a device opened later does not
// wait for it. Only for a program that will open a device (not headless).
void PrepareSoundOutput();

}  // namespace engine
