/*
 * Plays sounds by string key and keeps the master, sound and music volumes in the preferences. The
 * instance that claims the static slot runs Init once, which sets up the listener, the pool of
 * emitters, the clip table and a stream group per sound type. PlayKey then takes a pooled stream,
 * looks up the clip and hands both to the type's group. The volume setters store the clamped value
 * first and then pass it on to the listener or the group.
 */
#include "core/audio/audio_manager.h"

#include "core/audio/audio_settings_manager.h"
#include "core/pools/pool.h"
#include "core/settings/core_log.h"
#include "core/settings/service_instance.h"
#include "core/settings/settings.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/scene_camera.h"

#include <utility>

namespace fletch {
namespace {

// Below 0 (or not a number) gives 0, above 1 gives 1.
float Clamp01(float v) {
    // Written as a negated test to catch NaN, for which comparisons are false; a plain v <= 0
    // would let it through to the return below.
    if (!(v > 0.0f)) return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

float ReadVolume(const char* key) {
    return engine::Prefs::GetFloat(key, 1.0f);
}

void SetListenerVolume(float volume) {
    if (engine::Engine* e = engine::Engine::CurrentOrNull())
        engine::AudioSystem::Of(*e).SetListenerVolume(volume);
}

}  // namespace

engine::Ref<AudioManager> AudioManager::_instance;

float AudioManager::MasterVolume() {
    return ReadVolume(MASTER_VOLUME_KEY);
}
float AudioManager::SoundVolume() {
    return ReadVolume(SOUND_VOLUME_KEY);
}
float AudioManager::MusicVolume() {
    return ReadVolume(MUSIC_VOLUME_KEY);
}

// Without a current engine the value is only stored, and Init applies it to the listener when a
// service starts.
void AudioManager::SetMasterVolume(float volume) {
    const float v = Clamp01(volume);
    engine::Prefs::SetFloat(MASTER_VOLUME_KEY, v);
    SetListenerVolume(v);
}

void AudioManager::SetSoundVolume(float volume) {
    const float v = Clamp01(volume);
    engine::Prefs::SetFloat(SOUND_VOLUME_KEY, v);
    // If there is no instance the value is only stored; Init reads it back as the group's starting
    // volume.
    if (AudioManager* m = Instance()) m->VolumeChanged(Core::SoundType::Sound, v);
}

void AudioManager::SetMusicVolume(float volume) {
    const float v = Clamp01(volume);
    engine::Prefs::SetFloat(MUSIC_VOLUME_KEY, v);
    if (AudioManager* m = Instance()) m->VolumeChanged(Core::SoundType::Music, v);
}

void AudioManager::Awake() {
    // A second service leaves everything to the first and goes at the end of the frame.
    _isDuplicate = !ClaimServiceInstance(_instance, this);
}

void AudioManager::OnEnable() {
    // Enabling the object again must not repeat Init, which would build a second pool and replace
    // the groups. A duplicate stays uninitialised, with no pool or groups of its own.
    if (_isDuplicate || _initialized) return;
    Init();
}

void AudioManager::OnDestroy() {
    ReleaseServiceInstance(_instance, this);
}

void AudioManager::Init() {
    _initialized = true;
    engine::Engine& e = GetEngine();
    engine::AudioSystem& audio = engine::AudioSystem::Of(e);
    audio.SetListenerVolume(MasterVolume());
    // Sounds are heard where the main camera is.
    audio.SetListenerFinder([]() -> engine::Transform* {
        // Looked up at each call rather than captured, so a change of main camera is followed.
        engine::SceneCamera* camera = engine::SceneCamera::Main();
        return camera ? &camera->GetTransform() : nullptr;
    });

    // Builds one emitter. The source is added first because the stream's Init takes it.
    engine::Template streamTemplate{kTemplateName, [](engine::SceneObject& root) {
                                        auto* source = root.AddComponent<engine::AudioSource>();
                                        root.AddComponent<AudioStream>()->Init(source);
                                    }};
    Pool* pool = Pool::Create(streamTemplate, 0, kPoolName, nullptr, PoolType::Default);
    // The pool has to survive scene changes, since Init runs once and would not build another.
    e.DontDestroyOnLoad(&pool->GetSceneObject());
    _poolAudioSources = pool;

    const AudioSettingsManager* settings = Settings::GetSettingsObject<AudioSettingsManager>();
    // Not fatal: the groups below are still created, so PlayKey gets past its start check and
    // reports the missing clip instead.
    if (!settings) {
        engine::Log::Error(
            "AudioManager: no AudioSettingsManager asset in {}; every sound "
            "is silent",
            Settings::CoreDir().string());
    } else {
        for (const SoundGroupData& group : settings->SoundGroupDatas) {
            for (const SoundData& sound : group.SoundDatas) {
                const std::string key =
                    AudioSettingsManager::ClipKey(group.GroupName, sound.SoundKey);
                if (!_enumToAudioClip.emplace(key, sound.AudioClip).second)
                    engine::Log::Error(
                        "AudioManager: {}: the sound {} is given twice; the "
                        "first clip stays",
                        settings->Name(), key);
            }
        }
        std::string missing;
        // Finds gaps at start rather than at the first play, and gathers them into one message.
        // Only the presence of an entry is tested; one whose clip is null passes here and is
        // reported by PlayKey.
        for (const std::string& key : AllSoundKeys()) {
            if (_enumToAudioClip.count(key)) continue;
            if (!missing.empty()) missing += ", ";
            missing += key;
        }
        if (!missing.empty())
            engine::Log::Error("AudioManager: {} has no clip for {}", settings->Name(), missing);
    }

    for (Core::SoundType type : EnumExtensions::Values<Core::SoundType>()) {
        const float volume = type == Core::SoundType::Music ? MusicVolume() : SoundVolume();
        _soundTypeToAudioStreamGroup[type] = std::make_unique<AudioStreamGroup>(volume);
    }
}

AudioStream* AudioManager::PlayKey(Core::SoundType soundType, const std::string& key,
                                   const SoundSettings& soundSettings) {
    AudioStreamGroup* group = GetGroup(soundType);
    Pool* pool = _poolAudioSources.Get();
    // Init fills both, so this catches a call made before OnEnable as well as a pool that has
    // since been destroyed.
    if (!group || !pool) {
        engine::Log::Error("AudioManager: {} played before the service started", key);
        return nullptr;
    }
    AudioStream* stream = pool->Get<AudioStream>();
    if (!stream) return nullptr;
    CoreDebugLog("{}", key);
    std::shared_ptr<const engine::AudioClip> clip = FindClip(key);
    // insert reports true only the first time a key goes in, so a missing sound played a hundred
    // times is logged once. Keys with a clip do not enter the set.
    if (!clip && _reportedMissing.insert(key).second)
        engine::Log::Error("AudioManager: no clip for the sound {}; it plays nothing", key);
    // Without a clip the emitter stays silent and the stream completes on the next frame.
    return group->Play(std::move(clip), *stream, soundSettings);
}

void AudioManager::StopPlayingGroup(Core::SoundType soundType) {
    if (AudioStreamGroup* group = GetGroup(soundType)) group->StopAll();
}

void AudioManager::VolumeChanged(Core::SoundType soundType, float volume) {
    AudioStreamGroup* group = GetGroup(soundType);
    if (group && !group->OnVolumeChanged().Empty()) group->VolumeChanged(volume);
}

// Null until Init has created the groups; stopping and volume changes then do nothing, while
// PlayKey logs an error.
AudioStreamGroup* AudioManager::GetGroup(Core::SoundType soundType) const {
    const auto it = _soundTypeToAudioStreamGroup.find(soundType);
    return it == _soundTypeToAudioStreamGroup.end() ? nullptr : it->second.get();
}

// Null for an unknown key and also for an entry authored without a clip; PlayKey treats both
// alike.
std::shared_ptr<const engine::AudioClip> AudioManager::FindClip(const std::string& key) const {
    const auto it = _enumToAudioClip.find(key);
    return it == _enumToAudioClip.end() ? nullptr : it->second;
}

int AudioManager::RandomIndex(int count) {
    return engine::Random::Range(0, count);
}

}  // namespace fletch
