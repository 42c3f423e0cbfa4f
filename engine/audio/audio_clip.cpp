#include "engine/audio/audio_clip.h"

#include "engine/audio/wav.h"

#include <utility>

namespace engine {

AudioClip::AudioClip(std::string name, std::vector<std::int16_t> samples, int channels,
                     int sampleRate)
    : _name(std::move(name)),
      _samples(std::move(samples)),
      _channels(channels),
      _sampleRate(sampleRate) {}

std::shared_ptr<const AudioClip> AudioClip::Create(std::string name,
                                                   std::vector<std::int16_t> samples, int channels,
                                                   int sampleRate) {
    CheckPcmLayout(samples.size(), channels, sampleRate, name);
    return std::shared_ptr<const AudioClip>(
        new AudioClip(std::move(name), std::move(samples), channels, sampleRate));
}

std::shared_ptr<const AudioClip> AudioClip::FromFloat(std::string name, std::span<const float> mono,
                                                      int sampleRate) {
    return Create(std::move(name), ToPcm16(mono), 1, sampleRate);
}

std::shared_ptr<const AudioClip> AudioClip::FromWav(std::string name, WavData wav) {
    return Create(std::move(name), std::move(wav.samples), wav.channels, wav.sampleRate);
}

std::shared_ptr<const AudioClip> AudioClip::Load(const std::filesystem::path& path) {
    return FromWav(path.stem().string(), ReadWavFile(path));
}

}  // namespace engine
