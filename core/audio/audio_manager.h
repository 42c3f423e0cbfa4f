#pragma once
// The game's sound service. A sound is named by a value of a sound enumeration
// (core/audio/sound_enums.h); a play turns it into its key ("Core.SoundGameplay.Win"), finds
// the clip the audio settings asset gives it, takes a stream from the pool
// "PoolAudioSources", applies the call's settings and plays it in the group of its SoundType:
//
//   AudioManager::Instance()->PlaySound(Core::SoundGameplay::Win);
//   AudioManager::Instance()->PlaySound(Core::SoundGameplay::Alarm,
//                                       SoundSettings(true, 0.25f, true));  // looped
//
// Volumes are stored in the preference store as floats (default 1), clamped to 0..1 on every
// write: "MasterVolume" is the engine's listener volume over everything; "SoundVolume" and
// "MusicVolume" are the volumes of the two groups and reach the streams of the group that are
// playing at once.
//
// The bootstrap makes the object "AudioManager" with this service; it survives scene loads
// and a second one destroys itself without touching anything. A key without a clip is a data
// fault: an error names the key once, and the stream taken for it plays nothing and goes back
// to the pool on the next frame.

#include "core/audio/audio_stream.h"
#include "core/audio/audio_stream_group.h"
#include "core/audio/sound_enums.h"
#include "core/audio/sound_settings.h"
#include "core/helpers/enum_extensions.h"
#include "engine/core/object.h"

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {
class AudioClip;
}

namespace fletch {

class Pool;

class AudioManager : public engine::Behaviour {
public:
    static constexpr const char* MASTER_VOLUME_KEY = "MasterVolume";
    static constexpr const char* SOUND_VOLUME_KEY = "SoundVolume";
    static constexpr const char* MUSIC_VOLUME_KEY = "MusicVolume";
    // The pool of the streams and the template of its objects.
    static constexpr const char* kPoolName = "PoolAudioSources";
    static constexpr const char* kTemplateName = "AudioSource";

    static AudioManager* Instance() { return _instance.Get(); }

    // Stored volumes, 0..1. Setting the master volume also sets the listener volume; setting
    // a group's volume also passes it to that group (when the service exists).
    static float MasterVolume();
    static void SetMasterVolume(float volume);
    static float SoundVolume();
    static void SetSoundVolume(float volume);
    static float MusicVolume();
    static void SetMusicVolume(float volume);

    // Plays the sound in the group of `soundType`; returns the stream, already playing at the
    // settings' volume times the group volume. nullptr only before the service initialised.
    template <SoundEnum T>
    AudioStream* Play(Core::SoundType soundType, T soundKey, const SoundSettings& soundSettings) {
        return PlayKey(soundType, KeptSoundKey(soundKey), soundSettings);
    }
    template <SoundEnum T>
    AudioStream* PlaySound(T soundKey, const SoundSettings& soundSettings = {}) {
        return Play(Core::SoundType::Sound, soundKey, soundSettings);
    }
    template <SoundEnum T>
    AudioStream* PlayMusic(T soundKey, const SoundSettings& soundSettings = {}) {
        return Play(Core::SoundType::Music, soundKey, soundSettings);
    }
    // A value of T drawn uniformly (by the engine's random generator), played as a Sound.
    template <SoundEnum T>
    AudioStream* PlayRandomSound(const SoundSettings& soundSettings = {}) {
        const int n = int(EnumExtensions::Count<T>());
        return PlaySound(static_cast<T>(RandomIndex(n)), soundSettings);
    }
    // The kill sound of a kill effect (see KillEffectSound); nullptr, playing nothing, for a
    // kill effect without one.
    template <NamedEnum K>
    AudioStream* PlayKillEffectSound(K killEffect, const SoundSettings& soundSettings = {}) {
        const auto sound = KillEffectSound(killEffect);
        return sound ? PlaySound(*sound, soundSettings) : nullptr;
    }
    // Play with the key already made ("Core.SoundGameplay.Win").
    AudioStream* PlayKey(Core::SoundType soundType, const std::string& key,
                         const SoundSettings& soundSettings);

    // Stops every playing stream of the group (their completion callbacks run).
    void StopPlayingGroup(Core::SoundType soundType);
    // Passes a new volume to the group's volume handlers.
    void VolumeChanged(Core::SoundType soundType, float volume);

    // The group of a SoundType; nullptr before the service initialised.
    AudioStreamGroup* GetGroup(Core::SoundType soundType) const;
    Pool* PoolAudioSources() const { return _poolAudioSources.Get(); }
    // The clip filed under a key; nullptr when there is none.
    std::shared_ptr<const engine::AudioClip> FindClip(const std::string& key) const;
    size_t ClipCount() const { return _enumToAudioClip.size(); }
    bool IsInitialized() const { return _initialized; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    static int RandomIndex(int count);
    void Init();

    static engine::Ref<AudioManager> _instance;

    engine::Ref<Pool> _poolAudioSources;
    std::unordered_map<std::string, std::shared_ptr<const engine::AudioClip>> _enumToAudioClip;
    std::unordered_map<Core::SoundType, std::unique_ptr<AudioStreamGroup>>
        _soundTypeToAudioStreamGroup;
    std::set<std::string, std::less<>> _reportedMissing;  // keys already named in an error
    bool _isDuplicate = false;
    bool _initialized = false;
};

}  // namespace fletch
