#pragma once
// The sound layer: a device that mixes emitters for one listener, over SDL_mixer when there is
// a sound card, or over a null device (headless runs, tests, no sound card) that keeps every
// emitter's state exactly the same way and outputs nothing.
//
// The device owns the truth about playback: an emitter's time advances by the `dt` given to
// Update (real seconds, times its pitch); a clip that is not looped stops when its time passes
// its length; gain and pan come from the emitter, the listener and the listener volume. The
// mixer only makes that state audible, so game logic behaves the same with or without sound.
//
// Pitch: SDL_mixer has no per-channel pitch, so a pitched clip plays a resampled copy. Pitches
// are rounded to steps of kPitchStepCents for output (the state uses the exact pitch), and
// the copies are cached per clip and step up to AudioDeviceSettings::pitchCacheBytes.
//
// Axes as everywhere in the engine: +X right, +Y up, +Z forward; distances in metres.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip;
class AudioDevice;
class MixerOutput;

// How a positional sound fades between its minimum and maximum distance.
enum class AudioRolloff : std::uint8_t {
    // 1 up to the minimum distance, then minimum / distance (the natural inverse-distance
    // fall-off); held at its value at the maximum distance beyond it.
    Logarithmic,
    // 1 up to the minimum distance, straight down to 0 at the maximum distance, 0 beyond.
    Linear,
};

// Where the sound is heard from. The listener faces +Z of its rotation, +X is its right ear.
struct AudioListener {
    glm::vec3 position{0.0f};                    // world position [m]
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // world rotation (unit)
};

// Pitch limits: a pitch is a playback speed factor (2 = an octave up, half as long).
inline constexpr float kMinPitch = 0.125f;
inline constexpr float kMaxPitch = 8.0f;
// Output pitch resolution [cents]; 10 cents is below what ears tell apart on effects.
inline constexpr int kPitchStepCents = 10;

// Distance factor of a positional sound, 0..1. A maximum below the minimum counts as the
// minimum; a minimum of 0 with the logarithmic curve counts as a tiny positive distance.
float DistanceAttenuation(float distance, float minDistance, float maxDistance,
                          AudioRolloff rolloff);
// Pan of a sound at `source` for the listener: -1 fully left, 0 ahead, behind or on the
// listener, +1 fully right; the sine of the angle off the listener's forward-up plane.
float SpatialPan(const glm::vec3& source, const AudioListener& listener);

// A sound source. Made by AudioDevice::CreateEmitter, owned by the caller; destroying it stops
// its sound. It must not outlive its device's use: once the device is destroyed the emitter
// keeps its settings but no longer advances.
class AudioEmitter {
public:
    ~AudioEmitter();
    AudioEmitter(const AudioEmitter&) = delete;
    AudioEmitter& operator=(const AudioEmitter&) = delete;

    // Changing the clip stops the emitter.
    void SetClip(std::shared_ptr<const AudioClip> clip);
    const std::shared_ptr<const AudioClip>& Clip() const { return _clip; }

    void SetVolume(float volume);  // 0..1, clamped
    float Volume() const { return _volume; }
    // Playback speed factor, clamped to kMinPitch..kMaxPitch; takes effect at once, also while
    // playing (the time keeps its place in the clip).
    void SetPitch(float pitch);
    float Pitch() const { return _pitch; }
    void SetLoop(bool loop);
    bool Loop() const { return _loop; }
    // 0 = a 2-D sound (no distance fade, pan from SetStereoPan), 1 = fully positional; values
    // between blend the two. 0..1, clamped. New emitters are 2-D.
    void SetSpatialBlend(float blend);
    float SpatialBlend() const { return _spatialBlend; }
    void SetMinDistance(float metres);  // >= 0, clamped; default 1
    float MinDistance() const { return _minDistance; }
    void SetMaxDistance(float metres);  // >= 0, clamped; default 500; below min counts as min
    float MaxDistance() const { return _maxDistance; }
    void SetRolloff(AudioRolloff rolloff);  // default Logarithmic
    AudioRolloff Rolloff() const { return _rolloff; }
    void SetStereoPan(float pan);  // 2-D pan, -1 (left) .. 1 (right), clamped; default 0
    float StereoPan() const { return _stereoPan; }
    void SetPosition(const glm::vec3& position);  // world position [m]
    const glm::vec3& Position() const { return _position; }

