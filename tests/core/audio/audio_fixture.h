/*
 * Prepares what the audio tests share and takes it down again. The preference store and the data
 * folder are ready before a test creates the service, which reads from both when it starts. A test
 * then calls MakeService and moves time on with Frame or Frames, and ClipName tells it which sound
 * a stream was given.
 */
#pragma once
// A data folder with short WAV clips of known lengths and an audio settings asset naming
// them, an in-memory preference store and a headless engine.

#include "core/audio/audio_manager.h"
#include "core/settings/settings.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/wav.h"
#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"
#include "tests/engine/assets/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fletch::testing {

class AudioFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Prefs::OpenInMemory();
        Settings::SetDataDir(dir.Path());
        WriteOtherSettings(true);
        // Clips at 1000 Hz, named after their files: "short" lasts 0.5 s, "long" 2 s.
        WriteTone("sounds/short.wav", 0.5);
        WriteTone("sounds/long.wav", 2.0);
        // Every key of these two groups gets a file name of its own, so the clip name alone tells
        // which key was played.
        for (const char* name : {"scream1", "scream2", "scream3", "kill_default", "kill_electro",
                                 "kill_frost", "kill_poison", "kill_cupid", "kill_nano"})
            WriteTone(std::string("sounds/") + name + ".wav", 0.5);
        // OffCamera and CameraAlarm have no entry here, and the test of keys without a clip
        // depends on that. Lose and Alarm share one clip, so ClipName cannot tell them apart.
        dir.Write("Core/AudioSettingsManager.json", R"({
          "class": "AudioSettingsManager",
          "SoundGroupDatas": [
            {"GroupName": "SoundGameplay", "SoundDatas": [
              {"SoundKey": "Win", "AudioClip": "sounds/short.wav"},
              {"SoundKey": "Lose", "AudioClip": "sounds/long.wav"},
              {"SoundKey": "Alarm", "AudioClip": "sounds/long.wav"}]},
            {"GroupName": "SoundStartAlert", "SoundDatas": [
              {"SoundKey": "Scream1", "AudioClip": "sounds/scream1.wav"},
              {"SoundKey": "Scream2", "AudioClip": "sounds/scream2.wav"},
              {"SoundKey": "Scream3", "AudioClip": "sounds/scream3.wav"}]},
            {"GroupName": "SoundKillEffect", "SoundDatas": [
              {"SoundKey": "Default", "AudioClip": "sounds/kill_default.wav"},
              {"SoundKey": "Electro", "AudioClip": "sounds/kill_electro.wav"},
              {"SoundKey": "Frost", "AudioClip": "sounds/kill_frost.wav"},
              {"SoundKey": "Poison", "AudioClip": "sounds/kill_poison.wav"},
              {"SoundKey": "Cupid", "AudioClip": "sounds/kill_cupid.wav"},
              {"SoundKey": "Nano", "AudioClip": "sounds/kill_nano.wav"}]}
          ]})");
    }
    void TearDown() override {
        Settings::Reset();
        engine::Prefs::Close();
    }

    // A test may call this again midway to turn the debug switch off.
    void WriteOtherSettings(bool coreDebugLog) {
        dir.Write("Core/OtherSettings.json",
                  std::string(R"({"class": "OtherSettings", "IsCoreDebugLog": )") +
                      (coreDebugLog ? "true" : "false") + "}");
        Settings::SetDataDir(dir.Path());  // forgets the cached assets
    }
    void WriteTone(const std::string& relative, double seconds) {
        // One sample per millisecond. Adding 0.5 before the truncating cast rounds to the nearest
        // count: 0.5 s gives 500 samples and 2 s gives 2000.
        std::vector<float> mono(size_t(seconds * 1000.0 + 0.5), 0.25f);
        // WriteWavFile gets a path inside "sounds", a folder that the first call has to create.
        std::filesystem::create_directories((dir.Path() / relative).parent_path());
        engine::WriteWavFile(dir.Path() / relative, mono, 1000);
    }

    AudioManager* MakeService(const char* name = "AudioManager") {
        return e.CreateObject(name)->AddComponent<AudioManager>();
    }
    void Frame(float seconds = 0.1f) { e.Step(seconds); }
    void Frames(int n, float seconds = 0.1f) {
        for (int i = 0; i < n; ++i) Frame(seconds);
    }
    // Gives an empty string for a null stream, a missing emitter or a missing clip, so tests can
    // compare names without a null check.
    static std::string ClipName(AudioStream* s) {
        const engine::AudioSource* source = s ? s->GetAudioSource() : nullptr;
        return source && source->Clip() ? source->Clip()->Name() : std::string();
    }

    // Declared before the engine and therefore destroyed after it, so the folder object outlives
    // the engine.
    engine::testing::TempDir dir;
    engine::Engine e;
};

}  // namespace fletch::testing
