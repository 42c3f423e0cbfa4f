#include "engine/audio/mixer_output.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/sound_output.h"
#include "engine/core/shared_library.h"
#include "engine/platform/sdl_api.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

namespace engine {
namespace {

// SDL_mixer is one per process.
std::atomic<bool> g_mixerOpen{false};

// The mixer is opened at run time, not linked: with its decoders it pulls in some fifty
// libraries that a silent (headless) game never needs and a windowed one can open on a
// worker while the game starts.
struct MixerApi {
    decltype(&Mix_OpenAudioDevice) OpenAudioDevice;
    decltype(&Mix_CloseAudio) CloseAudio;
    decltype(&Mix_QuerySpec) QuerySpec;
    decltype(&Mix_AllocateChannels) AllocateChannels;
    decltype(&Mix_HaltChannel) HaltChannel;
    decltype(&Mix_FreeChunk) FreeChunk;
    decltype(&Mix_Volume) Volume;
    decltype(&Mix_SetPanning) SetPanning;
    decltype(&Mix_QuickLoad_RAW) QuickLoadRaw;
    decltype(&Mix_PlayChannelTimed) PlayChannelTimed;
    decltype(&Mix_Playing) Playing;
};
MixerApi g_mix{};

std::string BindMixer(SharedLibrary& lib) {
    const bool ok = lib.Bind(g_mix.OpenAudioDevice, "Mix_OpenAudioDevice") &&
                    lib.Bind(g_mix.CloseAudio, "Mix_CloseAudio") &&
                    lib.Bind(g_mix.QuerySpec, "Mix_QuerySpec") &&
                    lib.Bind(g_mix.AllocateChannels, "Mix_AllocateChannels") &&
                    lib.Bind(g_mix.HaltChannel, "Mix_HaltChannel") &&
                    lib.Bind(g_mix.FreeChunk, "Mix_FreeChunk") &&
                    lib.Bind(g_mix.Volume, "Mix_Volume") &&
                    lib.Bind(g_mix.SetPanning, "Mix_SetPanning") &&
                    lib.Bind(g_mix.QuickLoadRaw, "Mix_QuickLoad_RAW") &&
                    lib.Bind(g_mix.PlayChannelTimed, "Mix_PlayChannelTimed") &&
                    lib.Bind(g_mix.Playing, "Mix_Playing");
    return ok ? std::string() : lib.Error();
}

SharedLibrary& MixerLibrary() {
    static SharedLibrary* lib =
        new SharedLibrary({"libSDL2_mixer-2.0.so.0", "libSDL2_mixer.so"}, &BindMixer);
    return *lib;
}

// Clip samples converted to the output format (16-bit, output rate and channel count).
struct Pcm {
    std::vector<std::int16_t> samples;
    size_t frames = 0;
};

struct CacheEntry {
    std::weak_ptr<const AudioClip> clip;
    std::shared_ptr<const Pcm> pcm;
    std::uint64_t lastUse = 0;
};

struct Voice {
    AudioEmitter* owner = nullptr;  // nullptr while a released clip plays out
    Mix_Chunk* chunk = nullptr;
    std::shared_ptr<const Pcm> pcm;  // keeps the chunk's samples alive
    int volume = -1;                 // last applied, 0..MIX_MAX_VOLUME
    int left = -1, right = -1;       // last applied panning, 0..255
    bool InUse() const { return chunk != nullptr; }
};

int PitchStep(float pitch) {
    return int(std::lround(1200.0 * std::log2(double(pitch)) / kPitchStepCents));
}
double StepPitch(int step) {
    return std::exp2(double(step) * kPitchStepCents / 1200.0);
}

// Linear-interpolation resampling with channel conversion. Pitch p plays the clip p times
// faster, so it reads p x clipRate / outRate clip frames per output frame.
std::shared_ptr<const Pcm> Convert(const AudioClip& clip, double pitch, int outRate,
                                   int outChannels) {
    auto pcm = std::make_shared<Pcm>();
    const size_t inFrames = clip.FrameCount();
    if (inFrames == 0) return pcm;
    const double ratio = pitch * clip.SampleRate() / outRate;
    const size_t outFrames = std::max<size_t>(1, size_t(std::ceil(double(inFrames) / ratio)));
    pcm->frames = outFrames;
    pcm->samples.resize(outFrames * size_t(outChannels));
    const std::vector<std::int16_t>& in = clip.Samples();
    const int inChannels = clip.Channels();
    auto sample = [&](size_t frame, int channel) -> float {
        frame = std::min(frame, inFrames - 1);
        if (inChannels == 1) return in[frame];
        if (outChannels == 1) return 0.5f * (float(in[frame * 2]) + float(in[frame * 2 + 1]));
        return in[frame * 2 + size_t(channel)];
    };
    for (size_t o = 0; o < outFrames; ++o) {
        const double pos = double(o) * ratio;
        const size_t i = size_t(pos);
        const float t = float(pos - double(i));
        for (int c = 0; c < outChannels; ++c) {
            const float v = sample(i, c) + (sample(i + 1, c) - sample(i, c)) * t;
            pcm->samples[o * size_t(outChannels) + size_t(c)] =
                std::int16_t(std::clamp(std::lround(v), -32768L, 32767L));
        }
    }
    return pcm;
}

}  // namespace

struct MixerOutput::Impl {
    int rate = 0;
    int channels = 0;
    size_t cacheBudget = 0;
    size_t cacheBytes = 0;
    std::uint64_t useClock = 0;
    std::map<std::pair<const AudioClip*, int>, CacheEntry> cache;
    std::vector<Voice> voices;

