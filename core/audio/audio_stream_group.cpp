/*
 * Keeps the list of a group's playing streams in step with their lives. Play adds an entry and
 * ties the stream to the group, and the stream calls Completed when it ends, which removes it.
 * Entries of destroyed objects stay until DropDestroyed runs at the next play, stop or volume
 * change, so the read-only queries skip them.
 */
#include "core/audio/audio_stream_group.h"

#include "core/audio/audio_stream.h"
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <utility>

namespace fletch {

AudioStreamGroup::AudioStreamGroup(float volume) : _groupVolume(volume) {
    _onVolumeChanged.Add([this](float v) { _groupVolume = v; });
    _playingAudioStreams.reserve(32);
}

AudioStream* AudioStreamGroup::Play(std::shared_ptr<const engine::AudioClip> audioClip,
                                    AudioStream& audioStream, const SoundSettings& soundSettings) {
    DropDestroyed();
    _playingAudioStreams.push_back({engine::Ref<AudioStream>(&audioStream)});
    audioStream.Play(std::move(audioClip), soundSettings);
    // Must follow the stream's Play, which sets the emitter to the play's own volume and would
    // overwrite the group's share.
    audioStream.SetVolume(_groupVolume);
    audioStream.JoinGroup(this, _alive);
    return &audioStream;
}

// Goes by index, not iterator, because each Stop comes back through Completed and erases from this
// very list.
void AudioStreamGroup::StopAll() {
    DropDestroyed();
    // Backwards: each stop removes its own entry, which leaves the ones before it in place.
    for (size_t i = _playingAudioStreams.size(); i > 0;) {
        --i;
        if (i >= _playingAudioStreams.size()) continue;  // a callback removed more than one
        if (AudioStream* s = _playingAudioStreams[i].stream.Get()) s->Stop();
    }
}

void AudioStreamGroup::VolumeChanged(float volume) {
    DropDestroyed();
    // Stores the new volume before the streams hear of it, so GroupVolume already agrees with what
    // they are given.
    _onVolumeChanged.Invoke(volume);
    for (const Playing& p : _playingAudioStreams)
        if (AudioStream* s = p.stream.Get()) s->UpdateVolume(volume);
}

std::vector<AudioStream*> AudioStreamGroup::PlayingAudioStreams() const {
    std::vector<AudioStream*> out;
    for (const Playing& p : _playingAudioStreams)
        if (AudioStream* s = p.stream.Get()) out.push_back(s);
    return out;
}

size_t AudioStreamGroup::PlayingCount() const {
    return size_t(std::count_if(_playingAudioStreams.begin(), _playingAudioStreams.end(),
                                [](const Playing& p) { return p.stream.IsAlive(); }));
}

// Called by AudioStream::Complete before the play's callbacks, so a callback that counts the group
// no longer finds this stream.
void AudioStreamGroup::Completed(const AudioStream* stream) {
    // Every entry of the stream: one played twice before completing left both at once.
    std::erase_if(_playingAudioStreams, [stream](const Playing& p) {
        return p.stream.IsAlive() && p.stream.Get() == stream;
    });
}

void AudioStreamGroup::DropDestroyed() {
    std::erase_if(_playingAudioStreams, [](const Playing& p) { return !p.stream.IsAlive(); });
}

}  // namespace fletch
