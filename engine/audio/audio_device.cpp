/*
 * Keeps the playback state of each emitter and passes changes on to a mixer output when one is
 * open. Emitter setters store the cleaned value first, then either adjust the running voice or
 * start it again. Update advances the clocks, ends or wraps clips, and then hands the whole list
 * to the output, which can read gain and pan computed from the emitter and the device's stored
 * listener. Emitters and device point at each other, so whichever is destroyed first has to undo
 * the link.
 */
#include "engine/audio/audio_device.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/mixer_output.h"
#include "engine/core/log.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {
namespace {

// NaN and both infinities become 0, so an infinite volume is silent, not full.
float Clamp01(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}
float ClampNonNegative(float v) {
    return std::isfinite(v) ? std::max(v, 0.0f) : 0.0f;
}

// The smallest distance the inverse-distance curve divides by [m].
constexpr float kMinRolloffDistance = 1e-3f;

}  // namespace

// With minimum 1 and maximum 5, a distance of 3 gives 1 - 2/4 = 0.5 on the linear curve and 1/3 on
// the logarithmic one; at 10 they give 0 and 1/5.
float DistanceAttenuation(float distance, float minDistance, float maxDistance,
                          AudioRolloff rolloff) {
    const float lo = std::max(minDistance, 0.0f);
    const float hi = std::max(maxDistance, lo);
    const float d = std::max(distance, 0.0f);
    if (d <= lo) return 1.0f;
    switch (rolloff) {
        case AudioRolloff::Linear:
            // Returning here also covers hi == lo, which would make the division below divide by
            // zero.
            if (d >= hi) return 0.0f;
            return 1.0f - (d - lo) / (hi - lo);
        case AudioRolloff::Logarithmic:
            break;
    }
    // With a minimum of 0 the curve starts at 0.001; a distance of 0.0005 would then give 2, which
    // the clamp brings back to 1.
    const float start = std::max(lo, kMinRolloffDistance);
    return std::clamp(start / std::min(d, std::max(hi, start)), 0.0f, 1.0f);
}

float SpatialPan(const glm::vec3& source, const AudioListener& listener) {
    // The inverse rotation turns the offset into the listener's own axes, where x is the share
    // towards the right ear.
    const glm::vec3 local = glm::inverse(listener.rotation) * (source - listener.position);
    const float length = glm::length(local);
    // Written as a negated test so that a NaN length also ends up centred.
    if (!(length > 1e-6f)) return 0.0f;
    return std::clamp(local.x / length, -1.0f, 1.0f);
}

// AudioEmitter ---------------------------------------------------------------------------------

AudioEmitter::~AudioEmitter() {
    // _device is null once the device has gone first. Halt comes before Remove because Remove
    // clears the pointer used to reach the output.
    if (!_device) return;
    if (_device->_output) _device->_output->Halt(*this);
    _device->Remove(*this);
}

void AudioEmitter::SetClip(std::shared_ptr<const AudioClip> clip) {
    // Stopping first halts the output while this emitter still holds the old clip.
    Stop();
    _clip = std::move(clip);
}

void AudioEmitter::SetVolume(float volume) {
    _volume = Clamp01(volume);
    MixChanged();
}

void AudioEmitter::SetPitch(float pitch) {
    // A non-finite pitch falls back to normal speed, as 0 would be outside the allowed range. An
    // unchanged value returns early so the sound is not restarted.
    const float p = std::isfinite(pitch) ? std::clamp(pitch, kMinPitch, kMaxPitch) : 1.0f;
    if (p == _pitch) return;
    _pitch = p;
    Restart();
}

void AudioEmitter::SetLoop(bool loop) {
    if (loop == _loop) return;
    _loop = loop;
    Restart();
}

void AudioEmitter::SetSpatialBlend(float blend) {
    _spatialBlend = Clamp01(blend);
    MixChanged();
}

void AudioEmitter::SetMinDistance(float metres) {
    _minDistance = ClampNonNegative(metres);
    MixChanged();
}

void AudioEmitter::SetMaxDistance(float metres) {
    _maxDistance = ClampNonNegative(metres);
    MixChanged();
}

void AudioEmitter::SetRolloff(AudioRolloff rolloff) {
    _rolloff = rolloff;
    MixChanged();
}

void AudioEmitter::SetStereoPan(float pan) {
    _stereoPan = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
    MixChanged();
}

void AudioEmitter::SetPosition(const glm::vec3& position) {
    _position = position;
    MixChanged();
}

void AudioEmitter::Play() {
    if (!_clip) {
        Stop();
        return;
    }
    _playing = true;
    _paused = false;
    _time = 0.0;
    _voiceDone = false;
    if (_device && _device->_output) _device->_output->Start(*this, true);
}

void AudioEmitter::Stop() {
    _playing = false;
    _paused = false;
    _time = 0.0;
    if (_device && _device->_output) _device->_output->Halt(*this);
}

void AudioEmitter::Pause() {
    if (!_playing || _paused) return;
    _paused = true;
    if (_device && _device->_output) _device->_output->Halt(*this);
}

void AudioEmitter::UnPause() {
    // Pause sets this flag only on a playing emitter and Stop clears it, so a paused emitter is
    // also a playing one.
    if (!_paused) return;
    _paused = false;
    _voiceDone = false;
    if (_device && _device->_output) _device->_output->Start(*this, true);
}

