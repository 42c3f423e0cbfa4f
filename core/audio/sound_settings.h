#pragma once
// How one play of a sound sounds. Made by the caller for one call; the service does not keep
// it (although the emitter stays parented to PlayOnObject while it plays).

namespace engine {
class SceneObject;
}

namespace fletch {

struct SoundSettings {
    // true: heard the same everywhere (spatial blend 0); false: fully positional (blend 1).
    bool IsGlobal = true;
    // The sound's own volume, 0..1, multiplied by its group's volume.
    float Volume = 1.0f;
    bool IsLoop = false;
    // Playback pitch, a speed factor (2 = an octave up), 0.125..8.
    float Pinch = 1.0f;
    // Distance at which a positional sound starts to fade [m], >= 0.
    float MinDistance = 1.0f;
    // Distance at which the fade ends [m], >= MinDistance.
    float MaxDistance = 500.0f;
    // When set, the emitter is parented under this object and sits at its origin.
    engine::SceneObject* PlayOnObject = nullptr;

    SoundSettings(bool isGlobal = true, float volume = 1.0f, bool isLoop = false,
                  float pinch = 1.0f, float minDistance = 1.0f, float maxDistance = 500.0f,
                  engine::SceneObject* playOnObject = nullptr)
        : IsGlobal(isGlobal),
          Volume(volume),
          IsLoop(isLoop),
          Pinch(pinch),
          MinDistance(minDistance),
          MaxDistance(maxDistance),
          PlayOnObject(playOnObject) {}
};

}  // namespace fletch
