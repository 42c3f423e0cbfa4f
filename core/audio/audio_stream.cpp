/*
 * Runs one play on a pooled emitter from start to completion. Play configures and starts the
 * emitter; the play then ends either through Stop or when Update sees that the emitter has fallen
 * silent, and both ways meet in Complete. Complete leaves the group, runs the callbacks and
 * returns the object to its pool, in that order.
 */
#include "core/audio/audio_stream.h"

#include "core/audio/audio_stream_group.h"
#include "core/pools/pool.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"

#include <utility>

namespace fletch {

void AudioStream::Init(engine::AudioSource* audioSource) {
    _audioSource = audioSource;
    if (audioSource) audioSource->SetPlayOnAwake(false);
}

AudioStream* AudioStream::Play(std::shared_ptr<const engine::AudioClip> audioClip,
                               const SoundSettings& soundSettings) {
    _isPlaying = true;
    _volume = soundSettings.Volume;
    if (engine::AudioSource* source = _audioSource.Get()) {
        source->SetClip(std::move(audioClip));
        SetupAudioSource(*source, soundSettings);
        // The group volume follows at once; until then the play's own volume.
        source->SetVolume(_volume);
        source->Play();
    }
    return this;
}

void AudioStream::SetupAudioSource(engine::AudioSource& audioSource,
                                   const SoundSettings& soundSettings) {
    audioSource.SetSpatialBlend(soundSettings.IsGlobal ? 0.0f : 1.0f);
    audioSource.SetLoop(soundSettings.IsLoop);
    audioSource.SetPitch(soundSettings.Pinch);
    audioSource.SetMinDistance(soundSettings.MinDistance);
    audioSource.SetMaxDistance(soundSettings.MaxDistance);
    engine::Transform& t = audioSource.GetTransform();
    if (soundSettings.PlayOnObject) t.SetParent(&soundSettings.PlayOnObject->GetTransform());
    // Zeroed after the parenting, so the emitter sits exactly on its new parent. Without
    // PlayOnObject the parent stays as it was and zero is relative to that.
    t.SetLocalPosition(glm::vec3(0.0f));
}

AudioStream* AudioStream::OnComplete(std::function<void()> callback) {
    _onCompleteAction.Add(std::move(callback));
    return this;
}

// Scales from the stored play volume, which stays unchanged, so repeated calls do not compound: a
// play at 0.5 in a group at 0.4 is heard at 0.2, and at 0.5 again once the group goes to 1.
AudioStream* AudioStream::SetVolume(float volume) {
    if (engine::AudioSource* source = _audioSource.Get()) source->SetVolume(_volume * volume);
    return this;
}

void AudioStream::Stop() {
    if (engine::AudioSource* source = _audioSource.Get()) source->Stop();
    Complete();
}

void AudioStream::JoinGroup(AudioStreamGroup* group, const std::shared_ptr<bool>& alive) {
    _group = group;
    _groupAlive = alive;
}

void AudioStream::Complete() {
    // Taken out first: a callback that stops this stream again must not run them twice.
    const Action<> callbacks = std::move(_onCompleteAction);
    // The group first, as when it was the play's first completion callback.
    AudioStreamGroup* group = std::exchange(_group, nullptr);
    // The group pointer is raw and may outlive its group; the expired token shows that, and the
    // pointer is then not followed.
    const bool groupAlive = !_groupAlive.expired();
    _groupAlive.reset();
    if (group && groupAlive) group->Completed(this);
    callbacks.Invoke();
    _onCompleteAction.Clear();  // anything added meanwhile belonged to this play
    _isPlaying = false;
    // Last, because the pool may hand the stream to another play once it is returned.
    if (PoolableElement* element = GetPoolableElement()) element->Return();
}

// The flag remembers a failed search as well, so a stream without the component looks for it only
// once.
PoolableElement* AudioStream::GetPoolableElement() {
    if (!_poolableElementSearched) {
        _poolableElementSearched = true;
        _poolableElement = GetComponent<PoolableElement>();
    }
    return _poolableElement.Get();
}

void AudioStream::Update() {
    if (!_isPlaying) return;
    const engine::AudioSource* source = _audioSource.Get();
    if (source && !source->IsPlaying()) Complete();
}

}  // namespace fletch
