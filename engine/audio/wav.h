#pragma once
// WAV files: reading the common PCM layouts into 16-bit samples, writing 16-bit PCM.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace engine {

// Decoded sound: 16-bit samples, interleaved when there are two channels.
struct WavData {
    int sampleRate = 0;  // frames per second [Hz]
    int channels = 0;    // 1 (mono) or 2 (stereo: left, right)
    std::vector<std::int16_t> samples;
    size_t FrameCount() const { return channels > 0 ? samples.size() / channels : 0; }
};

// Valid sample rates of clips and files [Hz].
inline constexpr int kMinSampleRate = 1000;
inline constexpr int kMaxSampleRate = 192000;

// Reads a RIFF/WAVE image: integer PCM of 8, 16, 24 or 32 bits or 32-bit float, one or two
// channels, plain or WAVE_FORMAT_EXTENSIBLE headers; other chunks are skipped. Wider samples
// are reduced to 16 bits. Throws AudioError naming `source` and the broken field.
WavData DecodeWav(std::span<const std::uint8_t> bytes, const std::string& source);
WavData ReadWavFile(const std::filesystem::path& path);

// What a WAV file holds, read from its chunk headers alone (the samples are not read).
struct WavLayout {
    int sampleRate = 0;  // [Hz]
    int channels = 0;    // 1 or 2
    size_t frames = 0;
};
// Checks the file as ReadWavFile would, with the same errors, without reading the samples.
WavLayout ScanWavFile(const std::filesystem::path& path);

// A canonical 44-byte-header 16-bit PCM image. Throws AudioError for a bad layout.
std::vector<std::uint8_t> EncodeWav(std::span<const std::int16_t> samples, int channels,
                                    int sampleRate);
// Writes EncodeWav's image; throws AudioError naming the file when it cannot be written.
void WriteWavFile(const std::filesystem::path& path, std::span<const std::int16_t> samples,
                  int channels, int sampleRate);
// Mono float samples (full scale +-1; beyond is clamped) as a 16-bit mono file.
void WriteWavFile(const std::filesystem::path& path, std::span<const float> mono, int sampleRate);

// Throws AudioError naming `source` unless there are 1 or 2 channels, the rate is within
// kMinSampleRate..kMaxSampleRate and the samples make whole frames.
void CheckPcmLayout(size_t sampleCount, int channels, int sampleRate, const std::string& source);

// Full-scale float (+-1, clamped) to 16-bit with rounding: 1 -> 32767, -1 -> -32767.
std::vector<std::int16_t> ToPcm16(std::span<const float> samples);

}  // namespace engine
