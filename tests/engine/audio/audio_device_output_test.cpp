// The device over SDL_mixer with SDL's "dummy" driver: a real mixer and real channels, no
// sound card needed.

#include "engine/audio/audio_device.h"

#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace engine {
namespace {

// Builds a sine with a peak of 8000 in interleaved 16-bit samples. Dividing the index by the
// channel count gives the frame, so both channels of a stereo tone hold the same value. Each frame
// advances the phase by 0.05, which at 44100 Hz is a tone of about 351 Hz.
std::shared_ptr<const AudioClip> Tone(double seconds, int channels, int rate) {
    const size_t frames = size_t(std::lround(seconds * rate));
    std::vector<std::int16_t> samples(frames * size_t(channels));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::int16_t(8000.0 * std::sin(double(i / size_t(channels)) * 0.05));
    return AudioClip::Create("tone", std::move(samples), channels, rate);
}

// Opens a device on real mixer channels for each test, limited to two voices so that a third
// emitter has to compete for one.
struct MixerDevice : ::testing::Test {
    AudioDevice device;
    AudioListener listener;
    void SetUp() override {
        // SDL picks its driver when audio is initialised, so the variable has to be set before
        // Open.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        AudioDeviceSettings settings;
        settings.voices = 2;
        ASSERT_TRUE(device.Open(false, settings));
    }
};

TEST_F(MixerDevice, OpensTheDummyDriver) {
    EXPECT_FALSE(device.IsNull());
    EXPECT_EQ(device.DriverName(), "dummy");
    EXPECT_EQ(device.ActiveVoices(), 0);
}

TEST_F(MixerDevice, PlayTakesAChannelAndStopGivesItBack) {
    auto e = device.CreateEmitter();
    e->SetClip(Tone(2.0, 1, 22050));
    e->Play();
    EXPECT_TRUE(e->HasVoice());
    EXPECT_EQ(device.ActiveVoices(), 1);
    device.Update(0.1f, listener);
    EXPECT_TRUE(e->HasVoice());
    e->Pause();
    EXPECT_FALSE(e->HasVoice()) << "a paused emitter frees its channel";
    e->UnPause();
    EXPECT_TRUE(e->HasVoice());
    e->Stop();
    EXPECT_FALSE(e->HasVoice());
    EXPECT_EQ(device.ActiveVoices(), 0);
}

TEST_F(MixerDevice, EmittersBeyondTheChannelsPlaySilentlyUntilOneFrees) {
    std::vector<std::unique_ptr<AudioEmitter>> emitters;
    for (int i = 0; i < 3; ++i) {
        emitters.push_back(device.CreateEmitter());
        emitters.back()->SetClip(Tone(2.0, 2, 44100));
        emitters.back()->SetLoop(true);
        emitters.back()->Play();
    }
    EXPECT_TRUE(emitters[0]->HasVoice());
    EXPECT_TRUE(emitters[1]->HasVoice());
    EXPECT_FALSE(emitters[2]->HasVoice()) << "equally loud: no channel is taken";
    EXPECT_TRUE(emitters[2]->IsPlaying());
    // The first two emitters hold both voices. The third is advanced by the step given to Update,
    // so half a second passes for it as well.
    device.Update(0.5f, listener);
    EXPECT_NEAR(emitters[2]->Time(), 0.5, 1e-6) << "its time runs on without a channel";
    emitters[0]->Stop();
    // The Stop leaves one voice free; by the end of this Update the waiting emitter must have it.
    device.Update(0.1f, listener);
    EXPECT_TRUE(emitters[2]->HasVoice()) << "it is heard from where it is";
    EXPECT_EQ(device.ActiveVoices(), 2);
}

TEST_F(MixerDevice, AQuieterEmitterGivesWayToALouderOne) {
    auto quiet1 = device.CreateEmitter();
    auto quiet2 = device.CreateEmitter();
    auto loud = device.CreateEmitter();
    for (AudioEmitter* e : {quiet1.get(), quiet2.get(), loud.get()})
        e->SetClip(Tone(2.0, 1, 44100));
    quiet1->SetVolume(0.2f);
    quiet2->SetVolume(0.1f);
    quiet1->Play();
    quiet2->Play();
    // Both voices are taken at volumes 0.2 and 0.1, so starting a louder emitter has to evict one.
    // This is settled inside Play: no Update follows before the checks.
    loud->Play();
    EXPECT_TRUE(loud->HasVoice());
    EXPECT_TRUE(quiet1->HasVoice());
    EXPECT_FALSE(quiet2->HasVoice()) << "the quietest gave way";
    EXPECT_TRUE(quiet2->IsPlaying());
}

TEST_F(MixerDevice, PitchLoopAndSeekChangesKeepTheChannel) {
    // A tiny conversion cache: every new pitch drops the previous conversion.
    device.Close();
    AudioDeviceSettings settings;
    settings.pitchCacheBytes = 1;
    ASSERT_TRUE(device.Open(false, settings));
    auto e = device.CreateEmitter();
    e->SetClip(Tone(1.0, 2, 32000));
    e->Play();
    for (float pitch : {2.0f, 0.5f, 1.37f, kMaxPitch, kMinPitch}) {
        e->SetPitch(pitch);
        EXPECT_TRUE(e->HasVoice()) << pitch;
        // Short steps keep the one-second clip from running out while the pitches are tried.
        device.Update(0.01f, listener);
    }
    e->SetLoop(true);
    e->SetTime(0.5);  // a loop that starts part-way
    EXPECT_TRUE(e->HasVoice());
    e->SetLoop(false);
    EXPECT_TRUE(e->HasVoice());
}

TEST_F(MixerDevice, AFinishedClipLetsGoOfItsChannel) {
    auto e = device.CreateEmitter();
    e->SetClip(Tone(0.2, 1, 44100));
    e->Play();
    device.Update(0.25f, listener);
    EXPECT_FALSE(e->IsPlaying());
    EXPECT_FALSE(e->HasVoice());
    device.Update(0.25f, listener);
    EXPECT_FALSE(e->HasVoice()) << "a finished one-shot is not started again";
}

TEST_F(MixerDevice, StateSurvivesClosingAndReopening) {
    auto e = device.CreateEmitter();
    e->SetClip(Tone(2.0, 1, 44100));
    e->Play();
    device.Close();
    EXPECT_TRUE(device.IsNull());
    EXPECT_FALSE(e->HasVoice());
    // A closed device still advances its emitters: the time of a playing one comes from Update and
    // not from the mixer.
    device.Update(0.5f, listener);
    EXPECT_TRUE(e->IsPlaying());
    EXPECT_NEAR(e->Time(), 0.5, 1e-6);
    ASSERT_TRUE(device.Open(false));
    // Open itself gives the playing emitter a voice again, with no Play or Update in between.
    EXPECT_TRUE(e->HasVoice()) << "a playing emitter is heard again";
}

// The fixture's device still holds the mixer, so opening a second one must fail and leave it null.
TEST_F(MixerDevice, ASecondDeviceRunsSilent) {
    LogCapture log;
    AudioDevice second;
    EXPECT_FALSE(second.Open(false));
    EXPECT_TRUE(second.IsNull());
    EXPECT_TRUE(log.Contains("another audio device already has the mixer"));
}

// Sums what the mixer sends to each ear, from its own thread.
struct EarMeter {
    // Atomic because the test's thread resets and reads them while the mixer's thread adds to
    // them.
    std::atomic<double> left{0}, right{0};
    std::atomic<long> frames{0};
    // SDL_mixer takes a plain function pointer, so this is static and receives the meter through
    // `self`. The stream is read as interleaved 16-bit stereo, 4 bytes to a frame: 4096 bytes are
    // 2048 samples and 1024 frames.
    static void Tap(void* self, Uint8* stream, int bytes) {
        auto* m = static_cast<EarMeter*>(self);
        const auto* s = reinterpret_cast<const std::int16_t*>(stream);
        double l = 0, r = 0;
        for (int i = 0; i + 1 < bytes / 2; i += 2) {
            l += std::abs(double(s[i]));
            r += std::abs(double(s[i + 1]));
        }
        m->left = m->left + l;
        m->right = m->right + r;
        // Raised after both sums, so a count seen by Measure has its samples already added.
        m->frames += bytes / 4;
    }
    // Waits until the mixer has produced `count` more frames (the dummy driver mixes at the
    // output rate); false if it never does.
    bool Measure(long count) {
        left = 0;
        right = 0;
        frames = 0;
        // Gives up after 400 waits of 10 ms, about 4 seconds.
        for (int i = 0; i < 400 && frames < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return frames >= count;
    }
};

TEST_F(MixerDevice, TheMixerPansAndScalesAsTheEmitterSays) {
    EarMeter meter;
    Mix_SetPostMix(&EarMeter::Tap, &meter);
    auto e = device.CreateEmitter();
    e->SetClip(Tone(30.0, 1, 44100));
    e->SetLoop(true);
    e->SetSpatialBlend(1.0f);
    // The positions below are 5 units away, inside the minimum distance, so nothing fades and the
    // levels change through pan and volume alone.
    e->SetMinDistance(10.0f);

    e->SetPosition({5.0f, 0.0f, 0.0f});  // to the right of a listener facing +z
    e->Play();
    ASSERT_TRUE(meter.Measure(8192));
    EXPECT_GT(meter.right, 0.0);
    EXPECT_LT(meter.left, 0.01 * meter.right) << "a sound on the right is not in the left ear";
    const double full = meter.right;

    e->SetPosition({-5.0f, 0.0f, 0.0f});
    device.Update(0.0f, listener);
    meter.Measure(1024);  // what was mixed before the move
    ASSERT_TRUE(meter.Measure(8192));
    EXPECT_LT(meter.right, 0.01 * meter.left);

    e->SetPosition({0.0f, 0.0f, 5.0f});  // ahead: both ears at full level
    e->SetVolume(0.5f);
    meter.Measure(1024);
    ASSERT_TRUE(meter.Measure(8192));
    EXPECT_NEAR(meter.left / meter.right, 1.0, 0.02);
    EXPECT_NEAR(meter.left / full, 0.5, 0.1) << "half the volume, half the level";
    // The mixer's thread writes through the pointer to `meter`, a local, so the tap has to be gone
    // before it goes out of scope.
    Mix_SetPostMix(nullptr, nullptr);
}

TEST(AudioDeviceOpen, BadSettingsFallBackToSilenceNamingTheField) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    struct Case {
        AudioDeviceSettings settings;
        const char* field;
    };
    // Each of the three breaks one field and keeps the defaults elsewhere, so the log must name
    // that field.
    AudioDeviceSettings rate, buffer, voices;
    rate.sampleRate = 100;
    buffer.bufferFrames = 16;
    voices.voices = 0;
    for (const Case& c :
         {Case{rate, "sampleRate"}, Case{buffer, "bufferFrames"}, Case{voices, "voices"}}) {
        LogCapture log;
        AudioDevice device;
        EXPECT_FALSE(device.Open(false, c.settings));
        EXPECT_TRUE(device.IsNull());
        EXPECT_TRUE(log.Contains(c.field)) << c.field;
    }
}

TEST(AudioDeviceOpen, AMissingDriverFallsBackToSilence) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    LogCapture log;
    AudioDevice device;
    EXPECT_FALSE(device.Open(false));
    EXPECT_TRUE(device.IsNull());
    EXPECT_TRUE(log.Contains("running silent"));
    auto e = device.CreateEmitter();
    e->SetClip(Tone(0.5, 1, 8000));
    e->Play();
    device.Update(0.25f, {});
    EXPECT_TRUE(e->IsPlaying());
    // The environment belongs to the process, so the usable driver is put back for tests that run
    // later.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
}  // namespace engine
