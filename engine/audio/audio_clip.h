#pragma once
// A sound clip: 16-bit PCM in memory, mono or stereo, at its own sample rate. Clips are
// immutable and shared; the audio device converts them to its output format when played.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace engine {

struct WavData;

class AudioClip {
public:
    // Throws AudioError naming `name` unless channels is 1 or 2, the rate is 1000..192000 Hz
    // and the samples (interleaved for stereo) make whole frames. An empty clip is allowed and
    // lasts 0 s.
    static std::shared_ptr<const AudioClip> Create(std::string name,
                                                   std::vector<std::int16_t> samples, int channels,
                                                   int sampleRate);
    // Mono full-scale float samples (+-1; beyond is clamped).
    static std::shared_ptr<const AudioClip> FromFloat(std::string name, std::span<const float> mono,
                                                      int sampleRate);
    static std::shared_ptr<const AudioClip> FromWav(std::string name, WavData wav);
    // A WAV file (see DecodeWav); the clip is named after the file's stem ("coin" for
    // data/sounds/coin.wav). The file is checked now (AudioError naming the file and the
    // field), its samples are read when first asked for: a game on a silent device never
    // reads them. A file that can no longer be read then gives silence, with an error logged.
    static std::shared_ptr<const AudioClip> Load(const std::filesystem::path& path);

    const std::string& Name() const { return _name; }
    int SampleRate() const { return _sampleRate; }  // [Hz]
    int Channels() const { return _channels; }
    size_t FrameCount() const { return _frames; }
    double Length() const { return double(FrameCount()) / _sampleRate; }  // [s] at pitch 1
    // Interleaved for stereo; FrameCount() x Channels() of them.
    const std::vector<std::int16_t>& Samples() const;

private:
    AudioClip(std::string name, std::vector<std::int16_t> samples, int channels, int sampleRate);

    std::string _name;
    mutable std::vector<std::int16_t> _samples;
    int _channels;
    int _sampleRate;
    size_t _frames = 0;
    std::filesystem::path
        _file;  // where the samples are read from on first use; empty for made clips
    mutable std::once_flag _read;
};

}  // namespace engine
