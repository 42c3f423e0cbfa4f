/*
 * Checks that a sound's enum value, the key built from it and the clip that the settings asset
 * files under that key agree. The first tests need no asset: they pin the key text, the numbering
 * of the enumerations and the mapping from kill effect names to sounds. The fixture tests set a
 * data folder, load AudioSettingsManager through Settings and look at the clips, the log or the
 * error text. The asset must be in place, and the log capture alive, before the load, because that
 * is when clips are resolved and warnings written.
 */
#include "core/audio/audio_settings_manager.h"

#include "core/audio/sound_enums.h"
#include "engine/assets/data_error.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/sound_synth.h"
#include "engine/core/log.h"
#include "tests/core/audio/audio_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fletch {
namespace {

namespace fs = std::filesystem;
using namespace Core;

// The asset stores only a group name and a value name, while the game plays an enum value. Both
// sides must arrive at the same string, so ClipKey("SoundGameplay", "Win") has to add the "Core."
// prefix itself. Renaming an enum type or value changes its key and cuts it off from asset entries
// that use the old name.
TEST(SoundKeys, AreNamespaceTypeAndValue) {
    EXPECT_EQ(SoundKey(SoundGameplay::Win), "Core.SoundGameplay.Win");
    EXPECT_EQ(SoundKey(SoundGameplay::LootKey), "Core.SoundGameplay.LootKey");
    EXPECT_EQ(SoundKey(SoundStartAlert::Scream3), "Core.SoundStartAlert.Scream3");
    EXPECT_EQ(SoundKey(SoundHitWithMainCar::Hit2), "Core.SoundHitWithMainCar.Hit2");
    EXPECT_EQ(SoundKey(SoundEnemyCarDestruction::BrokenWheels),
              "Core.SoundEnemyCarDestruction.BrokenWheels");
    EXPECT_EQ(SoundKey(SoundKillEffect::Frost), "Core.SoundKillEffect.Frost");
    // The asset's form meets the play's form.
    EXPECT_EQ(AudioSettingsManager::ClipKey("SoundGameplay", "Win"), SoundKey(SoundGameplay::Win));
}

// A random pick turns an index into the value of that number: values must run from 0 on.
template <SoundEnum E>
void ExpectNumberedFromZero() {
    const auto values = EnumExtensions::Values<E>();
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(static_cast<int>(values[i]), int(i)) << EnumExtensions::TypeName<E>();
}

TEST(SoundKeys, EveryEnumerationIsNumberedWithoutGaps) {
    ExpectNumberedFromZero<SoundGameplay>();
    ExpectNumberedFromZero<SoundStartAlert>();
    ExpectNumberedFromZero<SoundHitWithMainCar>();
    ExpectNumberedFromZero<SoundEnemyCarDestruction>();
    ExpectNumberedFromZero<SoundKillEffect>();
    const std::vector<std::string>& keys = AllSoundKeys();
    // The addends stand in the order of the calls above and come to 26. Adding a sound to an
    // enumeration means raising its addend here as well as extending the shipped asset.
    EXPECT_EQ(keys.size(), 11u + 3u + 2u + 4u + 6u);
    // A set drops duplicates, so equal sizes prove that no two sounds share a key.
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
}

TEST(KillEffectSounds, MapByMeaningNotByNumber) {
    struct Case {
        const char* killEffect;
        std::optional<SoundKillEffect> sound;
    };
    // The lookup is exact in spelling and case: "Freese" gives Frost but "Frost" gives nothing,
    // and "NANO" gives Nano but "Nano" gives nothing. Unknown and empty names yield nullopt, not
    // Default.
    const Case cases[] = {
        {"Default", SoundKillEffect::Default},
        {"Freese", SoundKillEffect::Frost},
        {"Electro", SoundKillEffect::Electro},
        {"Cupid", SoundKillEffect::Cupid},
        {"Poison", SoundKillEffect::Poison},
        {"NANO", SoundKillEffect::Nano},
        // Names of the sounds, not of the kill effects, have none.
        {"Frost", std::nullopt},
        {"Nano", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(KillEffectSound(c.killEffect), c.sound) << c.killEffect;
}

class AudioSettingsTest : public testing::AudioFixture {
protected:
    // The argument is pasted unchanged between the brackets of SoundDatas, so it has to be zero or
    // more JSON objects separated by commas. They all land in the one group SoundGameplay, at
    // index 0.
    void WriteAsset(const std::string& soundDatas) {
        dir.Write("Core/AudioSettingsManager.json",
                  R"({"class": "AudioSettingsManager", "SoundGroupDatas": [)"
                  R"({"GroupName": "SoundGameplay", "SoundDatas": [)" +
                      soundDatas + "]}]}");
        Settings::SetDataDir(dir.Path());
    }
    // An empty result means that the load succeeded. Exceptions other than DataError are not
    // caught and fail the test.
    std::string LoadError() {
        try {
            Settings::GetSettingsObject<AudioSettingsManager>();
        } catch (const engine::DataError& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(AudioSettingsTest, ShippedAssetGivesEverySoundAClipFromItsFile) {
    // This test reads the data folder of the source tree, not the temporary one of the fixture.
    Settings::SetDataDir(fs::path(FLETCH_SOURCE_DIR) / "data");
    engine::LogCapture log;
    const AudioSettingsManager* asset = Settings::GetSettingsObject<AudioSettingsManager>();
    ASSERT_NE(asset, nullptr);
    EXPECT_FALSE(log.Contains("missing")) << "every clip comes from data/sounds";
    // The groups are flattened into one map under the same keys the game uses. The size check
    // further down then shows that the asset has no key outside AllSoundKeys().
    std::map<std::string, std::shared_ptr<const engine::AudioClip>> clips;
    for (const SoundGroupData& g : asset->SoundGroupDatas)
        for (const SoundData& d : g.SoundDatas)
            clips[AudioSettingsManager::ClipKey(g.GroupName, d.SoundKey)] = d.AudioClip;
    for (const std::string& key : AllSoundKeys()) {
        // The key is looked up with count() first because operator[] would insert a null clip for
        // an absent key and so distort the size compared after the loop.
        ASSERT_TRUE(clips.count(key)) << key;
        ASSERT_NE(clips[key], nullptr) << key;
        EXPECT_GT(clips[key]->Length(), 0.04) << key;
    }
    EXPECT_EQ(clips.size(), AllSoundKeys().size()) << "no key the game does not play";
    // This compares the shared pointers, not the audio: both keys must hold the very same clip
    // object.
    EXPECT_TRUE(clips["Core.SoundGameplay.Alarm"] == clips["Core.SoundGameplay.CameraAlarm"])
        << "a built-in name and its file path share one clip";
}

TEST_F(AudioSettingsTest, EveryBuiltInSoundIsShippedAsAFile) {
    const fs::path sounds = fs::path(FLETCH_SOURCE_DIR) / "data" / "sounds";
    // The check runs from the recipes to the files, so a recipe added without its .wav fails here
    // even if no asset entry uses it.
    for (const engine::SoundRecipe& r : engine::BuiltInSounds()) {
        const fs::path file = sounds / (r.name + ".wav");
        ASSERT_TRUE(fs::exists(file)) << file;
        const auto clip = engine::AudioClip::Load(file);
        // The clip takes its name from the file without the extension: coin.wav becomes "coin",
        // the same name as the recipe.
        EXPECT_EQ(clip->Name(), r.name);
        EXPECT_GT(clip->FrameCount(), 0u) << file;
    }
}

TEST_F(AudioSettingsTest, MissingFileOfABuiltInSoundIsSynthesisedWithOneWarning) {
    // Three entries ask for one sound in two spellings, the bare name and the file path. The file
    // is never written, so both have to fall back to the recipe.
    WriteAsset(R"({"SoundKey": "Win", "AudioClip": "coin"},
                  {"SoundKey": "Lose", "AudioClip": "sounds/coin.wav"},
                  {"SoundKey": "Alarm", "AudioClip": "coin"})");
    engine::LogCapture log;
    const AudioSettingsManager* asset = Settings::GetSettingsObject<AudioSettingsManager>();
    ASSERT_NE(asset, nullptr);
    const std::string missing = (dir.Path() / "sounds" / "coin.wav").string();
    // Three entries lead to the same missing path, yet it is logged once, so the fallback result
    // must be reused and not made anew for each entry.
    EXPECT_EQ(log.Count(missing), 1u) << "one warning names the missing file";
    const std::vector<SoundData>& datas = asset->SoundGroupDatas.at(0).SoundDatas;
    ASSERT_EQ(datas.size(), 3u);
    EXPECT_EQ(datas[0].AudioClip->Name(), "coin");
    // The synthesiser's own sample rate is the sign that the clip was generated.
    EXPECT_EQ(datas[0].AudioClip->SampleRate(), engine::kSynthSampleRate);
    EXPECT_EQ(datas[0].AudioClip, datas[1].AudioClip);
    EXPECT_EQ(datas[0].AudioClip, datas[2].AudioClip);
    // The spelling from the asset is kept in AudioClipName even though the clip itself is named
    // "coin".
    EXPECT_EQ(datas[1].AudioClipName, "sounds/coin.wav");
}

TEST_F(AudioSettingsTest, FileOfABuiltInSoundWinsOverSynthesis) {
    WriteTone("sounds/coin.wav", 0.25);
    WriteAsset(R"({"SoundKey": "Win", "AudioClip": "coin"})");
    engine::LogCapture log;
    const AudioSettingsManager* asset = Settings::GetSettingsObject<AudioSettingsManager>();
    const auto& clip = asset->SoundGroupDatas.at(0).SoundDatas.at(0).AudioClip;
    // Rate and length belong to the tone written above, which shows that the file was read
    // although "coin" also has a recipe.
    EXPECT_EQ(clip->SampleRate(), 1000);
    EXPECT_NEAR(clip->Length(), 0.25, 1e-9);
    EXPECT_FALSE(log.Contains("missing"));
}

TEST_F(AudioSettingsTest, BadEntriesNameTheFileAndTheField) {
    // The file exists and ends in .wav, so it gets past the checks on name and existence and fails
    // only when its content is read.
    dir.Write("sounds/broken.wav", "this is no RIFF file");
    struct Case {
        const char* soundDatas;
        std::vector<std::string> fragments;
    };
    // The index in a fragment is the entry's position in SoundDatas; the duplicate is reported at
    // [1] and points back to [0]. A missing custom.wav is an error while a missing coin.wav is
    // not, because only a built-in name has a recipe to fall back on.
    const Case cases[] = {
        {R"({"SoundKey": "Win", "AudioClip": "kaboom"})",
         {"SoundDatas[0].AudioClip", "kaboom", "coin"}},
        {R"({"SoundKey": "Win", "AudioClip": "sounds/short.mp3"})",
         {"SoundDatas[0].AudioClip", "not a .wav file"}},
        {R"({"SoundKey": "Win", "AudioClip": "sounds/custom.wav"})",
         {"SoundDatas[0].AudioClip", "custom.wav does not exist"}},
        {R"({"SoundKey": "Win", "AudioClip": "/tmp/short.wav"})",
         {"SoundDatas[0].AudioClip", "relative to the data folder"}},
        {R"({"SoundKey": "Win", "AudioClip": ""})", {"SoundDatas[0].AudioClip", "empty"}},
        {R"({"SoundKey": "Win"})", {"SoundDatas[0].AudioClip"}},
        {R"({"SoundKey": "Win", "AudioClip": "coin"}, {"SoundKey": "Win", "AudioClip": "thud"})",
         {"SoundDatas[1].SoundKey", "Core.SoundGameplay.Win", "given twice", "SoundDatas[0]"}},
        {R"({"SoundKey": "Win", "AudioClip": "coin", "Volume": 0.5})", {"Volume"}},
        {R"({"SoundKey": "Win", "AudioClip": "sounds/broken.wav"})", {"broken.wav"}},
    };
    for (const Case& c : cases) {
        WriteAsset(c.soundDatas);
        // If a bad entry loaded after all, the error would be empty and the search for the file
        // name below would fail.
        const std::string error = LoadError();
        EXPECT_NE(error.find("AudioSettingsManager.json"), std::string::npos) << error;
        for (const std::string& f : c.fragments)
            EXPECT_NE(error.find(f), std::string::npos) << c.soundDatas << "\n -> " << error;
    }
}

TEST_F(AudioSettingsTest, AbsentFieldsKeepTheirInitialValues) {
    // The first group lacks its name and its sound lacks a key; the second group lacks its list.
    // The clip is given because, unlike these fields, it may not be left out.
    dir.Write("Core/AudioSettingsManager.json",
              R"({"class": "AudioSettingsManager", "SoundGroupDatas": [
                   {"SoundDatas": [{"AudioClip": "coin"}]}, {"GroupName": "Empty"}]})");
    Settings::SetDataDir(dir.Path());
    const AudioSettingsManager* asset = Settings::GetSettingsObject<AudioSettingsManager>();
    ASSERT_EQ(asset->SoundGroupDatas.size(), 2u);
    // The initial values are the field names themselves, so a forgotten name shows up as the
    // literal text "GroupName" or "SoundKey".
    EXPECT_EQ(asset->SoundGroupDatas[0].GroupName, "GroupName");
    EXPECT_EQ(asset->SoundGroupDatas[0].SoundDatas.at(0).SoundKey, "SoundKey");
    EXPECT_TRUE(asset->SoundGroupDatas[1].SoundDatas.empty());
}

}  // namespace
}  // namespace fletch
