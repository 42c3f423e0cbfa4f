#include "core/audio/audio_stream_group.h"

#include "core/audio/audio_stream.h"
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <utility>

namespace fletch {

AudioStreamGroup::AudioStreamGroup(float volume) : _groupVolume(volume) {
    _onVolumeChanged.Add([this](float v) { _groupVolume = v; });
}

AudioStream* AudioStreamGroup::Play(std::shared_ptr<const engine::AudioClip> audioClip,
                                    AudioStream& audioStream, const SoundSettings& soundSettings) {
    DropDestroyed();
    const engine::Ref<AudioStream> ref(&audioStream);
    const ActionHandle handler = _onVolumeChanged.Add([ref](float v) {
        if (AudioStream* s = ref.Get()) s->UpdateVolume(v);
    });
    _playingAudioStreams.push_back({ref, handler});
    audioStream.Play(std::move(audioClip), soundSettings);
    audioStream.SetVolume(_groupVolume);
    audioStream.OnComplete([this, alive = std::weak_ptr<bool>(_alive), handler] {
        if (!alive.expired()) Remove(handler);
    });
    return &audioStream;
}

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
    _onVolumeChanged.Invoke(volume);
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

void AudioStreamGroup::Remove(ActionHandle volumeHandler) {
    _onVolumeChanged.Remove(volumeHandler);
    std::erase_if(_playingAudioStreams,
                  [&](const Playing& p) { return p.volumeHandler == volumeHandler; });
}

void AudioStreamGroup::DropDestroyed() {
    for (size_t i = _playingAudioStreams.size(); i > 0;) {
        --i;
        if (_playingAudioStreams[i].stream.IsAlive()) continue;
        _onVolumeChanged.Remove(_playingAudioStreams[i].volumeHandler);
        _playingAudioStreams.erase(_playingAudioStreams.begin() + std::ptrdiff_t(i));
    }
}

}  // namespace fletch