    // Starts the clip from its beginning (again, if it was playing or paused). Without a clip
    // nothing plays.
    void Play();
    // Stops and rewinds.
    void Stop();
    // Holds the time where it is; only a playing emitter pauses.
    void Pause();
    void UnPause();

    // Started, not paused and not finished. A looped clip plays until stopped.
    bool IsPlaying() const { return _playing && !_paused; }
    bool IsPaused() const { return _playing && _paused; }
    // Seconds into the clip (clip time: at pitch 2 it runs twice as fast as real time).
    double Time() const { return _time; }
    // Moves within the clip; clamped to 0..length.
    void SetTime(double seconds);

    // Gain the mixer applies: volume x listener volume x distance factor (blended by the
    // spatial blend), 0..1, for the listener of the last Update.
    float EffectiveGain() const;
    // Pan the mixer applies, -1..1: the stereo pan blended with SpatialPan by the spatial blend.
    float EffectivePan() const;
    // Whether a mixer channel is sounding this emitter now (never on the null device; an
    // emitter beyond the channel count plays silently until a channel frees up).
    bool HasVoice() const { return _voice >= 0; }

private:
    friend class AudioDevice;
    friend class MixerOutput;
    explicit AudioEmitter(AudioDevice& device) : _device(&device) {}
    void Restart();     // sends the current state to the mixer again
    void MixChanged();  // gain or pan inputs changed

    AudioDevice* _device;
    size_t _index = 0;  // place in the device's list
    std::shared_ptr<const AudioClip> _clip;
    float _volume = 1.0f;
    float _pitch = 1.0f;
    bool _loop = false;
    float _spatialBlend = 0.0f;
    float _minDistance = 1.0f;
    float _maxDistance = 500.0f;
    AudioRolloff _rolloff = AudioRolloff::Logarithmic;
    float _stereoPan = 0.0f;
    glm::vec3 _position{0.0f};
    bool _playing = false;
    bool _paused = false;
    double _time = 0.0;
    int _voice = -1;          // mixer channel, -1 = none
    bool _voiceDone = false;  // the mixer finished this play; do not start it again
};

struct AudioDeviceSettings {
    int sampleRate = 44100;   // output rate [Hz], 8000..96000
    int bufferFrames = 1024;  // mixer buffer [frames], 256..8192; latency = frames / rate
    int voices = 32;          // emitters heard at once, 1..256; more play silently until one frees
    size_t pitchCacheBytes = size_t(32) << 20;  // converted clips kept for reuse [bytes]
};

class AudioDevice {
public:
    AudioDevice();  // a null device until opened
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Headless: the null device. Otherwise opens the sound output; when that fails (no sound
    // card, bad settings, another device already has the mixer) it logs a warning and stays
    // a null device. Reopening closes first; emitters keep their state across both.
    // Returns whether sound is output.
    bool Open(bool headless, const AudioDeviceSettings& settings = {});
    void Close();
    bool IsNull() const { return _output == nullptr; }
    // "null", or the system's driver name ("pulseaudio", "alsa", "dummy", ...).
    std::string DriverName() const;

    // Advances every playing emitter by dt real seconds (>= 0; negative counts as 0) and
    // applies gains and pans for the listener.
    void Update(float dt, const AudioListener& listener);
    const AudioListener& Listener() const { return _listener; }

    // The master volume, 0..1 clamped; applies to every emitter at once.
    void SetListenerVolume(float volume);
    float ListenerVolume() const { return _listenerVolume; }

    std::unique_ptr<AudioEmitter> CreateEmitter();
    size_t EmitterCount() const { return _emitters.size(); }
    // Mixer channels in use (sounding or finishing their last buffer); 0 on the null device.
    int ActiveVoices() const;

    // AudioClip::Load / AudioClip::Create; throw AudioError naming the file or clip and field.
    std::shared_ptr<const AudioClip> LoadClip(const std::filesystem::path& path);
    std::shared_ptr<const AudioClip> CreateClip(std::string name, std::vector<std::int16_t> samples,
                                                int channels, int sampleRate);

private:
    friend class AudioEmitter;
    void Remove(AudioEmitter& emitter);

    std::vector<AudioEmitter*> _emitters;
    std::unique_ptr<MixerOutput> _output;
    AudioListener _listener;
    float _listenerVolume = 1.0f;
};

}  // namespace engine
