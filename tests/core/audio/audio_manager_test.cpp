/*
 * Checks AudioManager through its results: volumes go in through the static setters or the
 * preference store, sounds through the play calls, and the outcome is read from the emitter, the
 * group and the pool. A stream leaves the pool when its sound starts, is listed in its Sound or
 * Music group while it plays, and on ending or Stop runs its callbacks and goes back. The group
 * volume multiplies the volume of each stream, while the master volume acts on the listener. Time
 * passes only through Frame and Frames, so the clip lengths of the fixture decide when a sound
 * ends.
 */
#include "core/audio/audio_manager.h"

#include "core/audio/audio_settings_manager.h"
#include "core/pools/pool.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/scene/scene_camera.h"
#include "tests/core/audio/audio_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fletch {
namespace {

using Core::SoundGameplay;
using Core::SoundKillEffect;
using Core::SoundStartAlert;
using Core::SoundType;

// The game's kill effects, as the game declares them.
enum class KillEffect { Default = 0, Freese = 1, Electro = 2, Cupid = 3, Poison = 4, NANO = 5 };

}  // namespace

// Two names differ from the keys in the settings asset, Freese from Frost and NANO from Nano, and
// the numeric order differs from the order of the entries there as well. The kill effect test
// checks that each value still reaches its clip.
template <>
struct EnumNames<KillEffect> {
    static constexpr std::string_view TypeName = "KillEffect";
    static constexpr std::array<EnumEntry<KillEffect>, 6> Values{{
        {KillEffect::Default, "Default"},
        {KillEffect::Freese, "Freese"},
        {KillEffect::Electro, "Electro"},
        {KillEffect::Cupid, "Cupid"},
        {KillEffect::Poison, "Poison"},
        {KillEffect::NANO, "NANO"},
    }};
};

namespace {

class AudioManagerTest : public testing::AudioFixture {
protected:
    // Creates the service at its first use, so a test can store volumes or start a log capture
    // before the service starts. Group and ThePool go through here and may therefore be the call
    // that creates it.
    AudioManager& Service() {
        if (!_service) _service = MakeService();
        return *_service;
    }
    AudioStreamGroup& Group(SoundType t) { return *Service().GetGroup(t); }
    Pool& ThePool() { return *Service().PoolAudioSources(); }

private:
    AudioManager* _service = nullptr;
};

TEST_F(AudioManagerTest, VolumesReadOneWhenNothingIsStored) {
    EXPECT_EQ(AudioManager::MasterVolume(), 1.0f);
    EXPECT_EQ(AudioManager::SoundVolume(), 1.0f);
    EXPECT_EQ(AudioManager::MusicVolume(), 1.0f);
    // Written directly under the key and not through SetSoundVolume, so the asset can get the
    // value only from the store.
    engine::Prefs::SetFloat("SoundVolume", 0.25f);
    const AudioSettingsManager* asset = Settings::GetSettingsObject<AudioSettingsManager>();
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->SoundVolume(), 0.25f) << "the asset reads the stored volume";
}

