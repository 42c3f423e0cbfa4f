/*
 * Starts the game from its settings files and checks that the AudioManager service appears without
 * being created by the test and outlives the first scene change. Init holds just an Initializer,
 * and Game is the scene that the written settings name as the next to load. The test loads Init,
 * steps one frame, then steps on until Game is active.
 */
#include "core/audio/audio_manager.h"

#include "core/pools/pool.h"
#include "core/settings/initializer.h"
#include "tests/core/audio/audio_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace fletch {
namespace {

class AudioBootstrapTest : public testing::AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        // Called here and again in TearDown, so that start-up state does not pass from one test to
        // another.
        Initializer::ResetForTests();
        dir.Write("Core/InitializeSettingsManager.json",
                  R"({"class": "InitializeSettingsManager", "MonoUpdator": true})");
        dir.Write("Core/SceneSettingsManager.json",
                  R"({"class": "SceneSettingsManager", "LoadSceneAfterInitialize": "Game"})");
        // Set again after the writes, because this drops cached assets.
        Settings::SetDataDir(dir.Path());
        e.RegisterScene({"Init", {[](engine::Engine& en) {
                             en.CreateObject("Initializer")->AddComponent<Initializer>();
                         }}});
        e.RegisterScene({"Game", {[](engine::Engine& en) { en.CreateObject("GameManager"); }}});
    }
    void TearDown() override {
        Initializer::ResetForTests();
        AudioFixture::TearDown();
    }
};

TEST_F(AudioBootstrapTest, StartUpMakesTheServiceRightAfterTheSceneManager) {
    e.LoadScene("Init");
    Frame();
    AudioManager* audio = AudioManager::Instance();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->GetSceneObject().Name(), "AudioManager");
    EXPECT_TRUE(audio->IsInitialized());

    std::vector<std::string> names;
    for (engine::SceneObject* root : e.RootObjects()) names.push_back(root->Name());
    const auto scene = std::find(names.begin(), names.end(), "SceneManager");
    ASSERT_NE(scene, names.end());
    ASSERT_NE(scene + 1, names.end());
    EXPECT_EQ(*(scene + 1), "AudioManager");

    // A sound started in Init plays on across the change to Game.
    AudioStream* lose = audio->PlaySound(Core::SoundGameplay::Lose);
    // At most five frames of 0.1 s pass, so the 2 s clip cannot have ended by itself when it is
    // checked below.
    for (int i = 0; i < 5 && e.ActiveSceneName() != "Game"; ++i) Frame();
    ASSERT_EQ(e.ActiveSceneName(), "Game");
    EXPECT_EQ(AudioManager::Instance(), audio);
    EXPECT_TRUE(lose->IsPlaying());
    EXPECT_TRUE(lose->GetAudioSource()->IsPlaying());
    EXPECT_NE(e.Find("PoolAudioSources"), nullptr);
}

}  // namespace
}  // namespace fletch
