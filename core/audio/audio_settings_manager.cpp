/*
 * Turns the audio settings JSON into groups of sounds whose clips are already in memory. Load
 * walks the groups and their entries, refuses a key given twice and passes each clip text to a
 * ClipResolver that lives for that one load. There Locate checks the text and gives a path with a
 * fallback name, and Resolve reads the file or synthesises the sound. Faults go through the reader
 * of the entry concerned, so the error carries its place. The volume getters keep no state here
 * and ask AudioManager.
 */
#include "core/audio/audio_settings_manager.h"

#include "core/audio/audio_manager.h"
#include "engine/assets/data_error.h"
#include "engine/assets/json_reader.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/sound_synth.h"
#include "engine/core/log.h"

#include <filesystem>
#include <map>
#include <string>
#include <utility>

namespace fletch {
namespace {

namespace fs = std::filesystem;

// The folder of the built-in sounds' files, inside the data folder.
constexpr const char* kSoundsFolder = "sounds";

std::string BuiltInNames() {
    std::string names;
    for (const engine::SoundRecipe& r : engine::BuiltInSounds()) {
        if (!names.empty()) names += ", ";
        names += r.name;
    }
    return names;
}

// Reads (or synthesises) the clips of one load, each file once.
class ClipResolver {
public:
    explicit ClipResolver(fs::path dataDir) : _dataDir(std::move(dataDir)) {}

    // Clips are cached by normalised path, not by the text written: "coin" and "sounds/coin.wav"
    // both lead to sounds/coin.wav and share one clip. A synthesised clip is cached too, so a
    // missing file warns once per load however many entries use it.
    std::shared_ptr<const engine::AudioClip> Resolve(const engine::JsonReader& data,
                                                     const std::string& text) {
        const Source source = Locate(data, text);
        const std::string id = source.file.lexically_normal().string();
        if (auto it = _clips.find(id); it != _clips.end()) return it->second;
        std::shared_ptr<const engine::AudioClip> clip;
        if (fs::exists(source.file)) {
            try {
                clip = engine::AudioClip::Load(source.file);
            } catch (const engine::DataError& e) {
                data.Fail("AudioClip", e.what());  // the WAV's own fault, under this entry
            }
        } else {
            engine::Log::Warning("{}: {}.AudioClip: {} is missing; synthesising the sound \"{}\"",
                                 data.File(), data.Path(), source.file.string(), source.builtIn);
            clip = engine::SynthesizeClip(source.builtIn);
        }
        _clips.emplace(id, clip);
        return clip;
    }

private:
    struct Source {
        fs::path file;
        std::string builtIn;  // the built-in sound standing in for a missing file
    };

    Source Locate(const engine::JsonReader& data, const std::string& text) const {
        const fs::path written(text);
        if (text.empty()) data.Fail("AudioClip", "is empty (a built-in sound or a .wav file)");
        // A text without an extension is taken as a built-in name, so "coin" becomes
        // sounds/coin.wav, while "coin.ogg" counts as a file and fails the .wav check below.
        if (!written.has_extension()) {
            if (!engine::FindBuiltInSound(text))
                data.Fail("AudioClip", "\"" + text + "\" is no built-in sound (" + BuiltInNames() +
                                           ") and no .wav file");
            return {_dataDir / kSoundsFolder / (text + ".wav"), text};
        }
        // Tested before the join below, because joining an absolute path with operator/ would
        // discard the data folder.
        if (written.is_absolute())
            data.Fail("AudioClip", "\"" + text + "\" must be relative to the data folder");
        if (written.extension() != ".wav")
            data.Fail("AudioClip", "\"" + text + "\" is not a .wav file");
        // The stem is the fallback name: "sounds/coin.wav" gives "coin". A missing file passes
        // only when that name is built in, so Resolve has a recipe to synthesise from.
        Source source{_dataDir / written, written.stem().string()};
        if (!fs::exists(source.file) && !engine::FindBuiltInSound(source.builtIn))
            data.Fail("AudioClip", "the file " + source.file.string() + " does not exist");
        return source;
    }

    fs::path _dataDir;
    std::map<std::string, std::shared_ptr<const engine::AudioClip>> _clips;
};

}  // namespace

// Must give the same text as SoundKey in sound_enums.h, since a play finds its clip by comparing
// the two strings.
std::string AudioSettingsManager::ClipKey(std::string_view groupName, std::string_view soundKey) {
    std::string key = "Core.";
    key += groupName;
    key += '.';
    key += soundKey;
    return key;
}

float AudioSettingsManager::MasterVolume() const {
    return AudioManager::MasterVolume();
}
float AudioSettingsManager::SoundVolume() const {
    return AudioManager::SoundVolume();
}
float AudioSettingsManager::MusicVolume() const {
    return AudioManager::MusicVolume();
}

void AudioSettingsManager::Load(const engine::JsonReader& reader) {
    // The data folder is the parent of the Core folder: data/Core gives data.
    ClipResolver clips(Settings::CoreDir().parent_path());
    std::map<std::string, std::string> seen;  // key -> where it was first given
    SoundGroupDatas.clear();
    for (const engine::JsonReader& g : reader.OptionalList("SoundGroupDatas")) {
        SoundGroupData group;
        group.GroupName = g.String("GroupName", group.GroupName);
        for (const engine::JsonReader& d : g.OptionalList("SoundDatas")) {
            SoundData sound;
            sound.SoundKey = d.String("SoundKey", sound.SoundKey);
            const std::string key = ClipKey(group.GroupName, sound.SoundKey);
            // The map spans all groups, so a repeat is caught even across two groups of the same
            // name. A failed emplace leaves the earlier entry in place, which is how the message
            // can tell where the key came first.
            if (auto [it, added] = seen.emplace(key, d.Path()); !added)
                d.Fail("SoundKey",
                       "the sound " + key + " is given twice (first at " + it->second + ")");
            sound.AudioClipName = d.String("AudioClip");
            sound.AudioClip = clips.Resolve(d, sound.AudioClipName);
            group.SoundDatas.push_back(std::move(sound));
        }
        SoundGroupDatas.push_back(std::move(group));
    }
}

}  // namespace fletch
