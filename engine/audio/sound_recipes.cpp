// The game's built-in sound effects, one recipe each. Short, soft-edged and cartoon-like:
// they are heard hundreds of times in a session, so nothing is harsh or long.

#include "engine/audio/sound_synth.h"

#include <algorithm>

namespace engine {
namespace {

using W = Waveform;
using F = FilterMode;

// Equal-tempered pitch of a MIDI note number (69 = A4 = 440 Hz).
constexpr float Note(int midi) {
    // Walks from A4 one semitone at a time; the factor is the twelfth root of two, so twelve steps
    // double or halve the pitch. Note(83) takes 14 steps up and gives about 987.8 Hz.
    float f = 440.0f;
    // Runs only above 69, as the next loop runs only below it, so 69 itself returns exactly 440.
    // Plain multiplication keeps the function constexpr, which std::pow would not in C++20.
    for (int n = midi; n > 69; --n) f *= 1.0594630943592953f;
    // Going down divides by the same factor: 64 takes five steps and ends near 329.6 Hz.
    for (int n = midi; n < 69; ++n) f /= 1.0594630943592953f;
    return f;
}

// A struck, decaying tone: a short gate and the decay doing the work.
SynthVoice Ping(W wave, float start, float frequency, float amplitude, float ring) {
    // Fields not set here keep the SynthVoice defaults; a caller that wants more, such as the
    // tremolo in shuriken_throw and freeze, sets it on the returned voice.
    SynthVoice v;
    v.wave = wave;
    v.start = start;
    // Gate and decay start out equal. The last pass of Make adds the attack because the sustain is
    // 0, so a ring of 0.1 ends up with a gate of 0.101 s.
    v.gate = ring;
    v.frequency = frequency;
    v.amplitude = amplitude;
    // Attack, decay, sustain and release. With a sustain of 0 the tone has died away when the
    // decay ends, so ring alone decides how long it is heard and the release has next to nothing
    // left to fade.
    v.envelope = {0.001f, ring, 0.0f, 0.02f};
    return v;
}

// Builds the table in a fixed order, then lengthens the gates of struck voices in one pass over
// all of it. Recipes with runs of notes fill a local recipe in a loop and push it when complete.
// Times are in seconds and pitches in hertz. Designated initializers must follow the declaration
// order of SynthVoice or the code does not compile, and a field left out keeps its default.
std::vector<SoundRecipe> Make() {
    // The looping recipes, alarm and car_engine, need their cycles to fit the pass. The alarm's
    // 0.5 Hz vibrato makes one full turn in 2 s, and the engine's 55 Hz and 28 Hz rates come out
    // whole in 1 s; 28.5 Hz would leave half a cycle at the seam. Their gates of 2.5 and 1.5 s
    // outlast the pass, so no release falls inside it. Each noise voice in the table has its own
    // seed; a new one should take an unused number.
    std::vector<SoundRecipe> all;

    // Arrow release: a rising band of air and the soft twang of the string.
    all.push_back({"whoosh",
                   0.0f,
                   false,
                   0.8f,
                   {{.wave = W::Noise,
                     .gate = 0.22f,
                     .amplitude = 0.9f,
                     .envelope = {0.06f, 0.16f, 0.0f, 0.1f},
                     .filter = F::BandPass,
                     .cutoff = 500.0f,
                     .endCutoff = 3000.0f,
                     .resonance = 1.2f,
                     .seed = 11},
                    {.wave = W::Triangle,
                     .gate = 0.03f,
                     .frequency = 110.0f,
                     .endFrequency = 98.0f,
                     .amplitude = 0.35f,
                     .envelope = {0.002f, 0.15f, 0.0f, 0.05f},
                     .filter = F::LowPass,
                     .cutoff = 600.0f}}});

    // Arrow into wood: a falling low knock and a short dull crack.
    all.push_back({"thud",
                   0.0f,
                   false,
                   0.85f,
                   {{.gate = 0.02f,
                     .frequency = 180.0f,
                     .endFrequency = 60.0f,
                     .amplitude = 0.9f,
                     .envelope = {0.001f, 0.15f, 0.0f, 0.1f}},
                    {.wave = W::Noise,
                     .gate = 0.01f,
                     .amplitude = 0.6f,
                     .envelope = {0.001f, 0.04f, 0.0f, 0.03f},
                     .filter = F::LowPass,
                     .cutoff = 1200.0f,
                     .endCutoff = 300.0f,
                     .seed = 23},
                    {.wave = W::Triangle,
                     .gate = 0.01f,
                     .frequency = 420.0f,
                     .amplitude = 0.25f,
                     .envelope = {0.001f, 0.06f, 0.0f, 0.04f}}}});

    // A hit on a body: a muffled thump with a little slap on top.
    all.push_back({"hit_flesh",
                   0.0f,
                   false,
                   0.85f,
                   {{.wave = W::Noise,
                     .gate = 0.03f,
                     .amplitude = 0.9f,
                     .envelope = {0.002f, 0.09f, 0.0f, 0.06f},
                     .filter = F::LowPass,
                     .cutoff = 900.0f,
                     .endCutoff = 200.0f,
                     .resonance = 1.0f,
                     .seed = 37},
                    {.gate = 0.02f,
                     .frequency = 130.0f,
                     .endFrequency = 55.0f,
                     .amplitude = 0.8f,
                     .envelope = {0.001f, 0.12f, 0.0f, 0.06f}},
                    {.wave = W::Noise,
                     .gate = 0.005f,
                     .amplitude = 0.3f,
                     .envelope = {0.001f, 0.02f, 0.0f, 0.02f},
                     .filter = F::BandPass,
                     .cutoff = 2000.0f,
                     .seed = 41}}});

    // A cartoon "aah!": a wavering voice through two vowel formants, sliding down.
    all.push_back({"scream",
                   0.0f,
                   false,
                   0.75f,
                   {{.wave = W::Saw,
                     .gate = 0.55f,
                     .frequency = 560.0f,
                     .endFrequency = 380.0f,
                     .amplitude = 0.5f,
                     .envelope = {0.04f, 0.2f, 0.8f, 0.3f},
                     .vibratoRate = 6.0f,
                     .vibratoDepth = 0.6f,
                     .filter = F::BandPass,
                     .cutoff = 1100.0f,
                     .resonance = 2.0f},
                    {.wave = W::Saw,
                     .gate = 0.55f,
                     .frequency = 563.0f,
                     .endFrequency = 382.0f,
                     .amplitude = 0.25f,
                     .envelope = {0.04f, 0.2f, 0.8f, 0.3f},
                     .vibratoRate = 6.0f,
                     .vibratoDepth = 0.6f,
                     .filter = F::BandPass,
                     .cutoff = 2600.0f,
                     .resonance = 3.0f}}});

    // A siren that rises and falls once per pass; loops seamlessly.
    all.push_back({"alarm",
                   2.0f,
                   true,
                   0.5f,
                   {{.wave = W::Square,
                     .gate = 2.5f,
                     .frequency = 700.0f,
                     .amplitude = 0.4f,
                     .envelope = {0.0f, 0.0f, 1.0f, 0.0f},
                     .vibratoRate = 0.5f,
                     .vibratoDepth = 4.0f,
                     .filter = F::LowPass,
                     .cutoff = 2500.0f},
                    {.wave = W::Triangle,
                     .gate = 2.5f,
                     .frequency = 700.0f,
                     .amplitude = 0.4f,
                     .envelope = {0.0f, 0.0f, 1.0f, 0.0f},
                     .vibratoRate = 0.5f,
                     .vibratoDepth = 4.0f}}});

    // The classic two-note coin: B5 then a ringing E6.
    all.push_back({"coin",
                   0.0f,
                   false,
                   0.7f,
                   {{.wave = W::Square,
                     .gate = 0.07f,
                     .frequency = Note(83),
                     .amplitude = 0.35f,
                     .envelope = {0.001f, 0.02f, 0.8f, 0.01f},
                     .filter = F::LowPass,
                     .cutoff = 6000.0f},
                    {.wave = W::Square,
                     .start = 0.07f,
                     .gate = 0.05f,
                     .frequency = Note(88),
                     .amplitude = 0.35f,
                     .envelope = {0.001f, 0.05f, 0.6f, 0.35f},
                     .filter = F::LowPass,
                     .cutoff = 6000.0f}}});

    // A short soft tick.
    all.push_back({"button_click",
                   0.05f,
                   false,
                   0.6f,
                   {{.start = 0.002f,
                     .gate = 0.008f,
                     .frequency = 1800.0f,
                     .endFrequency = 900.0f,
                     .amplitude = 0.8f,
                     .envelope = {0.0005f, 0.01f, 0.0f, 0.02f}},
                    {.wave = W::Noise,
                     .start = 0.002f,
                     .gate = 0.003f,
                     .amplitude = 0.25f,
                     .envelope = {0.0005f, 0.005f, 0.0f, 0.005f},
                     .filter = F::HighPass,
                     .cutoff = 3000.0f,
                     .seed = 53}}});

    // A rising C major arpeggio landing on a held chord.
    {
        // The notes start at 0, 0.12 and 0.24 s and the chord at 0.36 s; its gate closes at 0.81 s
        // and its release ends at 1.21 s. The 0.36 is written out below rather than computed, so a
        // new note step or count means moving the chord by hand.
        SoundRecipe r{"win_jingle", 0.0f, false, 0.75f, {}};
        // C5, E5 and G5, about 523, 659 and 784 Hz.
        const int arpeggio[] = {72, 76, 79};
        // Each note is two voices, a filtered pulse and a plain triangle, with the same start,
        // gate, pitch and envelope, so they are heard as one instrument.
        for (int i = 0; i < 3; ++i) {
            // The step is longer than the 0.1 s gate, so a note is let go 0.02 s before the next
            // begins, and its 0.06 s release overlaps the new note by 0.04 s. That keeps the run
            // connected.
            const float at = 0.12f * float(i);
            r.voices.push_back({.wave = W::Square,
                                .start = at,
                                .gate = 0.1f,
                                .frequency = Note(arpeggio[i]),
                                .amplitude = 0.2f,
                                .envelope = {0.003f, 0.04f, 0.6f, 0.06f},
                                .duty = 0.25f,
                                .filter = F::LowPass,
                                .cutoff = 4000.0f});
            // A triangle's overtones fall off with the square of their number, so this voice is
            // soft without a filter.
            r.voices.push_back({.wave = W::Triangle,
                                .start = at,
                                .gate = 0.1f,
                                .frequency = Note(arpeggio[i]),
                                .amplitude = 0.3f,
                                .envelope = {0.003f, 0.04f, 0.6f, 0.06f}});
        }
        // C6, E5 and G5: the arpeggio's chord with its C raised an octave. The level settles at
        // the 0.6 sustain after 0.155 s and holds there until the gate closes; since the sustain
        // is not 0, the final pass leaves the gate alone.
        for (int n : {84, 76, 79})
            r.voices.push_back({.wave = W::Triangle,
                                .start = 0.36f,
                                .gate = 0.45f,
                                .frequency = Note(n),
                                .amplitude = 0.3f,
                                .envelope = {0.005f, 0.15f, 0.6f, 0.4f},
                                .vibratoRate = 5.0f,
                                .vibratoDepth = 0.15f});
        // Doubles only the top C, at half the amplitude of its triangle, so the melody note stands
        // out. It shares the chord's start and gate and has to change with them.
        r.voices.push_back({.wave = W::Square,
                            .start = 0.36f,
                            .gate = 0.45f,
                            .frequency = Note(84),
                            .amplitude = 0.15f,
                            .envelope = {0.005f, 0.15f, 0.5f, 0.4f},
                            .duty = 0.25f,
                            .filter = F::LowPass,
                            .cutoff = 3500.0f});
        // The recipe is copied here, so every voice must be in r before this line; one added later
        // would be lost with r at the end of the block.
        all.push_back(r);
    }

    // A sad trombone: three drooping notes and a long wavering last one.
    {
        // Short notes start at 0, 0.3 and 0.6 s, and the long one at 0.9 s closes at 1.6 s and has
        // faded by 1.9 s. The 0.9 is three steps of 0.3 s, so the two numbers change together.
        SoundRecipe r{"lose_jingle", 0.0f, false, 0.75f, {}};
        // G4, F sharp 4 and F4, about 392, 370 and 349 Hz; the held note goes one semitone further
        // down, to E4.
        const int notes[] = {67, 66, 65};
        // Gate plus release is 0.22 + 0.08 s, exactly the 0.3 s step, so one note has just faded
        // when the next starts. Each slides down to 0.97 of its pitch, about half a semitone: the
        // first goes from 392 to about 380 Hz.
        for (int i = 0; i < 3; ++i)
            r.voices.push_back({.wave = W::Saw,
                                .start = 0.3f * float(i),
                                .gate = 0.22f,
                                .frequency = Note(notes[i]),
                                .endFrequency = Note(notes[i]) * 0.97f,
                                .amplitude = 0.5f,
                                .envelope = {0.02f, 0.08f, 0.7f, 0.08f},
                                .filter = F::LowPass,
                                .cutoff = 1200.0f,
                                .resonance = 1.5f});
        // The last note droops twice as far, to 0.94 of its pitch or about a semitone, from 329.6
        // to 309.9 Hz, while the falling cutoff makes it duller. endFrequency is a frequency and
        // not a ratio, so a change of note has to be made in both places.
        r.voices.push_back({.wave = W::Saw,
                            .start = 0.9f,
                            .gate = 0.7f,
                            .frequency = Note(64),
                            .endFrequency = Note(64) * 0.94f,
                            .amplitude = 0.5f,
                            .envelope = {0.02f, 0.1f, 0.7f, 0.3f},
                            .vibratoRate = 5.0f,
                            .vibratoDepth = 0.4f,
                            .filter = F::LowPass,
                            .cutoff = 1200.0f,
                            .endCutoff = 500.0f,
                            .resonance = 1.5f});
        all.push_back(r);
    }

    // A knife spinning past: a quick, fluttering high whoosh and a faint metal ring.
    all.push_back({"knife_throw",
                   0.0f,
                   false,
                   0.75f,
                   {{.wave = W::Noise,
                     .gate = 0.14f,
                     .amplitude = 0.9f,
                     .envelope = {0.02f, 0.12f, 0.0f, 0.05f},
                     .tremoloRate = 18.0f,
                     .tremoloDepth = 0.6f,
                     .filter = F::BandPass,
                     .cutoff = 1500.0f,
                     .endCutoff = 4500.0f,
                     .resonance = 2.0f,
                     .seed = 61},
                    Ping(W::Sine, 0.0f, 3200.0f, 0.15f, 0.1f)}});

    // A star spinning away: a fast-fluttering thin whoosh with bright metal partials.
    {
        // The whoosh holds at a sustain of 0.2 until its gate closes at 0.3 s and then fades for
        // 0.1 s, so it outlasts the rings, which are over at about 0.27 s.
        SoundRecipe r{"shuriken_throw",
                      0.0f,
                      false,
                      0.75f,
                      {{.wave = W::Noise,
                        .gate = 0.3f,
                        .amplitude = 0.9f,
                        .envelope = {0.03f, 0.2f, 0.2f, 0.1f},
                        .tremoloRate = 30.0f,
                        .tremoloDepth = 0.8f,
                        .filter = F::BandPass,
                        .cutoff = 2500.0f,
                        .endCutoff = 5000.0f,
                        .resonance = 3.0f,
                        .seed = 67}}};
        // The two pitches stand in a ratio of about 1.54, not a whole multiple, and that
        // inharmonic spacing makes the ring sound like metal rather than a musical note.
        for (float f : {2400.0f, 3700.0f}) {
            SynthVoice ring = Ping(W::Sine, 0.0f, f, 0.12f, 0.25f);
            // The same rate as the whoosh's tremolo, so air and metal flutter at one speed; change
            // both together.
            ring.tremoloRate = 30.0f;
            ring.tremoloDepth = 0.9f;
            r.voices.push_back(ring);
        }
        all.push_back(r);
    }

    // Pulling the string: a slow wooden creak and the stretch of the string.
    all.push_back({"bow_draw",
                   0.0f,
                   false,
                   0.7f,
                   {{.wave = W::Saw,
                     .gate = 0.5f,
                     .frequency = 70.0f,
                     .endFrequency = 95.0f,
                     .amplitude = 0.4f,
                     .envelope = {0.1f, 0.2f, 0.7f, 0.1f},
                     .tremoloRate = 22.0f,
                     .tremoloDepth = 0.5f,
                     .filter = F::BandPass,
                     .cutoff = 900.0f,
                     .resonance = 4.0f},
                    {.wave = W::Noise,
                     .gate = 0.5f,
                     .amplitude = 0.25f,
                     .envelope = {0.15f, 0.2f, 0.6f, 0.1f},
                     .filter = F::BandPass,
                     .cutoff = 1200.0f,
                     .endCutoff = 2200.0f,
                     .resonance = 2.0f,
                     .seed = 71}}});

    // One step on hard ground: a dull tap with a little grit.
    all.push_back({"footstep",
                   0.0f,
                   false,
                   0.7f,
                   {{.wave = W::Noise,
                     .gate = 0.03f,
                     .amplitude = 0.9f,
                     .envelope = {0.003f, 0.06f, 0.0f, 0.05f},
                     .filter = F::LowPass,
                     .cutoff = 500.0f,
                     .endCutoff = 250.0f,
                     .resonance = 0.9f,
                     .seed = 73},
                    {.gate = 0.02f,
                     .frequency = 90.0f,
                     .endFrequency = 50.0f,
                     .amplitude = 0.5f,
                     .envelope = {0.002f, 0.06f, 0.0f, 0.04f}},
                    {.wave = W::Noise,
                     .start = 0.01f,
                     .gate = 0.01f,
                     .amplitude = 0.2f,
                     .envelope = {0.001f, 0.03f, 0.0f, 0.03f},
                     .filter = F::BandPass,
                     .cutoff = 2500.0f,
                     .resonance = 1.0f,
                     .seed = 79}}});

    // Ice forming: glassy bells rising over a falling icy hiss.
    {
        // The hiss lasts 0.55 s with its release and so covers the bells, the last of which is
        // over at about 0.47 s. Its attack and decay add up to 0.35 s, more than the gate, but
        // with a sustain of 0.3 the final pass does not stretch it, and the release begins at 0.3
        // s.
        SoundRecipe r{"freeze",
                      0.0f,
                      false,
                      0.75f,
                      {{.wave = W::Noise,
                        .gate = 0.3f,
                        .amplitude = 0.3f,
                        .envelope = {0.05f, 0.3f, 0.3f, 0.25f},
                        .filter = F::BandPass,
                        .cutoff = 6000.0f,
                        .endCutoff = 2000.0f,
                        .resonance = 1.5f,
                        .seed = 83}}};
        // C7, E7, G7 and C8, a C major chord from about 2093 to 4186 Hz.
        const int bells[] = {96, 100, 103, 108};
        for (int i = 0; i < 4; ++i) {
            // The bells start 0.05 s apart but ring for 0.3 s, so they pile up: from 0.15 s until
            // the first one fades at about 0.3 s all four sound together.
            SynthVoice b = Ping(W::Sine, 0.05f * float(i), Note(bells[i]), 0.25f, 0.3f);
            // At 12 Hz a bell gets between three and four pulses in its 0.3 s ring, slow enough to
            // be heard as a shimmer.
            b.tremoloRate = 12.0f;
            b.tremoloDepth = 0.3f;
            r.voices.push_back(b);
        }
        all.push_back(r);
    }

    // An electric zap: a jittering buzz with a crackle on top.
    all.push_back({"electro",
                   0.0f,
                   false,
                   0.7f,
                   {{.wave = W::Saw,
                     .gate = 0.45f,
                     .frequency = 120.0f,
                     .amplitude = 0.5f,
                     .envelope = {0.005f, 0.3f, 0.5f, 0.2f},
                     .vibratoRate = 35.0f,
                     .vibratoDepth = 2.0f,
                     .tremoloRate = 40.0f,
                     .tremoloDepth = 0.7f,
                     .filter = F::BandPass,
                     .cutoff = 1500.0f,
                     .resonance = 1.2f},
                    {.wave = W::Square,
                     .gate = 0.45f,
                     .frequency = 240.0f,
                     .amplitude = 0.2f,
                     .envelope = {0.005f, 0.3f, 0.4f, 0.2f},
                     .duty = 0.3f,
                     .filter = F::LowPass,
                     .cutoff = 3000.0f},
                    {.wave = W::Noise,
                     .gate = 0.4f,
                     .amplitude = 0.3f,
                     .envelope = {0.005f, 0.2f, 0.4f, 0.2f},
                     .tremoloRate = 55.0f,
                     .tremoloDepth = 1.0f,
                     .filter = F::HighPass,
                     .cutoff = 4000.0f,
                     .seed = 89}}});

    // Love's arrow: a sparkling rising harp over a soft warm tone.
    {
        // The warm tone is E5, about 659 Hz, the root of the harp's chord an octave below its
        // first note. It lasts 0.65 s with its release, so it is still there when the last pluck
        // has gone at about 0.48 s.
        SoundRecipe r{"cupid",
                      0.0f,
                      false,
                      0.7f,
                      {{.wave = W::Triangle,
                        .gate = 0.35f,
                        .frequency = Note(76),
                        .amplitude = 0.25f,
                        .envelope = {0.05f, 0.2f, 0.5f, 0.3f},
                        .vibratoRate = 5.0f,
                        .vibratoDepth = 0.3f}}};
        // E6, G sharp 6, B6 and E7, an E major chord of about 1319, 1661, 1976 and 2637 Hz.
        const int harp[] = {88, 92, 95, 100};
        // The plucks start at 0, 0.07, 0.14 and 0.21 s and ring for 0.25 s, so the first still
        // sounds when the last begins, like harp strings left undamped. The bound of 4 is the
        // length of harp and has to follow it.
        for (int i = 0; i < 4; ++i)
            r.voices.push_back(Ping(W::Sine, 0.07f * float(i), Note(harp[i]), 0.35f, 0.25f));
        all.push_back(r);
    }

    // Poison: bubbles rising out of a queasy low drone.
    {
        // The drone runs for 0.6 s, its 0.4 s gate plus a 0.2 s release, and so lies under all the
        // bubbles, the last of which ends at about 0.48 s. Bubbles added much later would need a
        // longer gate here.
        SoundRecipe r{"poison",
                      0.0f,
                      false,
                      0.7f,
                      {{.wave = W::Saw,
                        .gate = 0.4f,
                        .frequency = 90.0f,
                        .amplitude = 0.3f,
                        .envelope = {0.05f, 0.3f, 0.4f, 0.2f},
                        .vibratoRate = 3.0f,
                        .vibratoDepth = 1.0f,
                        .filter = F::LowPass,
                        .cutoff = 400.0f}}};
        // Each row holds a start time, a first and a last frequency. The gaps between starts vary
        // from 0.07 to 0.12 s, so the bubbles do not fall into a beat. Each climbs an octave or a
        // little more: 300 to 700 Hz in the first row, 500 to 1000 Hz in the fourth.
        const float bubbles[][3] = {{0.0f, 300.0f, 700.0f},
                                    {0.1f, 420.0f, 900.0f},
                                    {0.17f, 350.0f, 800.0f},
                                    {0.28f, 500.0f, 1000.0f},
                                    {0.4f, 380.0f, 850.0f}};
        // The 0.04 s gate is not the final one: the sustain is 0, so the last pass raises it to
        // attack plus decay, 0.053 s. With the release a bubble lasts 0.083 s, so the second,
        // begun at 0.1 s, runs slightly into the third at 0.17 s.
        for (const auto& b : bubbles)
            r.voices.push_back({.start = b[0],
                                .gate = 0.04f,
                                .frequency = b[1],
                                .endFrequency = b[2],
                                .amplitude = 0.4f,
                                .envelope = {0.003f, 0.05f, 0.0f, 0.03f}});
        all.push_back(r);
    }

    // Nano tech: a fast rising sweep and a run of computer bleeps.
    {
        // The sweep climbs three octaves, from 220 to 1760 Hz, and 1760 is also the pitch of the
        // first bleep, so the run picks up where the sweep ends. Gate plus release is 0.25 s, just
        // when the bleeps begin; moving one without the other opens a gap or an overlap.
        SoundRecipe r{"nano",
                      0.0f,
                      false,
                      0.7f,
                      {{.wave = W::Square,
                        .gate = 0.15f,
                        .frequency = 220.0f,
                        .endFrequency = 1760.0f,
                        .amplitude = 0.3f,
                        .envelope = {0.002f, 0.1f, 0.5f, 0.1f},
                        .duty = 0.3f,
                        .filter = F::LowPass,
                        .cutoff = 3000.0f}}};
        // A6, D7, B6 and E7, about 1760, 2349, 1976 and 2637 Hz, a zigzag rather than a plain
        // scale.
        const int bleeps[] = {93, 98, 95, 100};
        // A bleep is over after 0.05 s, gate plus release, so the 0.06 s step leaves 0.01 s of
        // silence that keeps them apart. Their sustain of 0.6 spares these short gates from the
        // final pass.
        for (int i = 0; i < 4; ++i)
            r.voices.push_back({.start = 0.25f + 0.06f * float(i),
                                .gate = 0.03f,
                                .frequency = Note(bleeps[i]),
                                .amplitude = 0.3f,
                                .envelope = {0.001f, 0.02f, 0.6f, 0.02f}});
        all.push_back(r);
    }

    // A boom: a darkening roar, a deep drop and a rumbling crackle.
    all.push_back({"explosion",
                   0.0f,
                   false,
                   0.85f,
                   {{.wave = W::Noise,
                     .gate = 0.5f,
                     .amplitude = 1.0f,
                     .envelope = {0.005f, 0.4f, 0.3f, 0.8f},
                     .filter = F::LowPass,
                     .cutoff = 4000.0f,
                     .endCutoff = 120.0f,
                     .resonance = 1.0f,
                     .seed = 97},
                    {.gate = 0.1f,
                     .frequency = 70.0f,
                     .endFrequency = 28.0f,
                     .amplitude = 0.8f,
                     .envelope = {0.002f, 0.5f, 0.0f, 0.4f}},
                    {.wave = W::Noise,
                     .start = 0.05f,
                     .gate = 0.3f,
                     .amplitude = 0.4f,
                     .envelope = {0.02f, 0.3f, 0.2f, 0.5f},
                     .tremoloRate = 13.0f,
                     .tremoloDepth = 0.5f,
                     .filter = F::BandPass,
                     .cutoff = 600.0f,
                     .resonance = 0.8f,
                     .seed = 101}}});

    // An idling engine: a firing pulse over a low growl; loops seamlessly.
    all.push_back({"car_engine",
                   1.0f,
                   true,
                   0.6f,
                   {{.wave = W::Saw,
                     .gate = 1.5f,
                     .frequency = 55.0f,
                     .amplitude = 0.6f,
                     .envelope = {0.0f, 0.0f, 1.0f, 0.0f},
                     .tremoloRate = 28.0f,
                     .tremoloDepth = 0.3f,
                     .filter = F::LowPass,
                     .cutoff = 350.0f,
                     .resonance = 2.0f},
                    {.wave = W::Square,
                     .gate = 1.5f,
                     .frequency = 28.0f,
                     .amplitude = 0.5f,
                     .envelope = {0.0f, 0.0f, 1.0f, 0.0f},
                     .duty = 0.3f,
                     .filter = F::LowPass,
                     .cutoff = 200.0f},
                    {.wave = W::Noise,
                     .gate = 1.5f,
                     .amplitude = 0.15f,
                     .envelope = {0.0f, 0.0f, 1.0f, 0.0f},
                     .tremoloRate = 28.0f,
                     .tremoloDepth = 0.6f,
                     .filter = F::LowPass,
                     .cutoff = 300.0f,
                     .seed = 103}}});

    // A chest: the lid creaks, drops open with a knock, and treasure sparkles.
    {
        // The creak closes at 0.35 s and fades until 0.45 s, the knock falls on that tail at 0.4
        // s, and the sparkle follows at 0.5 s. The knock is two voices with one start, a dropping
        // tone and a burst of noise, which have to move together; the final pass stretches their
        // gates from 0.02 and 0.01 s to 0.101 and 0.041 s.
        SoundRecipe r{"chest_open",
                      0.0f,
                      false,
                      0.75f,
                      {{.wave = W::Saw,
                        .gate = 0.35f,
                        .frequency = 180.0f,
                        .endFrequency = 120.0f,
                        .amplitude = 0.4f,
                        .envelope = {0.02f, 0.2f, 0.6f, 0.1f},
                        .vibratoRate = 7.0f,
                        .vibratoDepth = 0.5f,
                        .tremoloRate = 30.0f,
                        .tremoloDepth = 0.6f,
                        .filter = F::BandPass,
                        .cutoff = 1000.0f,
                        .resonance = 5.0f},
                       {.start = 0.4f,
                        .gate = 0.02f,
                        .frequency = 110.0f,
                        .endFrequency = 60.0f,
                        .amplitude = 0.7f,
                        .envelope = {0.001f, 0.1f, 0.0f, 0.1f}},
                       {.wave = W::Noise,
                        .start = 0.4f,
                        .gate = 0.01f,
                        .amplitude = 0.4f,
                        .envelope = {0.001f, 0.04f, 0.0f, 0.04f},
                        .filter = F::LowPass,
                        .cutoff = 800.0f,
                        .seed = 107}}};
        // G6, C7 and E7, about 1568, 2093 and 2637 Hz, a C major chord with its G at the bottom.
        const int sparkle[] = {91, 96, 100};
        // The first two notes start while the knock's low tone is still fading, which ends near
        // 0.6 s. The third starts at 0.6 s and is gone at about 0.87 s, which ends the whole
        // sound.
        for (int i = 0; i < 3; ++i)
            r.voices.push_back(
                Ping(W::Sine, 0.5f + 0.05f * float(i), Note(sparkle[i]), 0.25f, 0.25f));
        all.push_back(r);
    }

    // Picking up a key: two light metallic jingles.
    {
        SoundRecipe r{"key_pickup", 0.0f, false, 0.7f, {}};
        // Each row is a start time and three partials, at roughly 1, 1.5 and 2.3 times the lowest;
        // being no whole multiples, they sound metallic. The second strike is about 1.18 times
        // higher, close to three semitones, so it does not sound like a repeat of the first.
        const float strikes[][4] = {{0.0f, 2200.0f, 3320.0f, 5100.0f},
                                    {0.09f, 2600.0f, 3950.0f, 6010.0f}};
        // The partials of a strike share the start s[0], so the ear joins them into one jingle.
        for (const auto& s : strikes) {
            // The lowest partial is the loudest and rings longest: in the first strike it lasts
            // until about 0.17 s, well past the second strike at 0.09 s, which ties the two
            // together.
            r.voices.push_back(Ping(W::Sine, s[0], s[1], 0.25f, 0.15f));
            r.voices.push_back(Ping(W::Sine, s[0], s[2], 0.15f, 0.12f));
            // The top partial is gone about 0.1 s after its strike, so the brightest part is heard
            // only at the start, as in struck metal.
            r.voices.push_back(Ping(W::Sine, s[0], s[3], 0.1f, 0.08f));
        }
        all.push_back(r);
    }

    // A guard's pea whistle: a bright trilled tone with a breath of air.
    all.push_back({"whistle",
                   0.0f,
                   false,
                   0.55f,
                   {{.gate = 0.45f,
                     .frequency = 2200.0f,
                     .endFrequency = 2350.0f,
                     .amplitude = 0.6f,
                     .envelope = {0.02f, 0.05f, 0.9f, 0.08f},
                     .vibratoRate = 28.0f,
                     .vibratoDepth = 0.8f},
                    {.wave = W::Noise,
                     .gate = 0.45f,
                     .amplitude = 0.15f,
                     .envelope = {0.02f, 0.05f, 0.9f, 0.08f},
                     .filter = F::BandPass,
                     .cutoff = 2300.0f,
                     .resonance = 4.0f,
                     .seed = 109}}});

    // An engine revving up as a car comes in: a rising growl over a rattling pulse.
    all.push_back({"car_rev",
                   0.0f,
                   false,
                   0.75f,
                   {{.wave = W::Saw,
                     .gate = 0.9f,
                     .frequency = 45.0f,
                     .endFrequency = 110.0f,
                     .amplitude = 0.6f,
                     .envelope = {0.05f, 0.2f, 0.8f, 0.3f},
                     .tremoloRate = 30.0f,
                     .tremoloDepth = 0.35f,
                     .filter = F::LowPass,
                     .cutoff = 400.0f,
                     .endCutoff = 900.0f,
                     .resonance = 2.0f},
                    {.wave = W::Square,
                     .gate = 0.9f,
                     .frequency = 23.0f,
                     .endFrequency = 55.0f,
                     .amplitude = 0.4f,
                     .envelope = {0.05f, 0.2f, 0.8f, 0.3f},
                     .duty = 0.3f,
                     .filter = F::LowPass,
                     .cutoff = 250.0f},
                    {.wave = W::Noise,
                     .gate = 0.9f,
                     .amplitude = 0.12f,
                     .envelope = {0.05f, 0.2f, 0.8f, 0.3f},
                     .tremoloRate = 30.0f,
                     .tremoloDepth = 0.6f,
                     .filter = F::BandPass,
                     .cutoff = 500.0f,
                     .resonance = 1.5f,
                     .seed = 111}}});

    // Two cars meeting: a heavy thump, crunching sheet metal and a few rattling clanks.
    all.push_back({"car_crash",
                   0.0f,
                   false,
                   0.85f,
                   {{.gate = 0.05f,
                     .frequency = 90.0f,
                     .endFrequency = 35.0f,
                     .amplitude = 0.9f,
                     .envelope = {0.002f, 0.25f, 0.0f, 0.2f}},
                    {.wave = W::Noise,
                     .gate = 0.25f,
                     .amplitude = 0.8f,
                     .envelope = {0.003f, 0.15f, 0.35f, 0.3f},
                     .filter = F::BandPass,
                     .cutoff = 1800.0f,
                     .endCutoff = 500.0f,
                     .resonance = 1.2f,
                     .seed = 113},
                    {.wave = W::Square,
                     .start = 0.12f,
                     .gate = 0.04f,
                     .frequency = 620.0f,
                     .endFrequency = 540.0f,
                     .amplitude = 0.25f,
                     .envelope = {0.001f, 0.12f, 0.0f, 0.1f},
                     .duty = 0.2f,
                     .filter = F::BandPass,
                     .cutoff = 900.0f,
                     .resonance = 3.0f},
                    {.wave = W::Square,
                     .start = 0.27f,
                     .gate = 0.04f,
                     .frequency = 410.0f,
                     .endFrequency = 380.0f,
                     .amplitude = 0.2f,
                     .envelope = {0.001f, 0.1f, 0.0f, 0.1f},
                     .duty = 0.25f,
                     .filter = F::BandPass,
                     .cutoff = 700.0f,
                     .resonance = 3.0f}}});

    // Tyres losing grip: a squealing, wavering screech that slides down.
    all.push_back({"tyre_skid",
                   0.0f,
                   false,
                   0.7f,
                   {{.wave = W::Noise,
                     .gate = 0.7f,
                     .amplitude = 0.7f,
                     .envelope = {0.02f, 0.1f, 0.8f, 0.25f},
                     .tremoloRate = 17.0f,
                     .tremoloDepth = 0.3f,
                     .filter = F::BandPass,
                     .cutoff = 2600.0f,
                     .endCutoff = 1500.0f,
                     .resonance = 12.0f,
                     .seed = 117},
                    {.wave = W::Triangle,
                     .gate = 0.7f,
                     .frequency = 1900.0f,
                     .endFrequency = 1300.0f,
                     .amplitude = 0.15f,
                     .envelope = {0.02f, 0.1f, 0.8f, 0.25f},
                     .vibratoRate = 9.0f,
                     .vibratoDepth = 0.6f}}});

    // Struck voices (sustain 0) ring through their whole decay: the gate is stretched over it.
    for (SoundRecipe& r : all)
        for (SynthVoice& v : r.voices)
            if (v.envelope.sustain == 0.0f)
                v.gate = std::max(v.gate, v.envelope.attack + v.envelope.decay);
    // The pass above has to come after the last push, since a recipe added later would keep its
    // short gates. For example, the first voice of thud goes from 0.02 to 0.151 s, its attack plus
    // decay. It only lengthens, so a longer gate stays, and the exact comparison works because
    // struck voices are given a literal 0.
    return all;
}

}  // namespace

// The one way into the table from outside, as the builder and its helpers are local to this
// namespace block.
const std::vector<SoundRecipe>& BuiltInSounds() {
    // Built on the first call and kept for the rest of the program. Initialization of a local
    // static is thread-safe, so callers that arrive together wait for a single build.
    static const std::vector<SoundRecipe> sounds = Make();
    // The vector is const and never rebuilt, so references and pointers to its recipes stay valid
    // until static objects are destroyed at exit.
    return sounds;
}

}  // namespace engine
