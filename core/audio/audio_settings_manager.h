#pragma once
// The audio settings asset (data/Core/AudioSettingsManager.json): which clip each sound
// plays. One group per sound enumeration, its GroupName the enumeration's simple name, with
// one entry per value, its SoundKey the value's name; the service files each clip under
// "Core." + GroupName + "." + SoundKey.
//
//   {"class": "AudioSettingsManager",
//    "SoundGroupDatas": [
//      {"GroupName": "SoundGameplay",
//       "SoundDatas": [{"SoundKey": "Win", "AudioClip": "win_jingle"},
//                      {"SoundKey": "Alarm", "AudioClip": "sounds/alarm.wav"}]}]}
//
// AudioClip names a clip in one of two ways:
//   - a built-in sound ("coin", see engine::BuiltInSounds): read from sounds/coin.wav in the
//     data folder;
//   - a WAV file, relative to the data folder ("sounds/coin.wav").
// When the file is missing and its name is a built-in sound, the sound is synthesised
// instead, with one warning naming the missing file. Clips are read when the asset loads,
// so a broken WAV file, an unknown clip name or a key given twice stops the game at start-up
// with an error naming the file and the field.

#include "core/settings/settings.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class AudioClip;
class JsonReader;
}  // namespace engine

namespace fletch {

struct SoundData {
    std::string SoundKey = "SoundKey";
    // The clip as written in the asset (a built-in name or a file path).
    std::string AudioClipName;
    std::shared_ptr<const engine::AudioClip> AudioClip;
};

struct SoundGroupData {
    std::string GroupName = "GroupName";
    std::vector<SoundData> SoundDatas;
};

class AudioSettingsManager : public SettingsAsset {
public:
    static constexpr const char* ClassName = "AudioSettingsManager";

    std::vector<SoundGroupData> SoundGroupDatas;

    // The key a sound of the group is filed under: "Core.{GroupName}.{SoundKey}".
    static std::string ClipKey(std::string_view groupName, std::string_view soundKey);

    // The stored volumes (AudioManager's).
    float MasterVolume() const;
    float SoundVolume() const;
    float MusicVolume() const;

    void Load(const engine::JsonReader& reader);
};

}  // namespace fletch
