#pragma once
// The engine's sound for a running game: owns the audio device, keeps every AudioSource's
// emitter where its object is, and updates the device once a frame after the late updates
// (cameras have moved by then) with the real frame time, so sounds play at their own speed
// whatever the time scale (slow motion and pauses do not stretch them).
//
// Where the sound is heard from, in this order:
//   1. the most recently enabled SoundListener whose object is active;
//   2. what the listener finder gives, when one is set (the game sets the main camera);
//   3. the first active object tagged "MainCamera";
//   4. otherwise the world origin, facing +Z.
// The listener faces its object's +Z with +X as the right ear.
//
// The device is the null device when the engine runs headless (EngineConfig::headless) or
// when no sound output can be opened; everything else behaves the same.

#include "engine/audio/audio_device.h"
#include "engine/core/engine.h"

#include <functional>
#include <utility>
#include <vector>

namespace engine {

class AudioSource;
class SoundListener;

// The tag the main camera's object carries.
inline constexpr const char* kMainCameraTag = "MainCamera";

class AudioSystem : public EngineSystem {
public:
    // The current engine's system; added on first use (opening the device). Best added before
    // the first frame, so that no system list grows while the frame walks it.
    static AudioSystem& Get() { return Of(Engine::Current()); }
    static AudioSystem& Of(Engine& engine);

    // Opens the device for `engine`'s configuration.
    explicit AudioSystem(Engine& engine, const AudioDeviceSettings& settings = {});
    ~AudioSystem() override;

    AudioDevice& Device() { return _device; }
    const AudioDevice& Device() const { return _device; }

    // The master volume over every sound, 0..1 (clamped).
    void SetListenerVolume(float volume) { _device.SetListenerVolume(volume); }
    float ListenerVolume() const { return _device.ListenerVolume(); }

    // The pose sounds were last mixed for (the last frame's listener).
    const AudioListener& Listener() const { return _device.Listener(); }
    // Rule 2 above; an empty function removes it. The finder may return nullptr (none now).
    void SetListenerFinder(std::function<Transform*()> finder) { _finder = std::move(finder); }
    // The transform the listener follows now (rules above); nullptr for the origin.
    Transform* ListenerTransform();
    // Moves the emitters to their objects and mixes them for the current listener, advancing
    // them by `dt` real seconds. The frame does this with its real step; tests may call it.
    void Update(float dt);

    void PostLateUpdate() override;

    // Registration by the components.
    void Add(AudioSource* source);
    void Remove(AudioSource* source);
    void Add(SoundListener* listener);
    void Remove(SoundListener* listener);
    size_t SourceCount() const { return _sources.size(); }

private:
    SceneObject* FindMainCamera();

    Engine& _engine;
    AudioDevice _device;
    std::vector<AudioSource*> _sources;
    std::vector<SoundListener*> _listeners;  // enabled, in order of enabling
    std::function<Transform*()> _finder;
    Ref<SceneObject> _mainCamera;          // last one found, checked again every frame
    std::vector<Transform*> _searchStack;  // scratch of the camera search
};

}  // namespace engine