void AudioEmitter::SetTime(double seconds) {
    const double length = _clip ? _clip->Length() : 0.0;
    // The time is kept while paused and used on resuming; on a stopped emitter the next Play sets
    // it back to 0.
    _time = std::isfinite(seconds) ? std::clamp(seconds, 0.0, length) : 0.0;
    Restart();
}

float AudioEmitter::EffectiveGain() const {
    const float master = _device ? _device->_listenerVolume : 1.0f;
    float gain = _volume * master;
    if (_spatialBlend > 0.0f) {
        const glm::vec3 listener = _device ? _device->_listener.position : glm::vec3(0.0f);
        const float distance = glm::length(_position - listener);
        const float fade = DistanceAttenuation(distance, _minDistance, _maxDistance, _rolloff);
        // Blends between no fade and the full one: volume 0.8, master 0.5, fade 0.25 and blend 0.5
        // give 0.4 x 0.625 = 0.25.
        gain *= 1.0f + (fade - 1.0f) * _spatialBlend;
    }
    return Clamp01(gain);
}

float AudioEmitter::EffectivePan() const {
    if (_spatialBlend <= 0.0f) return _stereoPan;
    const float spatial = _device ? SpatialPan(_position, _device->_listener) : 0.0f;
    return std::clamp(_stereoPan + (spatial - _stereoPan) * _spatialBlend, -1.0f, 1.0f);
}

void AudioEmitter::Restart() {
    if (!_device || !_device->_output || !IsPlaying()) return;
    _voiceDone = false;
    _device->_output->Start(*this, true);
}

void AudioEmitter::MixChanged() {
    // Without a channel there is no running sound to adjust.
    if (_voice >= 0 && _device && _device->_output) _device->_output->ApplyMix(*this);
}

// AudioDevice ----------------------------------------------------------------------------------

AudioDevice::AudioDevice() = default;

// Close needs the emitters still attached; clearing their pointers afterwards keeps a later
// emitter destructor from reaching into a dead device.
AudioDevice::~AudioDevice() {
    Close();
    for (AudioEmitter* e : _emitters) e->_device = nullptr;
}

bool AudioDevice::Open(bool headless, const AudioDeviceSettings& settings) {
    Close();
    if (headless) return false;
    std::string error;
    _output = MixerOutput::Open(settings, error);
    if (!_output) {
        Log::Warning("audio: no sound output, running silent: {}", error);
        return false;
    }
    Log::Info("audio: sound output through '{}'", _output->DriverName());
    // Emitters that were playing on the null device are heard from where they are.
    for (AudioEmitter* e : _emitters)
        if (e->IsPlaying()) _output->Start(*e, false);
    return true;
}

void AudioDevice::Close() {
    if (!_output) return;
    // Every emitter is halted while the output still exists, as the reset destroys it.
    for (AudioEmitter* e : _emitters) _output->Halt(*e);
    _output.reset();
}

std::string AudioDevice::DriverName() const {
    return _output ? _output->DriverName() : "null";
}

void AudioDevice::Update(float dt, const AudioListener& listener) {
    const double step = std::isfinite(dt) && dt > 0.0f ? double(dt) : 0.0;
    // Stored before the output runs, because EffectiveGain and EffectivePan read the listener from
    // here.
    _listener = listener;
    for (AudioEmitter* e : _emitters) {
        if (!e->IsPlaying()) continue;
        // A playing emitter has a clip: Play refuses to start without one and SetClip stops first.
        const double length = e->_clip->Length();
        e->_time += step * e->_pitch;
        if (e->_time < length) continue;
        // An empty looped clip takes the other branch and ends, since fmod by 0 gives NaN.
        // Otherwise the overshoot is kept, even over several loops: time 2.5 in a 1 s clip becomes
        // 0.5.
        if (e->_loop && length > 0.0) {
            e->_time = std::fmod(e->_time, length);
        } else {
            e->_playing = false;
            e->_time = 0.0;
            if (_output) _output->Release(*e);
        }
    }
    if (_output) _output->Update(_emitters);
}

void AudioDevice::SetListenerVolume(float volume) {
    _listenerVolume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    if (!_output) return;
    for (AudioEmitter* e : _emitters)
        if (e->HasVoice()) _output->ApplyMix(*e);
}

std::unique_ptr<AudioEmitter> AudioDevice::CreateEmitter() {
    std::unique_ptr<AudioEmitter> e(new AudioEmitter(*this));
    // The size before the push is the slot the emitter is about to take; Remove depends on this
    // index.
    e->_index = _emitters.size();
    _emitters.push_back(e.get());
    return e;
}

int AudioDevice::ActiveVoices() const {
    return _output ? _output->ActiveVoices() : 0;
}

std::shared_ptr<const AudioClip> AudioDevice::LoadClip(const std::filesystem::path& path) {
    return AudioClip::Load(path);
}

std::shared_ptr<const AudioClip> AudioDevice::CreateClip(std::string name,
                                                         std::vector<std::int16_t> samples,
                                                         int channels, int sampleRate) {
    return AudioClip::Create(std::move(name), std::move(samples), channels, sampleRate);
}

// Removes in constant time by moving the last emitter into the gap: taking out index 1 of 4 puts
// the one from index 3 there and updates its index. List order is therefore not kept. If the
// emitter is itself last, it is written onto itself and popped.
void AudioDevice::Remove(AudioEmitter& emitter) {
    const size_t i = emitter._index;
    AudioEmitter* last = _emitters.back();
    _emitters[i] = last;
    last->_index = i;
    _emitters.pop_back();
    emitter._device = nullptr;
}

}  // namespace engine
