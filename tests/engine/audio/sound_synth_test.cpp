/*
 * Renders synthesised sound recipes and measures the resulting float samples instead of comparing
 * them with stored audio. Peak, Rms and Crossings reduce a buffer to loudness and pitch figures,
 * over a chosen range for the last two. One group of tests runs through the built-in recipes and
 * checks what they have in common, such as level, length and clean ends or loop seams. The other
 * uses OneVoice to build minimal recipes, so that a single oscillator, filter, envelope or
 * validation rule can be checked by itself.
 */
#include "engine/audio/sound_synth.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_error.h"
#include "engine/audio/wav.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace engine {
namespace {

// The largest absolute value, so a negative swing counts as much as a positive one. An empty
// buffer gives 0.
float Peak(const std::vector<float>& s) {
    float p = 0;
    for (float v : s) p = std::max(p, std::abs(v));
    return p;
}
// Root mean square over [from, to). A `to` of 0 stands for the end of the buffer. The range must
// hold at least one sample, since the sum is divided by its length.
double Rms(const std::vector<float>& s, size_t from = 0, size_t to = 0) {
    if (to == 0) to = s.size();
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(to - from));
}
// Sign changes per second over [from, to).
double Crossings(const std::vector<float>& s, int rate, size_t from = 0, size_t to = 0) {
    if (to == 0) to = s.size();
    int n = 0;
    // Zero counts as positive, so touching zero from above is no crossing. A plain tone changes
    // sign twice per cycle, which makes the result twice its frequency.
    for (size_t i = from + 1; i < to; ++i) n += (s[i - 1] < 0) != (s[i] < 0);
    return n * double(rate) / double(to - from);
}

TEST(BuiltInSounds, HasEveryEffectTheGameNames) {
    const char* names[] = {
        "whoosh",       "thud",       "hit_flesh",   "scream",      "alarm",          "coin",
        "button_click", "win_jingle", "lose_jingle", "knife_throw", "shuriken_throw", "bow_draw",
        "footstep",     "freeze",     "electro",     "cupid",       "poison",         "nano",
        "explosion",    "car_engine", "chest_open",  "key_pickup",  "whistle",        "car_rev",
        "car_crash",    "tyre_skid"};
    for (const char* n : names) EXPECT_NE(FindBuiltInSound(n), nullptr) << n;
    // An unknown name gives a null pointer and no exception. SynthesizeClip, tested below, throws
    // for the same mistake.
    EXPECT_EQ(FindBuiltInSound("no_such_sound"), nullptr);
    EXPECT_TRUE(FindBuiltInSound("alarm")->loop);
    EXPECT_TRUE(FindBuiltInSound("car_engine")->loop);
    EXPECT_FALSE(FindBuiltInSound("coin")->loop);
}

TEST(BuiltInSounds, AreAudibleShortAndNeverClip) {
    const int rate = kSynthSampleRate;
    for (const SoundRecipe& r : BuiltInSounds()) {
        SCOPED_TRACE(r.name);
        const std::vector<float> s = RenderSound(r, rate);
        const double seconds = double(s.size()) / rate;
        EXPECT_GE(seconds, 0.03);
        EXPECT_LE(seconds, 2.5) << "effects are short";
        // Needs its own check because Peak would miss a NaN: a comparison with NaN is false, so
        // std::max keeps the old value.
        EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](float v) { return std::isfinite(v); }));
        EXPECT_LE(Peak(s), 1.0f);
        EXPECT_NEAR(Peak(s), r.peak, 1e-4) << "normalised to the recipe's peak";
        EXPECT_GT(Rms(s), 0.02) << "not a near-silent click";
        const std::vector<std::int16_t> pcm = ToPcm16(s);
        // A peak below 1 must stay off the limits after conversion too. A peak of 0.8, for
        // example, becomes about 26214.
        EXPECT_LT(*std::max_element(pcm.begin(), pcm.end()), 32767) << "no sample at the rail";
        EXPECT_GT(*std::min_element(pcm.begin(), pcm.end()), -32767);
        // No DC offset: a centred waveform.
        double mean = 0;
        for (float v : s) mean += v;
        EXPECT_LT(std::abs(mean / double(s.size())), 0.02);
    }
}

TEST(BuiltInSounds, OneShotsStartAndEndInSilenceAndLoopsJoinSmoothly) {
    for (const SoundRecipe& r : BuiltInSounds()) {
        SCOPED_TRACE(r.name);
        const std::vector<float> s = RenderSound(r);
        if (!r.loop) {
            // A one-shot that began or ended away from zero would jump against the silence around
            // it and be heard as a click.
            EXPECT_LT(std::abs(s.front()), 1e-3f);
            EXPECT_LT(std::abs(s.back()), 1e-3f);
            continue;
        }
        // The step across the seam is no bigger than the steps inside the sound.
        float largestStep = 0;
        // Finds the largest jump between neighbouring samples. When a loop repeats, its last
        // sample is followed by its first, so that pair is held to the same limit.
        for (size_t i = 1; i < s.size(); ++i)
            largestStep = std::max(largestStep, std::abs(s[i] - s[i - 1]));
        EXPECT_LE(std::abs(s.front() - s.back()), largestStep);
        // The level does not dip where the tail was faded into the head.
        const size_t tenth = s.size() / 10;
        // Compares the first tenth with the whole sound. Falling to 60 percent of the overall
        // level or below counts as a dip.
        EXPECT_GT(Rms(s, 0, tenth), 0.6 * Rms(s));
    }
}