TEST_F(AudioManagerTest, VolumeWritesAreClampedBeforeTheyAreStored) {
    struct Case {
        float written;
        float stored;
    };
    // NaN has a case of its own because every ordered comparison with it is false, so a clamp made
    // of plain comparisons can let it through. It has to be stored as 0.
    const Case cases[] = {{1.5f, 1.0f},  {-0.2f, 0.0f},
                          {-0.5f, 0.0f}, {3.0f, 1.0f},
                          {0.3f, 0.3f},  {0.0f, 0.0f},
                          {1.0f, 1.0f},  {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    using Setter = void (*)(float);
    // The setters are static, so plain function pointers are enough, and no service is created in
    // this test: storing a volume works without one.
    const std::pair<const char*, Setter> keys[] = {
        {"MasterVolume", &AudioManager::SetMasterVolume},
        {"SoundVolume", &AudioManager::SetSoundVolume},
        {"MusicVolume", &AudioManager::SetMusicVolume},
    };
    for (const auto& [key, set] : keys) {
        for (const Case& c : cases) {
            set(c.written);
            // The fallback of -1 is not an expected value in any case, so a write that never
            // reached the store cannot pass.
            EXPECT_EQ(engine::Prefs::GetFloat(key, -1.0f), c.stored) << key << " <- " << c.written;
        }
    }
}

TEST_F(AudioManagerTest, MasterVolumeIsTheListenerVolume) {
    // Stored before the service exists, so the listener can get 0.3 only from the start of the
    // service.
    AudioManager::SetMasterVolume(0.3f);
    Service();
    engine::AudioSystem& audio = engine::AudioSystem::Of(e);
    EXPECT_FLOAT_EQ(audio.ListenerVolume(), 0.3f) << "set from the store at start";
    AudioStream* s = Service().PlaySound(SoundGameplay::Lose);
    AudioManager::SetMasterVolume(1.7f);
    EXPECT_EQ(audio.ListenerVolume(), 1.0f);
    AudioManager::SetMasterVolume(0.5f);
    EXPECT_EQ(s->GetAudioSource()->Volume(), 1.0f) << "the master acts through the listener only";
    // The stream volume of 1.0 times the listener volume of 0.5.
    EXPECT_FLOAT_EQ(s->GetAudioSource()->EffectiveGain(), 0.5f);
}

TEST_F(AudioManagerTest, StoredGroupVolumesApplyToNewStreams) {
    AudioManager::SetSoundVolume(0.5f);
    AudioManager::SetMusicVolume(0.25f);
    EXPECT_FLOAT_EQ(Group(SoundType::Sound).GroupVolume(), 0.5f);
    EXPECT_FLOAT_EQ(Group(SoundType::Music).GroupVolume(), 0.25f);
    AudioStream* sound = Service().PlaySound(SoundGameplay::Lose, SoundSettings(true, 0.8f));
    AudioStream* music = Service().PlayMusic(SoundGameplay::Lose);
    // The group volume times the stream's own: 0.5 * 0.8 = 0.4. The music is played without
    // settings, at a volume of 1, and so gets the bare 0.25 of its group.
    EXPECT_FLOAT_EQ(sound->GetAudioSource()->Volume(), 0.4f);
    EXPECT_FLOAT_EQ(music->GetAudioSource()->Volume(), 0.25f);
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_TRUE(sound->GetAudioSource()->IsPlaying()) << "the returned stream already plays";
}

TEST_F(AudioManagerTest, SoundVolumeChangeReachesPlayingSoundsButNotMusic) {
    AudioStream* half = Service().PlaySound(SoundGameplay::Lose, SoundSettings(true, 0.5f));
    AudioStream* full = Service().PlaySound(SoundGameplay::Alarm, SoundSettings(true, 1.0f));
    AudioStream* music = Service().PlayMusic(SoundGameplay::Lose, SoundSettings(true, 0.8f));
    AudioManager::SetSoundVolume(0.4f);
    // Each stream keeps its own factor: 0.5 * 0.4 = 0.2 and 1.0 * 0.4 = 0.4. The music stays at
    // 0.8 because its group volume is still 1.
    EXPECT_FLOAT_EQ(half->GetAudioSource()->Volume(), 0.2f);
    EXPECT_FLOAT_EQ(full->GetAudioSource()->Volume(), 0.4f);
    EXPECT_FLOAT_EQ(music->GetAudioSource()->Volume(), 0.8f);
    AudioStream* later = Service().PlaySound(SoundGameplay::Win, SoundSettings(true, 0.5f));
    EXPECT_FLOAT_EQ(later->GetAudioSource()->Volume(), 0.2f) << "later streams use the new volume";

    AudioManager::SetMusicVolume(0.5f);
    // Now 0.8 * 0.5 = 0.4 for the music. The full sound reads 0.4 too, but from its own group,
    // which this call must leave alone.
    EXPECT_FLOAT_EQ(music->GetAudioSource()->Volume(), 0.4f);
    EXPECT_FLOAT_EQ(full->GetAudioSource()->Volume(), 0.4f);

    // A stream that completed no longer follows the group.
    Frames(7);  // "short" (0.5 s) has ended
    ASSERT_FALSE(later->IsPlaying());
    AudioManager::SetSoundVolume(1.0f);
    // Both 2 s sounds have played for only 0.7 s, so they are still in the group and follow it
    // back to 1.0.
    EXPECT_FLOAT_EQ(full->GetAudioSource()->Volume(), 1.0f);
    EXPECT_EQ(Group(SoundType::Sound).PlayingCount(), 2u)
        << "the two sounds still playing follow the group, the one that ended does not";
}

TEST_F(AudioManagerTest, PlayFindsTheClipOfItsKeyAndLogsTheKey) {
    engine::LogCapture log;
    AudioStream* s = Service().PlaySound(SoundGameplay::Win);
    EXPECT_EQ(ClipName(s), "short");
    EXPECT_TRUE(log.Contains("Core.SoundGameplay.Win"));

    // The service is already running here, so it must look up the switch again at the next play
    // and not keep the value from its start.
    WriteOtherSettings(false);
    log.Clear();
    Service().PlaySound(SoundGameplay::Lose);
    EXPECT_FALSE(log.Contains("Core.SoundGameplay.Lose")) << "the debug switch is off";
}

TEST_F(AudioManagerTest, OneShotCompletesOnceAndGoesBackToThePool) {
    int completions = 0;
    AudioStream* s = Service().PlaySound(SoundGameplay::Win);
    // The callbacks add 1 and 10, so the sum tells which of them ran and how often: 11 means each
    // ran once. The chained call also shows that a second OnComplete adds a callback and does not
    // replace the first.
    s->OnComplete([&] { ++completions; })->OnComplete([&] { completions += 10; });
    engine::SceneObject* object = &s->GetSceneObject();
    EXPECT_EQ(Group(SoundType::Sound).PlayingAudioStreams(), std::vector<AudioStream*>{s});
    Frames(4);  // 0.4 s of 0.5 s
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(ThePool().IsOut(object));
    Frames(3);
    EXPECT_EQ(completions, 11);
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_TRUE(ThePool().IsFree(object));
    EXPECT_EQ(Group(SoundType::Sound).PlayingCount(), 0u);
    Frames(10);
    EXPECT_EQ(completions, 11) << "callbacks run once";

    // Streams are reused, so a pointer kept past completion can come to stand for a different
    // sound: s now plays the long clip.
    AudioStream* again = Service().PlaySound(SoundGameplay::Lose);
    EXPECT_EQ(again, s) << "the free stream is used again";
    EXPECT_EQ(ThePool().AllCount(), 1u);
    EXPECT_EQ(ClipName(again), "long");
}

TEST_F(AudioManagerTest, PoolGrowsOnlyForSoundsPlayingAtOnce) {
    Pool& pool = ThePool();
    EXPECT_EQ(pool.GetSceneObject().Name(), "PoolAudioSources");
    EXPECT_TRUE(e.SurvivesSceneLoad(pool.GetSceneObject()));
    EXPECT_EQ(pool.AllCount(), 0u) << "no emitter before the first play";

    std::set<AudioStream*> first;
    // A set of three proves that sounds playing at once get three different streams.
    for (int i = 0; i < 3; ++i) first.insert(Service().PlaySound(SoundGameplay::Win));
    EXPECT_EQ(first.size(), 3u);
    Frames(7);
    EXPECT_EQ(pool.DisabledCount(), 3u);
    for (int round = 0; round < 5; ++round) {
        std::set<AudioStream*> next;
        for (int i = 0; i < 3; ++i) next.insert(Service().PlaySound(SoundGameplay::Win));
        // Sets compare without regard to the order of the plays, so the pool may hand out its free
        // streams in any order as long as it adds no new one.
        EXPECT_EQ(next, first);
        Frames(7);
    }
    EXPECT_EQ(pool.AllCount(), 3u);
}

TEST_F(AudioManagerTest, LoopedSoundPlaysUntilItsGroupIsStopped) {
    std::vector<std::string> completed;
    AudioStream* alarm =
        Service().PlaySound(SoundGameplay::Alarm, SoundSettings(true, 0.25f, true));
    alarm->OnComplete([&] { completed.push_back("alarm"); });
    AudioStream* lose = Service().PlaySound(SoundGameplay::Lose);
    lose->OnComplete([&] { completed.push_back("lose"); });
    AudioStream* music = Service().PlayMusic(SoundGameplay::Lose, SoundSettings(true, 1, true));
    music->OnComplete([&] { completed.push_back("music"); });
    Frames(20, 0.25f);  // 5 s: the 2 s clip has looped twice
    EXPECT_EQ(completed, std::vector<std::string>{"lose"});
    EXPECT_TRUE(alarm->IsPlaying());
    EXPECT_TRUE(alarm->GetAudioSource()->IsPlaying());

    AudioStream* win = Service().PlaySound(SoundGameplay::Win);
    win->OnComplete([&] { completed.push_back("win"); });
    // The win sound started with no frame in between, so it is still playing and is stopped
    // together with the alarm, while lose ended by itself earlier.
    Service().StopPlayingGroup(SoundType::Sound);
    EXPECT_EQ(completed, (std::vector<std::string>{"lose", "win", "alarm"}))
        << "stopped from the last started to the first, each once";
    EXPECT_EQ(Group(SoundType::Sound).PlayingCount(), 0u);
    EXPECT_TRUE(ThePool().IsFree(&alarm->GetSceneObject()));
    EXPECT_TRUE(ThePool().IsFree(&win->GetSceneObject()));
    EXPECT_FALSE(alarm->GetAudioSource()->IsPlaying());
    EXPECT_TRUE(music->IsPlaying()) << "music is a group of its own";
    // A few more frames show that the stopped streams do not complete a second time.
    Frames(5);
    EXPECT_EQ(completed.size(), 3u);

    Service().StopPlayingGroup(SoundType::Music);
    EXPECT_EQ(completed.back(), "music");
    EXPECT_EQ(ThePool().ActiveCount(), 0u);
}

TEST_F(AudioManagerTest, CompletionCallbacksRunOnceEvenWhenOneStopsTheStreamAgain) {
    int runs = 0;
    AudioStream* s = Service().PlaySound(SoundGameplay::Lose);
    s->OnComplete([&] {
        ++runs;
        // This call arrives while the outer Stop is still running the callbacks. The stream has to
        // count as finished by then, or the callback would call itself without end.
        s->Stop();  // again, from inside its own completion
    });
    s->Stop();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(ThePool().IsFree(&s->GetSceneObject()));
    EXPECT_EQ(Group(SoundType::Sound).PlayingCount(), 0u);
}

TEST_F(AudioManagerTest, StopAllSurvivesCallbacksThatStopOtherStreams) {
    AudioStream* a = Service().PlaySound(SoundGameplay::Lose);
    AudioStream* b = Service().PlaySound(SoundGameplay::Lose);
    AudioStream* c = Service().PlaySound(SoundGameplay::Lose);
    int completions = 0;
    for (AudioStream* s : {a, b}) s->OnComplete([&] { ++completions; });
    // The group is stopped from the last stream to the first, so c completes while a and b are
    // still listed at indices 0 and 1. Once the callback has removed a, only index 0 is left, and
    // a loop that simply went on to index 1 would read past the end.
    c->OnComplete([&] {
        ++completions;
        a->Stop();  // leaves b alone at index 0
    });
    Service().StopPlayingGroup(SoundType::Sound);
    // One completion each: c from the loop, a from inside the callback of c, and b from the rest
    // of the loop.
    EXPECT_EQ(completions, 3);
    EXPECT_EQ(Group(SoundType::Sound).PlayingCount(), 0u);
    EXPECT_EQ(ThePool().ActiveCount(), 0u);
}

TEST_F(AudioManagerTest, RandomSoundPicksEveryValueEvenly) {
    std::map<std::string, int> counts;
    const int plays = 3000;
    for (int i = 0; i < plays; ++i) {
        AudioStream* s = Service().PlayRandomSound<SoundStartAlert>();
        ++counts[ClipName(s)];
        s->Stop();
    }
    // Asserted before the loop, because counts[name] would add a missing name with a count of 0.
    // It also rules out plays without a clip, which would be counted under an empty name.
    ASSERT_EQ(counts.size(), 3u);
    // Each count has a mean of 3000 / 3 = 1000 and a standard deviation of sqrt(3000 * 1/3 * 2/3),
    // about 26, so 900 to 1100 is accepted.
    for (const char* name : {"scream1", "scream2", "scream3"})
        EXPECT_NEAR(counts[name], plays / 3, 100) << name;  // about 4 standard deviations
    EXPECT_EQ(ThePool().AllCount(), 1u) << "each stopped stream went back for the next";
}

TEST_F(AudioManagerTest, KillEffectPlaysTheSoundOfTheSameMeaning) {
    struct Case {
        KillEffect effect;
        const char* clip;
    };
    const Case cases[] = {
        {KillEffect::Default, "kill_default"}, {KillEffect::Freese, "kill_frost"},
        {KillEffect::Electro, "kill_electro"}, {KillEffect::Cupid, "kill_cupid"},
        {KillEffect::Poison, "kill_poison"},   {KillEffect::NANO, "kill_nano"},
    };
    for (const Case& c : cases) {
        AudioStream* s = Service().PlayKillEffectSound(c.effect);
        EXPECT_EQ(ClipName(s), c.clip) << int(c.effect);
        // A null stream has already failed the comparison above with an empty name; the check lets
        // the remaining cases run.
        if (s) s->Stop();
    }
    const size_t made = ThePool().AllCount();
    // 6 is one past the last enumerator. The cast itself is valid because the enum has int as its
    // underlying type.
    EXPECT_EQ(Service().PlayKillEffectSound(static_cast<KillEffect>(6)), nullptr);
    EXPECT_EQ(ThePool().AllCount(), made) << "nothing is taken for an effect without a sound";
    EXPECT_EQ(ThePool().ActiveCount(), 0u);
}

TEST_F(AudioManagerTest, SecondServiceDestroysItselfAndChangesNothing) {
    AudioManager* first = &Service();
    Frame();
    // Made with MakeService directly, since Service() would return the first one again.
    AudioManager* second = MakeService("AudioManager (2)");
    EXPECT_EQ(AudioManager::Instance(), first);
    EXPECT_FALSE(second->IsInitialized());
    // A Ref and not a plain pointer, because the object is gone after the next frame and IsAlive
    // must still be answerable then.
    engine::Ref<engine::SceneObject> secondObject(&second->GetSceneObject());
    Frame();
    EXPECT_FALSE(secondObject.IsAlive());
    EXPECT_EQ(AudioManager::Instance(), first);
    EXPECT_EQ(first->GetGroup(SoundType::Sound), &Group(SoundType::Sound));
    // Counts the pool objects among the roots: a second one would mean that the extra service had
    // set itself up before it went away.
    int pools = 0;
    for (engine::SceneObject* root : e.RootObjects())
        if (root->Name() == "PoolAudioSources") ++pools;
    EXPECT_EQ(pools, 1);
    EXPECT_NE(first->PlaySound(SoundGameplay::Win), nullptr);
}

TEST_F(AudioManagerTest, KeyWithoutClipPlaysNothingAndItsStreamComesBack) {
    engine::LogCapture log;
    // The capture is already running when the service starts, so that the messages from its start
    // are caught too.
    Service();
    EXPECT_TRUE(log.Contains("Core.SoundGameplay.OffCamera")) << "the missing keys at start";
    log.Clear();
    int completions = 0;
    AudioStream* s = Service().PlaySound(SoundGameplay::CameraAlarm);
    ASSERT_NE(s, nullptr);
    s->OnComplete([&] { ++completions; });
    EXPECT_FALSE(s->GetAudioSource()->IsPlaying());
    // The same key is played again and stopped at once, to show that its message is not logged a
    // second time.
    Service().PlaySound(SoundGameplay::CameraAlarm)->Stop();
    EXPECT_EQ(log.Count("no clip for the sound Core.SoundGameplay.CameraAlarm"), 1u)
        << "named once";
    // A stream without a clip has nothing to wait for and completes at the next frame, which is
    // late enough for the caller to have attached its callback.
    Frame();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(ThePool().ActiveCount(), 0u);
}

TEST_F(AudioManagerTest, SettingsReachTheEmitter) {
    engine::SceneObject* target = e.CreateObject("Enemy");
    target->GetTransform().SetPosition({3, 1, 2});
    // The arguments in order: whether the sound is global, volume, loop, pitch, minimum and
    // maximum distance, and the object to play on. A first argument of false gives a spatial blend
    // of 1.
    AudioStream* s = Service().PlaySound(
        SoundGameplay::Lose, SoundSettings(false, 0.7f, true, 1.5f, 2.0f, 40.0f, target));
    const engine::AudioSource& src = *s->GetAudioSource();
    EXPECT_EQ(src.SpatialBlend(), 1.0f);
    EXPECT_TRUE(src.Loop());
    EXPECT_FLOAT_EQ(src.Pitch(), 1.5f);
    EXPECT_EQ(src.MinDistance(), 2.0f);
    EXPECT_EQ(src.MaxDistance(), 40.0f);
    EXPECT_FLOAT_EQ(src.Volume(), 0.7f);
    EXPECT_EQ(src.GetTransform().Parent(), &target->GetTransform());
    EXPECT_EQ(src.GetTransform().Position(), glm::vec3(3, 1, 2));

    // Without PlayOnObject it keeps the pool as parent, at the pool's origin.
    s->Stop();
    AudioStream* global = Service().PlaySound(SoundGameplay::Lose);
    // The same stream comes back, so the checks below show that blend, loop and parent from the
    // earlier play have been replaced.
    EXPECT_EQ(global, s);
    EXPECT_EQ(global->GetAudioSource()->SpatialBlend(), 0.0f);
    EXPECT_FALSE(global->GetAudioSource()->Loop());
    EXPECT_EQ(global->GetTransform().Parent(), &ThePool().GetTransform());
    EXPECT_EQ(global->GetTransform().LocalPosition(), glm::vec3(0.0f));
}

TEST_F(AudioManagerTest, PositionalSoundIsHeardFromTheMainCamera) {
    engine::SceneObject* cam = e.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<engine::SceneCamera>();
    // An untagged camera of lower depth elsewhere: the tagged one is the main camera.
    engine::SceneObject* other = e.CreateObject("Other Camera");
    other->AddComponent<engine::SceneCamera>()->depth = -1;
    other->GetTransform().SetPosition({100, 0, 0});
    engine::SceneObject* enemy = e.CreateObject("Enemy");
    enemy->GetTransform().SetPosition({-4, 0, 0});
    AudioManager::SetSoundVolume(0.5f);
    AudioStream* positional =
        Service().PlaySound(SoundGameplay::Lose, SoundSettings(false, 1, false, 1, 1, 500, enemy));
    // Placed on the same enemy but global, so its gain and pan must ignore the position.
    AudioStream* global =
        Service().PlaySound(SoundGameplay::Lose, SoundSettings(true, 1, false, 1, 1, 500, enemy));
    Frame();
    // The camera is at the origin and the enemy 4 m away. With a minimum distance of 1 the gain
    // falls to 1/4, and the group volume of 0.5 makes it 0.125.
    EXPECT_NEAR(positional->GetAudioSource()->EffectiveGain(), 0.5f / 4.0f, 1e-4);
    EXPECT_NEAR(positional->GetAudioSource()->EffectivePan(), -1.0f, 1e-4) << "on the left";
    EXPECT_NEAR(global->GetAudioSource()->EffectiveGain(), 0.5f, 1e-4);
    EXPECT_NEAR(global->GetAudioSource()->EffectivePan(), 0.0f, 1e-4);

    // The camera turns round and the enemy walks up to 2 m: the sound moves with both.
    cam->GetTransform().SetRotation(glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0)));
    enemy->GetTransform().SetPosition({-2, 0, 0});
    Frame();
    // At 2 m the gain is 0.5 / 2 = 0.25. After the half turn about the vertical axis the enemy at
    // x = -2 lies to the right, so the pan changes its sign.
    EXPECT_NEAR(positional->GetAudioSource()->EffectiveGain(), 0.5f / 2.0f, 1e-4);
    EXPECT_NEAR(positional->GetAudioSource()->EffectivePan(), 1.0f, 1e-4);
}

