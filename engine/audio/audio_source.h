#pragma once
// Sound emitters and the listener as scene components.
//
// AudioSource plays one clip at a time from its object's position: volume, pitch, loop, how
// positional it is (spatial blend) and how it fades with distance. Its settings go straight to
// an AudioEmitter of the engine's AudioSystem (made when first needed); the emitter follows
// the object's world position every frame while it plays. A source plays on enable when it
// has a clip and PlayOnAwake is on (the default), as a template-built sound effect would;
// disabling the source or deactivating its object stops it.
//
// SoundListener marks the object sounds are heard from (see AudioSystem for the rules).

#include "engine/audio/audio_device.h"
#include "engine/core/object.h"

#include <memory>

namespace engine {

class AudioClip;
class AudioSystem;

class AudioSource : public Behaviour {
public:
    AudioSource() = default;
    ~AudioSource() override;

    // Changing the clip stops the source.
    void SetClip(std::shared_ptr<const AudioClip> clip);
    const std::shared_ptr<const AudioClip>& Clip() const { return Emitter().Clip(); }

    void SetVolume(float volume) { Emitter().SetVolume(volume); }  // 0..1, clamped; default 1
    float Volume() const { return Emitter().Volume(); }
    // Playback speed factor, kMinPitch..kMaxPitch (clamped); default 1.
    void SetPitch(float pitch) { Emitter().SetPitch(pitch); }
    float Pitch() const { return Emitter().Pitch(); }
    void SetLoop(bool loop) { Emitter().SetLoop(loop); }
    bool Loop() const { return Emitter().Loop(); }
    // 0 = a 2-D sound, 1 = fully positional; 0..1, clamped; default 0.
    void SetSpatialBlend(float blend) { Emitter().SetSpatialBlend(blend); }
    float SpatialBlend() const { return Emitter().SpatialBlend(); }
    // Fade start [m], >= 0; default 1.
    void SetMinDistance(float metres) { Emitter().SetMinDistance(metres); }
    float MinDistance() const { return Emitter().MinDistance(); }
    // Fade end [m], >= 0; default 500.
    void SetMaxDistance(float metres) { Emitter().SetMaxDistance(metres); }
    float MaxDistance() const { return Emitter().MaxDistance(); }
    void SetRolloff(AudioRolloff rolloff) { Emitter().SetRolloff(rolloff); }
    AudioRolloff Rolloff() const { return Emitter().Rolloff(); }
    // Pan of the 2-D part, -1 (left) .. 1 (right), clamped; default 0.
    void SetStereoPan(float pan) { Emitter().SetStereoPan(pan); }
    float StereoPan() const { return Emitter().StereoPan(); }
    // Whether enabling the source starts its clip; default true.
    void SetPlayOnAwake(bool on) { _playOnAwake = on; }
    bool PlayOnAwake() const { return _playOnAwake; }

    // Starts the clip from its beginning at the object's current position. A source that is
    // disabled or whose object is inactive does not play (a warning names the object).
    void Play();
    void Stop() { Emitter().Stop(); }
    void Pause() { Emitter().Pause(); }
    void UnPause();

    bool IsPlaying() const { return Emitter().IsPlaying(); }
    bool IsPaused() const { return Emitter().IsPaused(); }
    // Seconds into the clip (clip time).
    double Time() const { return Emitter().Time(); }
    void SetTime(double seconds) { Emitter().SetTime(seconds); }

    // What the mixer applies for the last frame's listener (see AudioEmitter).
    float EffectiveGain() const { return Emitter().EffectiveGain(); }
    float EffectivePan() const { return Emitter().EffectivePan(); }

    // The emitter behind the source (made on first use).
    AudioEmitter& Emitter() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AudioSystem;
    void StartClip();
    void FollowTransform();

    mutable std::unique_ptr<AudioEmitter> _emitter;
    mutable AudioSystem* _system = nullptr;  // registered with, once the emitter exists
    bool _playOnAwake = true;
};

class SoundListener : public Behaviour {
protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