TEST(BuiltInSounds, RenderTheSameEveryTimeAndScaleWithTheRate) {
    const SoundRecipe& r = *FindBuiltInSound("explosion");
    const std::vector<float> a = RenderSound(r, 44100);
    // Exact equality of floats, with no tolerance: two renders of a recipe at one rate must agree
    // sample for sample.
    EXPECT_EQ(a, RenderSound(r, 44100));
    const std::vector<float> b = RenderSound(r, 22050);
    // Half the rate gives half the samples for the same duration. The one-sample tolerance allows
    // for rounding the length.
    EXPECT_NEAR(double(b.size()), a.size() / 2.0, 1.0);
}

TEST(SynthesizeClip, MakesANamedMonoClip) {
    const auto clip = SynthesizeClip("coin", 22050);
    EXPECT_EQ(clip->Name(), "coin");
    EXPECT_EQ(clip->Channels(), 1);
    EXPECT_EQ(clip->SampleRate(), 22050);
    // The clip is mono, so a frame is one sample and the two counts can be compared directly.
    EXPECT_EQ(clip->FrameCount(), RenderSound(*FindBuiltInSound("coin"), 22050).size());
    try {
        // A near miss of a real name. The error carries the requested name where a file name would
        // be, and its message lists the known sounds. Reaching ADD_FAILURE means that nothing was
        // thrown.
        SynthesizeClip("coins");
        ADD_FAILURE() << "accepted";
    } catch (const AudioError& e) {
        EXPECT_EQ(e.File(), "coins");
        EXPECT_NE(std::string(e.what()).find("known: whoosh"), std::string::npos) << e.what();
    }
}

// A one-shot with a peak of 0.8. With a length of 0 the duration comes from the voice: its gate
// plus its release, as the envelope test confirms with 0.6 + 0.2 = 0.8 s.
SoundRecipe OneVoice(SynthVoice v, float length = 0.0f) {
    return SoundRecipe{"test", length, false, 0.8f, {v}};
}

TEST(RenderSound, OscillatorsPlayTheirFrequency) {
    const int rate = 48000;
    for (Waveform w : {Waveform::Sine, Waveform::Square, Waveform::Saw, Waveform::Triangle}) {
        SCOPED_TRACE(int(w));
        const auto s = RenderSound(OneVoice({.wave = w,
                                             .gate = 1.0f,
                                             .frequency = 250.0f,
                                             .envelope = {0.01f, 0.0f, 1.0f, 0.01f}}),
                                   rate);
        // The window from 0.1 s to 0.9 s leaves out the attack and the release. At 250 Hz there
        // are two sign changes per cycle, hence 500 per second for each of the four shapes.
        EXPECT_NEAR(Crossings(s, rate, rate / 10, rate * 9 / 10), 500.0, 5.0);
    }
}

TEST(RenderSound, FrequencySweepsAndFiltersShapeTheSound) {
    const int rate = 48000;
    const auto sweep = RenderSound(OneVoice({.gate = 1.0f,
                                             .frequency = 200.0f,
                                             .endFrequency = 800.0f,
                                             .envelope = {0.01f, 0.0f, 1.0f, 0.0f}}),
                                   rate);
    const double early = Crossings(sweep, rate, 0, rate / 10);
    // Taken from the last tenth of a second. The release is 0, so the buffer ends with the sweep
    // still sounding.
    const double late = Crossings(sweep, rate, sweep.size() - rate / 10, sweep.size());
    // The sweep is exponential: at fraction t the frequency is 200 * 4^t. The middle of the first
    // tenth is t = 0.05, about 214 Hz, and the middle of the last is t = 0.95, about 746 Hz.
    // Halving turns crossings into cycles.
    EXPECT_NEAR(early / 2, 200.0 * std::pow(4.0, 0.05), 15.0);
    EXPECT_NEAR(late / 2, 200.0 * std::pow(4.0, 0.95), 40.0);

    // Noise has no pitch, but its crossing rate still shows where its energy lies: removing the
    // highs makes sign changes rarer. The filters are therefore judged against the unfiltered
    // noise and against each other.
    auto noise = [&](FilterMode mode, float cutoff) {
        return Crossings(RenderSound(OneVoice({.wave = Waveform::Noise,
                                               .gate = 0.5f,
                                               .envelope = {0.01f, 0.0f, 1.0f, 0.01f},
                                               .filter = mode,
                                               .cutoff = cutoff}),
                                     rate),
                         rate);
    };
    const double white = noise(FilterMode::None, 1000.0f);
    const double low = noise(FilterMode::LowPass, 300.0f);
    const double high = noise(FilterMode::HighPass, 8000.0f);
    EXPECT_LT(low, 0.1 * white);
    EXPECT_GT(high, 0.5 * white);
    EXPECT_GT(high, 10 * low);
}

