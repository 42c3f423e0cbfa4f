/*
 * Builds clips by two routes: from samples already in memory, checked before construction, or from
 * a WAV file of which only the layout is scanned up front. Both meet in Samples(), which for a
 * file-backed clip fills the vector on first use, to the size the scan gave.
 */
#include "engine/audio/audio_clip.h"

#include "engine/audio/wav.h"
#include "engine/core/log.h"

#include <exception>

#include <utility>

namespace engine {

// The frame count reads the member _samples, since the parameter has been moved from by then; this
// relies on _samples being declared before _frames.
AudioClip::AudioClip(std::string name, std::vector<std::int16_t> samples, int channels,
                     int sampleRate)
    : _name(std::move(name)),
      _samples(std::move(samples)),
      _channels(channels),
      _sampleRate(sampleRate),
      _frames(_samples.size() / size_t(channels > 0 ? channels : 1)) {}

const std::vector<std::int16_t>& AudioClip::Samples() const {
    if (_file.empty()) return _samples;
    // Threads asking at the same time wait here until the vector is filled. A caught read error
    // still completes the call, so the file is not tried again.
    std::call_once(_read, [this] {
        try {
            WavData wav = ReadWavFile(_file);
            // FrameCount() and Length() have already reported the scanned layout, so a file with
            // another one cannot be used.
            if (wav.channels == _channels && wav.sampleRate == _sampleRate &&
                wav.FrameCount() == _frames) {
                _samples = std::move(wav.samples);
                return;
            }
            Log::Error("{}: the sound file changed since it was loaded; playing silence",
                       _file.string());
        } catch (const std::exception& e) {
            Log::Error("{}; playing silence", e.what());
        }
        // Reached after a mismatch or an exception; the size still matches the scan, e.g. 100
        // stereo frames give 200 zeros.
        _samples.assign(_frames * size_t(_channels), 0);
    });
    return _samples;
}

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
    const WavLayout layout = ScanWavFile(path);
    auto clip = std::shared_ptr<AudioClip>(
        new AudioClip(path.stem().string(), {}, layout.channels, layout.sampleRate));
    // The constructor counted 0 frames from the empty vector, so the scanned count replaces it.
    clip->_frames = layout.frames;
    clip->_file = path;
    return clip;
}

}  // namespace engine
