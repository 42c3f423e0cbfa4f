/*
 * Turns a sound recipe into mono float samples by synthesis. A request by name is looked up among
 * the built-in recipes, rendered and wrapped in a clip. Rendering first checks the recipe, since
 * the later maths relies on those ranges, then adds its voices into one double buffer that runs
 * past the end for a loop. That mix goes through a DC blocker, gets a seam crossfade if it loops
 * or short edge fades if not, and is finally scaled to the recipe's peak. Noise comes from a
 * seeded generator, so a recipe renders the same way each time.
 */
#include "engine/audio/sound_synth.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_error.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr float kEdgeFade = 0.002f;   // fade at the ends of a one-shot clip [s]
constexpr float kMaxLoopSeam = 0.1f;  // longest crossfade at a loop's seam [s]
constexpr double kDcBlockHz = 20.0;   // the mix loses what is below this [Hz]

// Callers build the problem text before the call, so its cost is paid even when the check passes.
// An unnamed recipe is reported as "sound recipe".
void Require(bool ok, const SoundRecipe& r, const std::string& field, const std::string& problem) {
    if (!ok) throw AudioError(r.name.empty() ? "sound recipe" : r.name, field, problem);
}

// std::to_string gives six decimals, so 0.05 arrives as "0.050000" and leaves as "0.05". The
// trimming stops at the point, which keeps the zeros of whole numbers: "60.000000" becomes "60.",
// then "60".
std::string Num(double v) {
    std::string s = std::to_string(v);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// Throws on the first bad value. The sample rate is checked first because the frequency and cutoff
// limits derive from it.
void Validate(const SoundRecipe& r, int sampleRate) {
    Require(sampleRate >= 8000 && sampleRate <= 192000, r, "sampleRate",
            Num(sampleRate) + " Hz is outside 8000..192000");
    // Zero is allowed for a one-shot: RenderSound then takes the length from the voices.
    Require(std::isfinite(r.length) && r.length >= 0.0f && r.length <= 60.0f, r, "length",
            Num(r.length) + " s is outside 0..60");
    Require(std::isfinite(r.peak) && r.peak >= 0.05f && r.peak <= 1.0f, r, "peak",
            Num(r.peak) + " is outside 0.05..1");
    Require(!r.voices.empty(), r, "voices", "the recipe has no voices");
    Require(!r.loop || r.length > 0.0f, r, "length", "a loop needs a length above 0");
    const double nyquist = sampleRate / 2.0;
    for (size_t i = 0; i < r.voices.size(); ++i) {
        const SynthVoice& v = r.voices[i];
        const std::string at = "voices[" + std::to_string(i) + "].";
        auto inRange = [&](float value, double lo, double hi, const char* field, const char* unit) {
            Require(std::isfinite(value) && value >= lo && value <= hi, r, at + field,
                    Num(value) + unit + " is outside " + Num(lo) + ".." + Num(hi));
        };
        inRange(v.start, 0.0, 60.0, "start", " s");
        Require(std::isfinite(v.gate) && v.gate > 0.0f && v.gate <= 60.0f, r, at + "gate",
                Num(v.gate) + " s must be above 0 and at most 60");
        inRange(v.amplitude, 0.0, 1.0, "amplitude", "");
        inRange(v.envelope.attack, 0.0, 60.0, "envelope.attack", " s");
        inRange(v.envelope.decay, 0.0, 60.0, "envelope.decay", " s");
        inRange(v.envelope.sustain, 0.0, 1.0, "envelope.sustain", "");
        inRange(v.envelope.release, 0.0, 60.0, "envelope.release", " s");
        inRange(v.duty, 0.05, 0.95, "duty", "");
        inRange(v.vibratoRate, 0.0, 1000.0, "vibratoRate", " Hz");
        inRange(v.vibratoDepth, 0.0, 24.0, "vibratoDepth", " semitones");
        inRange(v.tremoloRate, 0.0, 1000.0, "tremoloRate", " Hz");
        inRange(v.tremoloDepth, 0.0, 1.0, "tremoloDepth", "");
        inRange(v.resonance, 0.5, 20.0, "resonance", "");
        // Noise has no pitch, so its frequencies go unchecked; RenderVoice's noise branch doesn't
        // read the phase they drive.
        if (v.wave != Waveform::Noise) {
            Require(std::isfinite(v.frequency) && v.frequency > 0.0f && v.frequency < nyquist, r,
                    at + "frequency",
                    Num(v.frequency) + " Hz must be above 0 and below " + Num(nyquist));
            Require(
                std::isfinite(v.endFrequency) && v.endFrequency >= 0.0f && v.endFrequency < nyquist,
                r, at + "endFrequency",
                Num(v.endFrequency) + " Hz must be 0 (no sweep) or below " + Num(nyquist));
        }
        if (v.filter != FilterMode::None) {
            Require(std::isfinite(v.cutoff) && v.cutoff > 0.0f && v.cutoff < nyquist, r,
                    at + "cutoff", Num(v.cutoff) + " Hz must be above 0 and below " + Num(nyquist));
            Require(std::isfinite(v.endCutoff) && v.endCutoff >= 0.0f && v.endCutoff < nyquist, r,
                    at + "endCutoff",
                    Num(v.endCutoff) + " Hz must be 0 (no sweep) or below " + Num(nyquist));
        }
    }
}

// Envelope level at `t` seconds into a note whose gate lasts `gate` seconds.
double EnvelopeAt(const Envelope& e, double gate, double t) {
    // Level while the note is held: linear attack, squared decay, then sustain. With decay 0.2 and
    // sustain 0.5, halfway through the decay x is 0.5 and the level 0.5 + 0.5 * 0.25 = 0.625. A
    // zero attack or decay fails its comparison, so it is never divided by.
    auto held = [&](double u) {
        if (u < e.attack) return u / e.attack;
        u -= e.attack;
        if (u < e.decay) {
            const double x = 1.0 - u / e.decay;  // eases into the sustain level
            return e.sustain + (1.0 - e.sustain) * x * x;
        }
        return double(e.sustain);
    };
    if (t < gate) return held(t);
    if (e.release <= 0.0f) return 0.0;
    // The release falls from the level reached when the gate closed, not from sustain, so a gate
    // that ends mid-attack causes no jump. With attack 0.1 and gate 0.05 it starts from 0.5.
    const double x = 1.0 - (t - gate) / e.release;
    return x <= 0.0 ? 0.0 : held(gate) * x * x;
}

// Band-limited step correction for the saw and square jumps (polynomial BLEP).
double PolyBlep(double phase, double dt) {
    // Expects phase in 0..1 and dt in cycles per sample. The result is shaped for an upward jump
    // of height 2 at phase 0: it climbs to 1 just before the jump and returns from -1 to 0 after
    // it. Callers subtract it for a downward jump.
    if (phase < dt) {
        const double x = phase / dt;
        return x + x - x * x - 1.0;
    }
    if (phase > 1.0 - dt) {
        const double x = (phase - 1.0) / dt;
        return x * x + x + x + 1.0;
    }
    return 0.0;
}

// Topology-preserving state-variable filter: stable while the cutoff sweeps.
struct Svf {
    // Integrator memory carried from sample to sample, so each voice needs its own filter, fed in
    // order.
    double ic1 = 0.0, ic2 = 0.0;
    double Process(double x, double cutoff, double q, double sampleRate, FilterMode mode) {
        // The tangent blows up at half the sample rate; the clamp keeps a cutoff just below that
        // limit finite.
        const double g =
            std::tan(std::numbers::pi * std::min(cutoff, 0.49 * sampleRate) / sampleRate);
        const double k = 1.0 / q;
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double a2 = g * a1;
        const double a3 = g * a2;
        const double v3 = x - ic2;
        const double v1 = a1 * ic1 + a2 * v3;
        const double v2 = ic2 + a2 * ic1 + a3 * v3;
        // Both states are updated after v1 and v2, which need the old values.
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        switch (mode) {
            case FilterMode::LowPass:
                return v2;
            case FilterMode::HighPass:
                return x - k * v1 - v2;
            case FilterMode::BandPass:
                // Not scaled by k, so gain at the centre equals q: a resonance of 4 boosts it
                // fourfold.
                return v1;
            case FilterMode::None:
                break;
        }
        return x;
    }
};

// Exponential glide from a to b as x goes 0..1 (b = 0: stays at a).
double Sweep(double a, double b, double x) {
    // Equal steps of x give equal ratios: from 400 to 100, x = 0.5 gives 200. This needs a above
    // 0.
    return b > 0.0 ? a * std::pow(b / a, x) : a;
}

// Rates that repeat a whole number of times in `period` seconds, so a loop repeats exactly.
double Whole(double rate, double period) {
    // A period of 0 means no loop, and the rate passes unchanged.
    if (rate <= 0.0 || period <= 0.0) return rate;
    // At 2.3 Hz over 2 s, 4.6 cycles round to 5, giving 2.5 Hz. The minimum of one cycle keeps a
    // slow rate from rounding to a standstill.
    return std::max(1.0, std::round(rate * period)) / period;
}

// Adds one voice to what is already in the buffer, clipped at its end.
void RenderVoice(const SynthVoice& v, double rate, double loopPeriod, std::vector<double>& out) {
    const size_t first = size_t(std::lround(v.start * rate));
    // Also keeps the unsigned subtraction below from wrapping.
    if (first >= out.size()) return;
    const size_t count = std::min(out.size() - first, size_t(std::ceil(v.Length() * rate)));
    const double length = v.Length();
    const double vibratoRate = Whole(v.vibratoRate, loopPeriod);
    const double tremoloRate = Whole(v.tremoloRate, loopPeriod);

    // Time counts from the voice's own start. The vibrato depth is in semitones, so 12 swings the
    // pitch an octave each way.
    auto frequencyAt = [&](double t) {
        double f = Sweep(v.frequency, v.endFrequency, std::min(t / length, 1.0));
        if (v.vibratoDepth > 0.0f && vibratoRate > 0.0)
            f *= std::exp2(v.vibratoDepth / 12.0 * std::sin(kTwoPi * vibratoRate * t));
        return f;
    };
    // In a loop a pitched voice is tuned to finish a whole number of cycles per pass.
    double tune = 1.0;
    if (loopPeriod > 0.0 && v.wave != Waveform::Noise) {
        const size_t passFrames = size_t(std::lround(loopPeriod * rate));
        double cycles = 0.0;
        // Summed frame by frame because sweep and vibrato change the pitch. A total of 110.3
        // cycles is tuned by 110 / 110.3.
        for (size_t i = 0; i < passFrames; ++i) cycles += frequencyAt(double(i) / rate) / rate;
        // Half a cycle or less is left untuned, as rounding to 0 would freeze the phase.
        if (cycles > 0.5) tune = std::round(cycles) / cycles;
    }

    // Xorshift never leaves zero, so a zero seed is replaced by 1.
    std::uint32_t noise = v.seed ? v.seed : 1u;
    double phase = 0.0;
    Svf filter;
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / rate;
        const double f = frequencyAt(t) * tune;
        // Vibrato can lift the pitch above half the sample rate, hence the cap.
        const double dt = std::min(f / rate, 0.5);
        double s = 0.0;
        switch (v.wave) {
            case Waveform::Sine:
                s = std::sin(kTwoPi * phase);
                break;
            case Waveform::Square: {
                s = phase < v.duty ? 1.0 : -1.0;
                s += PolyBlep(phase, dt);
                // The shifted phase reaches 0 where the wave drops, at phase = duty.
                s -= PolyBlep(std::fmod(phase + 1.0 - v.duty, 1.0), dt);
                break;
            }
            case Waveform::Saw:
                s = 2.0 * phase - 1.0 - PolyBlep(phase, dt);
                break;
            case Waveform::Triangle:
                // No jump here, so no step correction.
                s = 4.0 * std::abs(phase - 0.5) - 1.0;
                break;
            case Waveform::Noise:
                noise ^= noise << 13;  // xorshift32
                noise ^= noise >> 17;
                noise ^= noise << 5;
                s = double(noise) / 2147483648.0 - 1.0;
                break;
        }
        phase += dt;
        // Keeps the phase in the range PolyBlep expects.
        phase -= std::floor(phase);
        if (v.filter != FilterMode::None) {
            const double cutoff = Sweep(v.cutoff, v.endCutoff, std::min(t / length, 1.0));
            s = filter.Process(s, cutoff, v.resonance, rate, v.filter);
        }
        double level = v.amplitude * EnvelopeAt(v.envelope, v.gate, t);
        // Tremolo only lowers the level: a depth of 0.4 swings it between 1 and 0.6, starting at
        // full.
        if (v.tremoloDepth > 0.0f && tremoloRate > 0.0)
            level *= 1.0 - v.tremoloDepth * (0.5 - 0.5 * std::cos(kTwoPi * tremoloRate * t));
        out[first + i] += s * level;
    }
}

}  // namespace