TEST_F(AudioManagerTest, StreamDestroyedWithItsParentIsDroppedSafely) {
    engine::SceneObject* level = e.CreateObject("Level");
    int completions = 0;
    // Playing on level makes the emitter a child of that object, so destroying level takes the
    // stream with it while the group still lists it.
    AudioStream* s =
        Service().PlaySound(SoundGameplay::Alarm, SoundSettings(false, 1, true, 1, 1, 500, level));
    s->OnComplete([&] { ++completions; });
    AudioStream* survivor = Service().PlaySound(SoundGameplay::Lose, SoundSettings(true, 0.5f));
    e.Destroy(level);
    Frame();
    EXPECT_EQ(Group(SoundType::Sound).PlayingAudioStreams(), std::vector<AudioStream*>{survivor});
    // A volume change goes to the playing streams of the group, so it must no longer touch the
    // destroyed one. The survivor gets 0.5 * 0.5 = 0.25.
    AudioManager::SetSoundVolume(0.5f);
    EXPECT_FLOAT_EQ(survivor->GetAudioSource()->Volume(), 0.25f);
    EXPECT_EQ(Group(SoundType::Sound).PlayingCount(), 1u);
    Service().StopPlayingGroup(SoundType::Sound);
    EXPECT_EQ(completions, 0) << "a destroyed stream never completes";
    // The pool must hand out a live stream here and not the destroyed one.
    AudioStream* next = Service().PlaySound(SoundGameplay::Win);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(ClipName(next), "short");
}

TEST_F(AudioManagerTest, MissingAssetLeavesEverySoundSilent) {
    std::filesystem::remove(dir.Path() / "Core/AudioSettingsManager.json");
    // Drops any cached copy, so that the removed asset is really looked for again. This has to
    // come before the first Service() call, since the service uses the asset when it starts.
    Settings::SetDataDir(dir.Path());
    engine::LogCapture log;
    AudioStream* s = Service().PlaySound(SoundGameplay::Win);
    EXPECT_TRUE(log.Contains("no AudioSettingsManager asset"));
    // Even without the asset the play call returns a stream, so a caller can chain OnComplete or
    // Stop, and the next frame gives the stream back to the pool.
    ASSERT_NE(s, nullptr);
    Frame();
    EXPECT_EQ(ThePool().ActiveCount(), 0u);
}

}  // namespace
}  // namespace fletch
