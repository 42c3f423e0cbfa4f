/*
 * Connects scene components to the audio system. A source creates its emitter and registers with
 * the system the first time anything needs the emitter, even a getter; playback then goes through
 * that emitter, with the object's position copied in first. Listeners register while enabled.
 */
#include "engine/audio/audio_source.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"

#include <utility>

namespace engine {

AudioSource::~AudioSource() {
    // Objects go before the engine's systems, so the system is still there.
    if (_system) _system->Remove(this);
}

AudioEmitter& AudioSource::Emitter() const {
    if (!_emitter) {
        _system = &AudioSystem::Of(GetEngine());
        _emitter = _system->Device().CreateEmitter();
        _system->Add(const_cast<AudioSource*>(this));
    }
    return *_emitter;
}

void AudioSource::SetClip(std::shared_ptr<const AudioClip> clip) {
    Emitter().SetClip(std::move(clip));
}

void AudioSource::Play() {
    if (!IsActiveAndEnabled()) {
        Log::Warning("AudioSource on '{}': cannot play while disabled or inactive",
                     GetSceneObject().Name());
        return;
    }
    StartClip();
}

void AudioSource::UnPause() {
    // The position is set before the sound resumes, so it is not first heard from where the object
    // was when paused.
    FollowTransform();
    Emitter().UnPause();
}

void AudioSource::StartClip() {
    FollowTransform();
    Emitter().Play();
}

void AudioSource::FollowTransform() {
    Emitter().SetPosition(GetTransform().Position());
}

void AudioSource::OnEnable() {
    if (_playOnAwake && Clip()) StartClip();
}

void AudioSource::OnDisable() {
    // Tests the pointer instead of calling Emitter(), which would create and register an emitter
    // just to stop it.
    if (_emitter) _emitter->Stop();
}

void SoundListener::OnEnable() {
    AudioSystem::Of(GetEngine()).Add(this);
}

void SoundListener::OnDisable() {
    if (AudioSystem* s = GetEngine().GetSystem<AudioSystem>()) s->Remove(this);
}

}  // namespace engine
