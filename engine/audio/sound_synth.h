#pragma once
// A small sound synthesiser for the game's effects: oscillators (sine, square, saw, triangle,
// noise), ADSR envelopes, exponential pitch and filter sweeps, vibrato and tremolo, mixed into
// one mono clip. The built-in recipes make every effect the game plays, so a missing sound
// file can be made again at start-up, and tools/soundgen writes them as WAV files.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioClip;

enum class Waveform : std::uint8_t { Sine, Square, Saw, Triangle, Noise };
enum class FilterMode : std::uint8_t { None, LowPass, HighPass, BandPass };

// Level over a note's life: rises to 1 over the attack, falls to the sustain level over the
// decay, holds until the gate ends, then falls to 0 over the release (from wherever it is).
struct Envelope {
    float attack = 0.005f;  // [s], >= 0
    float decay = 0.05f;    // [s], >= 0
    float sustain = 0.7f;   // level held, 0..1
    float release = 0.1f;   // [s], >= 0
};

// One sounding part of a recipe.
struct SynthVoice {
    Waveform wave = Waveform::Sine;
    float start = 0.0f;         // from the clip start [s], >= 0
    float gate = 0.2f;          // time before the release begins [s], > 0
    float frequency = 440.0f;   // at the start [Hz], > 0 and below half the sample rate
    float endFrequency = 0.0f;  // at the end of the release [Hz]; 0 = no sweep (exponential)
    float amplitude = 0.5f;     // peak level before the recipe is normalised, 0..1
    Envelope envelope{};
    float duty = 0.5f;          // square wave's high share, 0.05..0.95
    float vibratoRate = 0.0f;   // [Hz], >= 0
    float vibratoDepth = 0.0f;  // [semitones], >= 0
    float tremoloRate = 0.0f;   // [Hz], >= 0
    float tremoloDepth = 0.0f;  // share of the level it takes away at its low point, 0..1
    FilterMode filter = FilterMode::None;  // a 12 dB/octave state-variable filter
    float cutoff = 1000.0f;                // at the start [Hz], > 0
    float endCutoff = 0.0f;                // at the end of the release [Hz]; 0 = no sweep
    float resonance = 0.707f;              // filter Q, 0.5..20
    std::uint32_t seed = 1;                // noise sequence; recipes stay the same from run to run
    float Length() const { return gate + envelope.release; }
};

struct SoundRecipe {
    std::string name;
    float length = 0.0f;  // [s]; 0 = until the last voice ends
    // A loop fades its tail into its head so the seam cannot click.
    bool loop = false;
    float peak = 0.8f;  // the mixed clip is scaled so its largest sample is this, 0.05..1
    std::vector<SynthVoice> voices;
};

inline constexpr int kSynthSampleRate = 44100;  // [Hz]

// Renders the recipe as mono samples, peak-normalised to recipe.peak; a clip that is not a
// loop fades in and out over 2 ms so its ends cannot click. Throws AudioError naming the
// recipe and the field ("coin: voices[1].frequency: ...") for bad values.
std::vector<float> RenderSound(const SoundRecipe& recipe, int sampleRate = kSynthSampleRate);

// The game's effects: whoosh, thud, hit_flesh, scream, alarm (loop), coin, button_click,
// win_jingle, lose_jingle, knife_throw, shuriken_throw, bow_draw, footstep, freeze, electro,
// cupid, poison, nano, explosion, car_engine (loop), chest_open, key_pickup, whistle,
// car_rev, car_crash, tyre_skid.
const std::vector<SoundRecipe>& BuiltInSounds();
// nullptr for an unknown name.
const SoundRecipe* FindBuiltInSound(std::string_view name);
// Renders a built-in sound as a clip named after it; throws AudioError for an unknown name.
std::shared_ptr<const AudioClip> SynthesizeClip(std::string_view name,
                                                int sampleRate = kSynthSampleRate);

}  // namespace engine