    ~Impl() {
        for (int i = 0; i < int(voices.size()); ++i) Free(i);
        g_mix.CloseAudio();
        g_sdl.QuitSubSystem(SDL_INIT_AUDIO);
        g_mixerOpen = false;
    }

    std::shared_ptr<const Pcm> Get(const std::shared_ptr<const AudioClip>& clip, int step) {
        const auto key = std::make_pair(clip.get(), step);
        auto it = cache.find(key);
        if (it != cache.end() && it->second.clip.lock() == clip) {
            it->second.lastUse = ++useClock;
            return it->second.pcm;
        }
        if (it != cache.end()) {  // another clip now lives at that address
            cacheBytes -= it->second.pcm->samples.size() * 2;
            cache.erase(it);
        }
        auto pcm = Convert(*clip, StepPitch(step), rate, channels);
        cacheBytes += pcm->samples.size() * 2;
        cache[key] = CacheEntry{clip, pcm, ++useClock};
        Trim();
        return pcm;
    }

    // Drops the least recently used conversions until within budget, never the one just made.
    // A dropped conversion that a channel still plays lives on until the channel lets it go.
    void Trim() {
        while (cacheBytes > cacheBudget) {
            auto victim = cache.end();
            for (auto it = cache.begin(); it != cache.end(); ++it) {
                if (it->second.lastUse == useClock) continue;
                if (victim == cache.end() || it->second.lastUse < victim->second.lastUse)
                    victim = it;
            }
            if (victim == cache.end()) return;
            cacheBytes -= victim->second.pcm->samples.size() * 2;
            cache.erase(victim);
        }
    }

    void Free(int index) {
        Voice& v = voices[size_t(index)];
        if (!v.InUse()) return;
        g_mix.HaltChannel(index);
        g_mix.FreeChunk(v.chunk);  // QuickLoad chunks do not own their samples
        if (v.owner) v.owner->_voice = -1;
        v = Voice{};
    }