std::vector<float> RenderSound(const SoundRecipe& recipe, int sampleRate) {
    Validate(recipe, sampleRate);
    const double rate = sampleRate;
    double length = recipe.length;
    // With no length given, the sound lasts until the latest voice ends.
    if (length <= 0.0)
        for (const SynthVoice& v : recipe.voices)
            length = std::max(length, double(v.start + v.Length()));
    const size_t frames = std::max<size_t>(1, size_t(std::lround(length * rate)));
    // A loop renders past its end: that overhang is faded into the start.
    const size_t seam = recipe.loop ? size_t(std::min(double(kMaxLoopSeam), length / 4) * rate) : 0;
    std::vector<double> mix(frames + seam, 0.0);
    // Taken from the rounded frame count, so whole cycles fit the frames that really repeat.
    const double loopPeriod = recipe.loop ? double(frames) / rate : 0.0;
    for (const SynthVoice& v : recipe.voices) RenderVoice(v, rate, loopPeriod, mix);

    // A one-pole DC blocker keeps filtered noise and asymmetric waves centred.
    const double pole = 1.0 - kTwoPi * kDcBlockHz / rate;
    double previousIn = 0.0, previousOut = 0.0;
    // Runs before the seam is blended, so the overhang carries on from the filter state at the
    // loop's end.
    for (double& s : mix) {
        const double y = s - previousIn + pole * previousOut;
        previousIn = s;
        previousOut = y;
        s = y;
    }
    for (size_t i = 0; i < seam; ++i) {
        // At i = 0 the overhang has full weight, so the first frame is the one that would have
        // followed the last. The original start takes over by the end of the seam.
        const double w = double(i) / double(seam);
        mix[i] = mix[i] * w + mix[frames + i] * (1.0 - w);
    }
    mix.resize(frames);

    if (!recipe.loop) {
        // Half the frames at most, so the two fades can't overlap. At 48000 Hz each is 96 frames
        // long.
        const size_t fade = std::min(frames / 2, size_t(kEdgeFade * rate));
        for (size_t i = 0; i < fade; ++i) {
            const double w = double(i) / double(fade);
            mix[i] *= w;
            mix[frames - 1 - i] *= w;
        }
    }
    double peak = 0.0;
    for (double s : mix) peak = std::max(peak, std::abs(s));
    // Prevents dividing by zero or amplifying a tiny residue to full level.
    Require(peak > 1e-6, recipe, "voices", "the recipe renders silence");
    // Measured after the fades, so the loudest final sample meets the recipe's peak. Voice
    // amplitudes therefore set the balance between voices, not the overall loudness.
    const double scale = recipe.peak / peak;
    std::vector<float> out(frames);
    for (size_t i = 0; i < frames; ++i) out[i] = float(mix[i] * scale);
    return out;
}

// Names must match exactly; null means there is no such sound.
const SoundRecipe* FindBuiltInSound(std::string_view name) {
    for (const SoundRecipe& r : BuiltInSounds())
        if (r.name == name) return &r;
    return nullptr;
}

// Renders anew on each call and throws AudioError, listing the known names, if the name isn't
// found.
std::shared_ptr<const AudioClip> SynthesizeClip(std::string_view name, int sampleRate) {
    const SoundRecipe* recipe = FindBuiltInSound(name);
    if (!recipe) {
        std::string known;
        for (const SoundRecipe& r : BuiltInSounds()) known += (known.empty() ? "" : ", ") + r.name;
        throw AudioError(std::string(name), "",
                         "no built-in sound of that name (known: " + known + ")");
    }
    const std::vector<float> samples = RenderSound(*recipe, sampleRate);
    return AudioClip::FromFloat(recipe->name, samples, sampleRate);
}

}  // namespace engine
