#pragma once
// The streams of one SoundType that are playing, in start order, and the group's volume.
// A volume change reaches the group first (it stores the new volume) and then every playing
// stream, in start order (emitter volume = the play's volume x the group volume); a stream
// leaves the group when it completes, before the play's own completion callbacks run.
// StopAll stops the streams from the last to the first. A play adds no handler or callback
// anywhere (the group keeps the stream in its list, the stream keeps its group), so playing
// a sound allocates nothing once the list has grown.
//
// A stream whose object was destroyed while playing (its parent went with a level) never
// completes; the group drops it the next time it plays, stops or changes volume.

#include "core/audio/sound_enums.h"
#include "core/audio/sound_settings.h"
#include "core/helpers/action.h"
#include "engine/core/object.h"

#include <memory>
#include <vector>

namespace engine {
class AudioClip;
}

namespace fletch {

class AudioStream;

class AudioStreamGroup {
public:
    explicit AudioStreamGroup(float volume);
    AudioStreamGroup(const AudioStreamGroup&) = delete;
    AudioStreamGroup& operator=(const AudioStreamGroup&) = delete;

    // Never assigned, so Sound for every group; nothing reads it.
    Core::SoundType SoundType() const { return _soundType; }

    // Appends the stream, adds its volume handler, plays it, applies the group volume and
    // arranges for it to leave the group when it completes. Returns the stream.
    AudioStream* Play(std::shared_ptr<const engine::AudioClip> audioClip, AudioStream& audioStream,
                      const SoundSettings& soundSettings);
    // Stops every playing stream, last started first.
    void StopAll();
    // Raises the volume handlers (the service raises OnVolumeChanged() itself).
    void VolumeChanged(float volume);

    // The group's own handler (the playing streams follow it, from the list).
    const Action<float>& OnVolumeChanged() const { return _onVolumeChanged; }
    float GroupVolume() const { return _groupVolume; }
    // The playing streams still alive, in start order.
    std::vector<AudioStream*> PlayingAudioStreams() const;
    size_t PlayingCount() const;

private:
    friend class AudioStream;
    struct Playing {
        engine::Ref<AudioStream> stream;
    };
    void DropDestroyed();
    // The stream completed: it leaves the list.
    void Completed(const AudioStream* stream);

    Core::SoundType _soundType = Core::SoundType::Sound;
    std::vector<Playing> _playingAudioStreams;
    Action<float> _onVolumeChanged;
    float _groupVolume;
    // Completion callbacks may outlive the group (a stream still playing when the service
    // goes); they check this first.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace fletch