    int FindChannel(const AudioEmitter& emitter, bool mayTakeBusy) {
        for (int i = 0; i < int(voices.size()); ++i)
            if (!voices[size_t(i)].InUse()) return i;
        if (!mayTakeBusy) return -1;
        for (int i = 0; i < int(voices.size()); ++i)
            if (!voices[size_t(i)].owner) return i;
        // The quietest emitter gives way if it is quieter than the new one.
        int quietest = -1;
        float quietestGain = emitter.EffectiveGain();
        for (int i = 0; i < int(voices.size()); ++i) {
            const float g = voices[size_t(i)].owner->EffectiveGain();
            if (g < quietestGain) {
                quietestGain = g;
                quietest = i;
            }
        }
        return quietest;
    }

    void Mix(int index, const AudioEmitter& emitter) {
        Voice& v = voices[size_t(index)];
        const int volume = int(std::lround(emitter.EffectiveGain() * MIX_MAX_VOLUME));
        if (volume != v.volume) {
            g_mix.Volume(index, volume);
            v.volume = volume;
        }
        if (channels < 2) return;
        // Balance law: the centre is at full level in both ears, a side fades the other.
        const float pan = emitter.EffectivePan();
        const int left = int(std::lround((pan > 0.0f ? 1.0f - pan : 1.0f) * 255.0f));
        const int right = int(std::lround((pan < 0.0f ? 1.0f + pan : 1.0f) * 255.0f));
        if (left != v.left || right != v.right) {
            g_mix.SetPanning(index, Uint8(left), Uint8(right));
            v.left = left;
            v.right = right;
        }
    }
};

MixerOutput::MixerOutput(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
MixerOutput::~MixerOutput() = default;

std::unique_ptr<MixerOutput> MixerOutput::Open(const AudioDeviceSettings& settings,
                                               std::string& error) {
    if (settings.sampleRate < 8000 || settings.sampleRate > 96000) {
        error = "sampleRate " + std::to_string(settings.sampleRate) + " Hz is outside 8000..96000";
        return nullptr;
    }
    if (settings.bufferFrames < 256 || settings.bufferFrames > 8192) {
        error = "bufferFrames " + std::to_string(settings.bufferFrames) + " is outside 256..8192";
        return nullptr;
    }
    if (settings.voices < 1 || settings.voices > 256) {
        error = "voices " + std::to_string(settings.voices) + " is outside 1..256";
        return nullptr;
    }
    // SDL first: the mixer, which links it, then shares the SDL opened here.
    if (!LoadSdl(&error)) return nullptr;
    if (!MixerLibrary().Load()) {
        error = "SDL_mixer could not be loaded: " + MixerLibrary().Error();
        return nullptr;
    }
    if (g_mixerOpen.exchange(true)) {
        error = "another audio device already has the mixer";
        return nullptr;
    }
    if (g_sdl.InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("SDL audio: ") + g_sdl.GetError();
        g_mixerOpen = false;
        return nullptr;
    }
    // No format changes allowed: SDL converts to the hardware, we always mix 16-bit stereo.
    if (g_mix.OpenAudioDevice(settings.sampleRate, AUDIO_S16SYS, 2, settings.bufferFrames, nullptr,
                              0) != 0) {
        error = std::string("SDL_mixer: ") + g_sdl.GetError();
        g_sdl.QuitSubSystem(SDL_INIT_AUDIO);
        g_mixerOpen = false;
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    Uint16 format = 0;
    g_mix.QuerySpec(&impl->rate, &format, &impl->channels);
    impl->channels = std::clamp(impl->channels, 1, 2);
    impl->cacheBudget = settings.pitchCacheBytes;
    impl->voices.resize(size_t(g_mix.AllocateChannels(settings.voices)));
    return std::unique_ptr<MixerOutput>(new MixerOutput(std::move(impl)));
}

std::string MixerOutput::DriverName() const {
    const char* name = g_sdl.GetCurrentAudioDriver();
    return name ? name : "unknown";
}

void MixerOutput::Start(AudioEmitter& emitter, bool mayTakeBusy) {
    Impl& m = *_impl;
    Halt(emitter);
    if (!emitter.IsPlaying() || !emitter._clip || emitter._clip->FrameCount() == 0) return;
    const int channel = m.FindChannel(emitter, mayTakeBusy);
    if (channel < 0) return;
    m.Free(channel);

    std::shared_ptr<const Pcm> pcm = m.Get(emitter._clip, PitchStep(emitter._pitch));
    const double length = emitter._clip->Length();
    size_t offset = length > 0.0 ? size_t(emitter._time / length * double(pcm->frames)) : 0;
    if (offset >= pcm->frames) {
        if (!emitter._loop) {
            emitter._voiceDone = true;  // nothing left to hear of this play
            return;
        }
        offset = 0;
    }
    const size_t ch = size_t(m.channels);
    if (emitter._loop && offset > 0) {
        // A loop that starts part-way plays the clip turned round, so every pass after the
        // first sounds the same as the clip and the loop stays gapless.
        auto turned = std::make_shared<Pcm>();
        turned->frames = pcm->frames;
        turned->samples.reserve(pcm->samples.size());
        turned->samples.insert(turned->samples.end(), pcm->samples.begin() + long(offset * ch),
                               pcm->samples.end());
        turned->samples.insert(turned->samples.end(), pcm->samples.begin(),
                               pcm->samples.begin() + long(offset * ch));
        pcm = std::move(turned);
        offset = 0;
    }
    const std::int16_t* start = pcm->samples.data() + offset * ch;
    const Uint32 bytes = Uint32((pcm->frames - offset) * ch * sizeof(std::int16_t));
    Mix_Chunk* chunk =
        g_mix.QuickLoadRaw(reinterpret_cast<Uint8*>(const_cast<std::int16_t*>(start)), bytes);
    if (!chunk) return;

    Voice& v = m.voices[size_t(channel)];
    v.owner = &emitter;
    v.chunk = chunk;
    v.pcm = std::move(pcm);
    emitter._voice = channel;
    m.Mix(channel, emitter);
    if (g_mix.PlayChannelTimed(channel, chunk, emitter._loop ? -1 : 0, -1) < 0) m.Free(channel);
}

void MixerOutput::Halt(AudioEmitter& emitter) {
    if (emitter._voice >= 0) _impl->Free(emitter._voice);
}

void MixerOutput::Release(AudioEmitter& emitter) {
    if (emitter._voice < 0) return;
    Voice& v = _impl->voices[size_t(emitter._voice)];
    if (emitter._loop) {
        Halt(emitter);
        return;
    }
    v.owner = nullptr;
    emitter._voice = -1;
}

void MixerOutput::ApplyMix(AudioEmitter& emitter) {
    if (emitter._voice >= 0) _impl->Mix(emitter._voice, emitter);
}

void MixerOutput::Update(const std::vector<AudioEmitter*>& emitters) {
    Impl& m = *_impl;
    int free = 0;
    for (int i = 0; i < int(m.voices.size()); ++i) {
        Voice& v = m.voices[size_t(i)];
        if (v.InUse() && !g_mix.Playing(i)) {
            // The mixer ran out of this clip a little before its time did: let it end.
            if (v.owner) v.owner->_voiceDone = true;
            m.Free(i);
        }
        if (!v.InUse()) ++free;
    }
    for (AudioEmitter* e : emitters) {
        if (e->_voice >= 0) {
            m.Mix(e->_voice, *e);
        } else if (free > 0 && e->IsPlaying() && !e->_voiceDone) {
            Start(*e, false);
            if (e->_voice >= 0) --free;
        }
    }
    // Conversions of clips that no longer exist.
    for (auto it = m.cache.begin(); it != m.cache.end();) {
        if (it->second.clip.expired() && it->second.pcm.use_count() == 1) {
            m.cacheBytes -= it->second.pcm->samples.size() * 2;
            it = m.cache.erase(it);
        } else {
            ++it;
        }
    }
}

int MixerOutput::ActiveVoices() const {
    int n = 0;
    for (const Voice& v : _impl->voices) n += v.InUse() ? 1 : 0;
    return n;
}

void PrepareSoundOutput() {
    MixerLibrary().StartLoading();
}

}  // namespace engine
