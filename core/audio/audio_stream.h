#pragma once
// One pooled sound player: the component next to an engine AudioSource on each object of
// the pool "PoolAudioSources". A stream is idle in the pool or playing; Play starts it and
// Complete (at the end of its clip, or from Stop) runs its completion callbacks once and
// gives it back to the pool. A looped stream never ends by itself. Streams are reused: do not
// touch one after it completed.

#include "core/audio/sound_settings.h"
#include "core/helpers/action.h"
#include "engine/core/object.h"

#include <functional>
#include <memory>

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace fletch {

class AudioStreamGroup;
class PoolableElement;

class AudioStream : public engine::Behaviour {
public:
    // Takes the emitter this stream plays through and stops it from starting by itself.
    void Init(engine::AudioSource* audioSource);

    // Marks the stream playing, sets the clip and the settings on the emitter and starts it.
    // The emitter volume is the settings' volume until SetVolume applies a group's.
    AudioStream* Play(std::shared_ptr<const engine::AudioClip> audioClip,
                      const SoundSettings& soundSettings);
    // Spatial blend (0 global, 1 positional), loop, pitch and distances from the settings;
    // parents the emitter's object under PlayOnObject when set; local position zero always.
    static void SetupAudioSource(engine::AudioSource& audioSource,
                                 const SoundSettings& soundSettings);

    // Adds a callback run once when the stream completes; they pile up until then.
    AudioStream* OnComplete(std::function<void()> callback);
    // Emitter volume = the play's own volume x `volume` (a group volume, 0..1).
    AudioStream* SetVolume(float volume);
    // The group's volume handler.
    void UpdateVolume(float volume) { SetVolume(volume); }
    // Stops the emitter, then completes.
    void Stop();
    // Runs and clears the completion callbacks, marks the stream idle and returns it to its
    // pool.
    void Complete();

    // The pool hook on this object (found on first use); nullptr when not pooled.
    PoolableElement* GetPoolableElement();
    engine::AudioSource* GetAudioSource() const { return _audioSource.Get(); }
    bool IsPlaying() const { return _isPlaying; }
    // The Volume of the current play's settings.
    float Volume() const { return _volume; }

protected:
    // A stream marked playing whose emitter exists and has stopped completes.
    void Update() override;

private:
    friend class AudioStreamGroup;
    // The group of the current play, told first when it completes (`alive` says the group is
    // still there).
    void JoinGroup(AudioStreamGroup* group, const std::shared_ptr<bool>& alive);

    AudioStreamGroup* _group = nullptr;
    std::weak_ptr<bool> _groupAlive;
    engine::Ref<PoolableElement> _poolableElement;
    bool _poolableElementSearched = false;
    engine::Ref<engine::AudioSource> _audioSource;
    Action<> _onCompleteAction;
    bool _isPlaying = false;
    float _volume = 1.0f;
};

}  // namespace fletch