// The envelope values are attack, decay, sustain level and release. The note is held for 0.6 s,
// and the release follows it.
TEST(RenderSound, EnvelopeShapesTheLevel) {
    const int rate = 10000;
    const auto s = RenderSound(
        OneVoice({.gate = 0.6f, .frequency = 500.0f, .envelope = {0.1f, 0.1f, 0.5f, 0.2f}}), rate);
    // An assertion that stops the test, because the windows below index into the buffer by time.
    ASSERT_EQ(s.size(), size_t(0.8 * rate));
    const auto window = [&](double at) {
        // A window of 200 samples is 20 ms, exactly ten cycles of 500 Hz, so the phase does not
        // sway the result. Multiplying by the square root of 2 turns the RMS of a sine into its
        // amplitude.
        return Rms(s, size_t(at * rate) - 100, size_t(at * rate) + 100) * std::sqrt(2.0);
    };
    const double top = window(0.1);
    // The window straddles the end of the attack and the start of the decay, so its average lies a
    // little under the true peak. The later checks divide by this value, which takes the
    // normalised level out of them.
    EXPECT_NEAR(top, 0.8, 0.05) << "the attack's end is the peak";
    EXPECT_NEAR(window(0.05) / top, 0.5, 0.1) << "half-way up the attack";
    EXPECT_NEAR(window(0.4) / top, 0.5, 0.05) << "the sustain level";
    // At 0.75 s the release is three quarters done. A straight line from 0.5 to 0 would still
    // stand at 0.125, so the limit of 0.05 requires a release that falls faster than that early
    // on.
    EXPECT_LT(window(0.75) / top, 0.05) << "nearly gone at the end of the release";
}

TEST(RenderSound, BadRecipesNameTheRecipeAndTheField) {
    struct Case {
        SoundRecipe recipe;
        const char* field;
    };
    SoundRecipe none{"test", 0.0f, false, 0.8f, {}};
    // A loop has to state its own length; the duration implied by the voice, which is enough for a
    // one-shot, is not accepted.
    SoundRecipe loopWithoutLength = OneVoice({});
    loopWithoutLength.loop = true;
    SoundRecipe loud = OneVoice({});
    loud.peak = 1.5f;
    // Each entry has one fault. 30000 Hz is above half of the 44100 Hz used below. An amplitude of
    // 0 is reported against the whole voice list because the result would be silent, while 2 is a
    // range error in that one voice.
    const Case cases[] = {
        {none, "voices"},
        {OneVoice({.amplitude = 0.0f}), "voices"},  // silence
        {loopWithoutLength, "length"},
        {loud, "peak"},
        {OneVoice({.gate = 0.0f}), "voices[0].gate"},
        {OneVoice({.frequency = 30000.0f}), "voices[0].frequency"},
        {OneVoice({.frequency = -5.0f}), "voices[0].frequency"},
        {OneVoice({.endFrequency = 30000.0f}), "voices[0].endFrequency"},
        {OneVoice({.amplitude = 2.0f}), "voices[0].amplitude"},
        {OneVoice({.envelope = {0.0f, 0.0f, 1.5f, 0.0f}}), "voices[0].envelope.sustain"},
        {OneVoice({.duty = 1.0f}), "voices[0].duty"},
        {OneVoice({.filter = FilterMode::LowPass, .cutoff = 0.0f}), "voices[0].cutoff"},
        {OneVoice({.resonance = 0.1f}), "voices[0].resonance"},
        {OneVoice({.start = std::nanf("")}), "voices[0].start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        try {
            RenderSound(c.recipe, 44100);
            ADD_FAILURE() << "accepted";
        } catch (const AudioError& e) {
            EXPECT_EQ(e.File(), "test");
            // The path holds the index of the voice as well as the field, so a recipe with many
            // voices points to the right one.
            EXPECT_EQ(e.Path(), c.field) << e.what();
        }
    }
    // A sample rate of 100 Hz is refused. Only the type of the exception is checked here, not the
    // field.
    EXPECT_THROW(RenderSound(OneVoice({}), 100), AudioError);
    // Noise has no pitch, so its frequency is not checked.
    EXPECT_NO_THROW(RenderSound(OneVoice({.wave = Waveform::Noise, .frequency = 0.0f})));
}

}  // namespace
}  // namespace engine
