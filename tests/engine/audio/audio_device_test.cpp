/*
 * Checks playback, gain and pan on a device without sound output. Time passes for it through the
 * step given to Update and not through a real clock, so each test can move to a known moment and
 * compare the emitter's time and state with plain arithmetic. Emitter settings show in
 * EffectiveGain and EffectivePan at once, while a moved or turned listener reaches them through
 * Update. The distance curve and the pan are also tested as free functions, DistanceAttenuation
 * and SpatialPan.
 */
#include "engine/audio/audio_device.h"

#include "engine/audio/audio_clip.h"

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace engine {
namespace {

// A clip of `seconds` at 1000 Hz: whole milliseconds keep the expected times exact.
std::shared_ptr<const AudioClip> Tone(double seconds, int channels = 1) {
    const size_t frames = size_t(std::lround(seconds * 1000.0));
    std::vector<std::int16_t> samples(frames * size_t(channels));
    // A sawtooth from -10000 to 9000 that repeats after 20 samples; the tests here depend on its
    // length and not on its content.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = std::int16_t((i % 20) * 1000 - 10000);
    return AudioClip::Create("tone", std::move(samples), channels, 1000);
}

// Open(true) asks for the null device. It returns false because no real output was opened, which
// is the expected result here.
struct NullDevice : ::testing::Test {
    AudioDevice device;
    AudioListener listener;
    void SetUp() override { EXPECT_FALSE(device.Open(true)); }
};

TEST_F(NullDevice, IsSilentAndNamedNull) {
    EXPECT_TRUE(device.IsNull());
    EXPECT_EQ(device.DriverName(), "null");
    auto e = device.CreateEmitter();
    e->SetClip(Tone(1.0));
    e->Play();
    EXPECT_FALSE(e->HasVoice());
    EXPECT_EQ(device.ActiveVoices(), 0);
}

TEST_F(NullDevice, OneShotStopsOnceItsLengthHasPassed) {
    auto e = device.CreateEmitter();
    e->SetClip(Tone(1.0));
    e->Play();
    EXPECT_TRUE(e->IsPlaying());
    // The steps end at 0.5, 0.99 and 1.01 s, the last two just before and just after the end of
    // the 1 s clip.
    device.Update(0.5f, listener);
    EXPECT_TRUE(e->IsPlaying());
    EXPECT_NEAR(e->Time(), 0.5, 1e-6);
    device.Update(0.49f, listener);
    EXPECT_TRUE(e->IsPlaying());
    device.Update(0.02f, listener);
    EXPECT_FALSE(e->IsPlaying());
    EXPECT_FALSE(e->IsPaused());
    EXPECT_EQ(e->Time(), 0.0) << "a finished clip rewinds";
    device.Update(1.0f, listener);
    EXPECT_FALSE(e->IsPlaying()) << "it does not start again by itself";
}

TEST_F(NullDevice, LoopKeepsPlayingAndWraps) {
    auto e = device.CreateEmitter();
    e->SetClip(Tone(1.0));
    e->SetLoop(true);
    e->Play();
    // 25 steps of 0.1 s are 2.5 s: two full passes and 0.5 s of a third. The looser tolerance
    // allows for the rounding of 0.1f added up.
    for (int i = 0; i < 25; ++i) device.Update(0.1f, listener);
    EXPECT_TRUE(e->IsPlaying());
    EXPECT_NEAR(e->Time(), 0.5, 1e-4);
    device.Update(7.25f, listener);  // one long frame wraps several times
    EXPECT_TRUE(e->IsPlaying());
    // 0.5 + 7.25 = 7.75, which leaves 0.75 after seven passes.
    EXPECT_NEAR(e->Time(), 0.75, 1e-4);
    e->SetLoop(false);
    // 0.75 + 0.3 passes 1.0, so with the loop off the clip ends here.
    device.Update(0.3f, listener);
    EXPECT_FALSE(e->IsPlaying()) << "unlooped, it ends at the end of the current pass";
}

TEST_F(NullDevice, PitchScalesThePlayingTime) {
    struct Case {
        float pitch;
        double seconds;  // real time the 1 s clip lasts
    };
    for (const Case c : {Case{2.0f, 0.5}, Case{0.5f, 2.0}, Case{1.25f, 0.8}}) {
        SCOPED_TRACE(c.pitch);
        auto e = device.CreateEmitter();
        e->SetClip(Tone(1.0));
        e->SetPitch(c.pitch);
        e->Play();
        // Stops 10 ms of real time short of the end: at pitch 2 that is 0.49 s, or 0.98 s into the
        // clip. The next 0.02 s add 0.04 and carry it past 1.0.
        device.Update(float(c.seconds - 0.01), listener);
        EXPECT_TRUE(e->IsPlaying());
        EXPECT_NEAR(e->Time(), (c.seconds - 0.01) * c.pitch, 1e-5);
        device.Update(0.02f, listener);
        EXPECT_FALSE(e->IsPlaying());
    }
}

TEST_F(NullDevice, PitchChangeWhilePlayingKeepsThePlaceInTheClip) {
    auto e = device.CreateEmitter();
    e->SetClip(Tone(1.0));
    e->Play();
    device.Update(0.4f, listener);
    e->SetPitch(2.0f);
    // The time is kept in seconds of the clip, not of real time, so a new pitch leaves it where it
    // is and applies to the steps after it.
    EXPECT_NEAR(e->Time(), 0.4, 1e-6);
    device.Update(0.29f, listener);  // 0.4 + 0.58
    EXPECT_TRUE(e->IsPlaying());
    device.Update(0.02f, listener);
    EXPECT_FALSE(e->IsPlaying());
}

TEST_F(NullDevice, PitchIsClampedToItsRange) {
    auto e = device.CreateEmitter();
    e->SetPitch(100.0f);
    EXPECT_EQ(e->Pitch(), kMaxPitch);
    e->SetPitch(0.0f);
    EXPECT_EQ(e->Pitch(), kMinPitch);
    // Zero and negative pitches end at the minimum, so pitch can neither halt a clip nor run it
    // backwards.
    e->SetPitch(-3.0f);
    EXPECT_EQ(e->Pitch(), kMinPitch);
    // NaN compares false with both limits, so a plain clamp would not settle it; it becomes the
    // neutral 1.
    e->SetPitch(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(e->Pitch(), 1.0f);
}

TEST_F(NullDevice, PauseHoldsTheTimeAndStopRewinds) {
    auto e = device.CreateEmitter();
    e->SetClip(Tone(1.0));
    e->Pause();
    EXPECT_FALSE(e->IsPaused()) << "only a playing emitter pauses";
    e->Play();
    device.Update(0.3f, listener);
    e->Pause();
    EXPECT_FALSE(e->IsPlaying());
    EXPECT_TRUE(e->IsPaused());
    device.Update(5.0f, listener);
    EXPECT_NEAR(e->Time(), 0.3, 1e-6);
    e->UnPause();
    EXPECT_TRUE(e->IsPlaying());
    device.Update(0.2f, listener);
    EXPECT_NEAR(e->Time(), 0.5, 1e-6);
    e->Stop();
    EXPECT_FALSE(e->IsPlaying());
    EXPECT_EQ(e->Time(), 0.0);
    e->UnPause();
    EXPECT_FALSE(e->IsPlaying()) << "a stopped emitter does not resume";
}

TEST_F(NullDevice, PlayRestartsAndSetTimeSeeks) {
    auto e = device.CreateEmitter();
    e->SetClip(Tone(1.0));
    e->Play();
    device.Update(0.6f, listener);
    e->Play();
    EXPECT_EQ(e->Time(), 0.0);
    // 0.9 + 0.05 is still inside the clip, and 0.06 more makes 1.01, past its end.
    e->SetTime(0.9);
    device.Update(0.05f, listener);
    EXPECT_NEAR(e->Time(), 0.95, 1e-6);
    device.Update(0.06f, listener);
    EXPECT_FALSE(e->IsPlaying());
    e->SetTime(7.0);
    EXPECT_EQ(e->Time(), 1.0) << "clamped to the length";
}

TEST_F(NullDevice, NothingPlaysWithoutAClipAndANewClipStops) {
    auto e = device.CreateEmitter();
    e->Play();
    EXPECT_FALSE(e->IsPlaying());
    e->SetClip(Tone(1.0));
    e->Play();
    e->SetClip(Tone(2.0));
    EXPECT_FALSE(e->IsPlaying());
}

TEST_F(NullDevice, EmptyClipEndsAtTheFirstUpdateEvenLooped) {
    auto empty = AudioClip::Create("empty", {}, 1, 1000);
    EXPECT_EQ(empty->Length(), 0.0);
    // With a length of zero there is no pass to wrap into, so a looped empty clip has to end like
    // a one-shot.
    for (bool loop : {false, true}) {
        auto e = device.CreateEmitter();
        e->SetClip(empty);
        e->SetLoop(loop);
        e->Play();
        device.Update(0.016f, listener);
        EXPECT_FALSE(e->IsPlaying()) << "loop " << loop;
    }
}

TEST_F(NullDevice, BadTimeStepsDoNotAdvance) {
    auto e = device.CreateEmitter();
    e->SetClip(Tone(1.0));
    e->Play();
    // Negative, NaN and infinite steps count as no time at all: the clip neither ends nor leaves
    // 0.
    device.Update(-1.0f, listener);
    device.Update(std::numeric_limits<float>::quiet_NaN(), listener);
    device.Update(std::numeric_limits<float>::infinity(), listener);
    EXPECT_TRUE(e->IsPlaying());
    EXPECT_EQ(e->Time(), 0.0);
}

TEST_F(NullDevice, GainIsVolumeTimesListenerVolume) {
    struct Case {
        float volume, master, gain;
    };
    auto e = device.CreateEmitter();
    // Volumes are limited to 0..1 before they are multiplied: 2 x 0.5 gives 0.5 and not 1, and -1
    // gives 0.
    for (const Case c : {Case{1, 1, 1}, Case{0.5f, 1, 0.5f}, Case{0.5f, 0.5f, 0.25f},
                         Case{0.8f, 0, 0}, Case{2, 0.5f, 0.5f}, Case{-1, 1, 0}}) {
        e->SetVolume(c.volume);
        device.SetListenerVolume(c.master);
        EXPECT_NEAR(e->EffectiveGain(), c.gain, 1e-6) << c.volume << " x " << c.master;
    }
    device.SetListenerVolume(3.0f);
    EXPECT_EQ(device.ListenerVolume(), 1.0f);
}

TEST(DistanceAttenuation, FollowsTheCurveAndHoldsOrEndsBeyondTheMaximum) {
    struct Case {
        AudioRolloff rolloff;
        float distance, factor;
    };
    // Between 2 and 10 the linear curve is (10 - d) / 8, so 6 gives 0.5 and 8 gives 0.25, and it
    // stays 0 from 10 on. The logarithmic one is 2 / d, so 4 gives 0.5, and beyond 10 it holds at
    // 2 / 10 = 0.2.
    const float lo = 2.0f, hi = 10.0f;
    const Case cases[] = {
        {AudioRolloff::Linear, 0.0f, 1.0f},       {AudioRolloff::Linear, 2.0f, 1.0f},
        {AudioRolloff::Linear, 6.0f, 0.5f},       {AudioRolloff::Linear, 8.0f, 0.25f},
        {AudioRolloff::Linear, 10.0f, 0.0f},      {AudioRolloff::Linear, 50.0f, 0.0f},
        {AudioRolloff::Logarithmic, 1.0f, 1.0f},  {AudioRolloff::Logarithmic, 2.0f, 1.0f},
        {AudioRolloff::Logarithmic, 4.0f, 0.5f},  {AudioRolloff::Logarithmic, 10.0f, 0.2f},
        {AudioRolloff::Logarithmic, 50.0f, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.rolloff) << " at " << c.distance);
        EXPECT_NEAR(DistanceAttenuation(c.distance, lo, hi, c.rolloff), c.factor, 1e-6);
    }
    // A maximum below the minimum is the minimum: no fade at all before it, a step after.
    EXPECT_EQ(DistanceAttenuation(3.0f, 5.0f, 1.0f, AudioRolloff::Linear), 1.0f);
    EXPECT_EQ(DistanceAttenuation(6.0f, 5.0f, 1.0f, AudioRolloff::Linear), 0.0f);
    // The raised maximum is 5, where the logarithmic curve holds at 5 / 5 = 1.
    EXPECT_EQ(DistanceAttenuation(6.0f, 5.0f, 1.0f, AudioRolloff::Logarithmic), 1.0f);
}

TEST_F(NullDevice, PositionalGainFadesWithDistanceFromTheListener) {
    auto e = device.CreateEmitter();
    e->SetVolume(0.5f);
    e->SetSpatialBlend(1.0f);
    e->SetRolloff(AudioRolloff::Linear);
    e->SetMinDistance(2.0f);
    e->SetMaxDistance(10.0f);
    listener.position = {100.0f, 0.0f, 0.0f};
    // A step of 0 hands the device the listener without moving time. The emitter's own setters
    // below need no Update.
    device.Update(0.0f, listener);
    e->SetPosition({106.0f, 0.0f, 0.0f});
    EXPECT_NEAR(e->EffectiveGain(), 0.25f, 1e-6) << "0.5 x the half-way factor";
    e->SetPosition({100.0f, 0.0f, -12.0f});
    EXPECT_NEAR(e->EffectiveGain(), 0.0f, 1e-6);
    e->SetPosition({101.0f, 1.0f, 0.0f});
    EXPECT_NEAR(e->EffectiveGain(), 0.5f, 1e-6);

    e->SetPosition({106.0f, 0.0f, 0.0f});
    e->SetSpatialBlend(0.0f);
    EXPECT_NEAR(e->EffectiveGain(), 0.5f, 1e-6) << "a 2-D sound ignores distance";
    e->SetSpatialBlend(0.5f);
    EXPECT_NEAR(e->EffectiveGain(), 0.375f, 1e-6) << "half-way between 0.5 and 0.25";
}

// The pan is the sideways part of the direction to the source, seen from the listener: 1 is fully
// right, -1 fully left. At (5, 0, 5) the unit vector is about (0.707, 0, 0.707), hence sqrt(0.5).
// A source on the listener has no direction and pans to 0. glm::quat takes w first, so (1, 0, 0,
// 0) is no rotation.
TEST(SpatialPan, FollowsTheListenersOrientation) {
    const glm::vec3 up(0, 1, 0);
    const float halfPi = glm::half_pi<float>();
    struct Case {
        const char* name;
        glm::quat rotation;
        glm::vec3 source;
        float pan;
    };
    const Case cases[] = {
        {"right of a listener facing +z", glm::quat(1, 0, 0, 0), {5, 0, 0}, 1.0f},
        {"left", glm::quat(1, 0, 0, 0), {-5, 0, 0}, -1.0f},
        {"ahead", glm::quat(1, 0, 0, 0), {0, 0, 5}, 0.0f},
        {"behind", glm::quat(1, 0, 0, 0), {0, 0, -5}, 0.0f},
        {"above", glm::quat(1, 0, 0, 0), {0, 5, 0}, 0.0f},
        {"ahead-right at 45 degrees", glm::quat(1, 0, 0, 0), {5, 0, 5}, std::sqrt(0.5f)},
        {"+x for a listener turned round", glm::angleAxis(2 * halfPi, up), {5, 0, 0}, -1.0f},
        // Turned a quarter to face +x: its right ear points to -z.
        {"-z for a listener facing +x", glm::angleAxis(halfPi, up), {0, 0, -5}, 1.0f},
        {"+x ahead of that listener", glm::angleAxis(halfPi, up), {5, 0, 0}, 0.0f},
        {"on the listener", glm::quat(1, 0, 0, 0), {0, 0, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioListener l;
        l.position = {0, 0, 0};
        l.rotation = c.rotation;
        EXPECT_NEAR(SpatialPan(c.source, l), c.pan, 1e-5);
        // The same scene moved away from the origin pans the same.
        l.position += glm::vec3(-40, 3, 12);
        EXPECT_NEAR(SpatialPan(c.source + glm::vec3(-40, 3, 12), l), c.pan, 1e-5);
    }
}

TEST_F(NullDevice, EmitterPanBlendsStereoPanWithPosition) {
    auto e = device.CreateEmitter();
    e->SetPosition({-5.0f, 0.0f, 0.0f});
    e->SetStereoPan(0.5f);
    device.Update(0.0f, listener);
    EXPECT_FLOAT_EQ(e->EffectivePan(), 0.5f) << "2-D: the stereo pan, not the position";
    e->SetSpatialBlend(1.0f);
    EXPECT_FLOAT_EQ(e->EffectivePan(), -1.0f);
    e->SetSpatialBlend(0.5f);
    // Half-way between the stereo pan 0.5 and the position's -1: (0.5 - 1) / 2 = -0.25.
    EXPECT_FLOAT_EQ(e->EffectivePan(), -0.25f);
    // The listener turns round: the sound moves to the right ear.
    e->SetSpatialBlend(1.0f);
    // A half turn about the vertical puts the source at -x on the listener's right; the new
    // rotation is handed over by the Update below.
    listener.rotation = glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0));
    device.Update(0.0f, listener);
    EXPECT_FLOAT_EQ(e->EffectivePan(), 1.0f);
    e->SetStereoPan(-4.0f);
    EXPECT_EQ(e->StereoPan(), -1.0f);
}

TEST_F(NullDevice, EmittersLeaveTheDeviceWhenDestroyed) {
    auto a = device.CreateEmitter();
    auto b = device.CreateEmitter();
    auto c = device.CreateEmitter();
    EXPECT_EQ(device.EmitterCount(), 3u);
    c->SetClip(Tone(1.0));
    c->Play();
    a.reset();  // the last one moves into the freed place
    EXPECT_EQ(device.EmitterCount(), 2u);
    device.Update(0.25f, listener);
    // c still gets its time after being moved, so its place in the device's list must have been
    // corrected along with the move.
    EXPECT_NEAR(c->Time(), 0.25, 1e-6);
    b.reset();
    c.reset();
    EXPECT_EQ(device.EmitterCount(), 0u);
}

TEST(AudioDevice, EmitterOutlivingItsDeviceKeepsItsSettings) {
    // Held outside the scope, so the device is destroyed first. From then on the emitter's calls
    // have to work without a device.
    std::unique_ptr<AudioEmitter> e;
    {
        AudioDevice device;
        e = device.CreateEmitter();
        e->SetClip(Tone(1.0));
        e->SetVolume(0.5f);
        e->Play();
    }
    EXPECT_TRUE(e->IsPlaying());
    EXPECT_FLOAT_EQ(e->EffectiveGain(), 0.5f);
    e->SetPitch(2.0f);
    e->Stop();
    EXPECT_FALSE(e->IsPlaying());
}

TEST(AudioDevice, IsANullDeviceBeforeItIsOpened) {
    AudioDevice device;
    EXPECT_TRUE(device.IsNull());
    auto e = device.CreateEmitter();
    e->SetClip(Tone(0.1));
    e->Play();
    // Without any Open the time still runs: 0.2 s takes the 0.1 s clip past its end.
    device.Update(0.2f, {});
    EXPECT_FALSE(e->IsPlaying());
}

}  // namespace
}  // namespace engine
