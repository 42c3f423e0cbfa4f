/*
 * Turns RIFF/WAVE bytes into 16-bit samples and back. DecodeWav walks the chunk list in memory and
 * ScanWavFile walks it by seeking in the file; both pass the format chunk to ParseFormat and the
 * sample chunk to CheckDataChunk, so they refuse the same layouts. The walk ends at the first data
 * chunk, which is why the format has to come before it. Writing runs the other way: floats go
 * through ToPcm16, EncodeWav builds the whole image in memory, and WriteWavFile opens the target
 * only once that has worked.
 */
#include "engine/audio/wav.h"

#include "engine/audio/audio_error.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

namespace engine {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
// Stands for "look further in": ParseFormat swaps it for the real tag before any check on the
// sample width.
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Built from single bytes, so neither the host's byte order nor the alignment of p matters: 44 AC
// gives 0xAC44 = 44100.
std::uint16_t Read16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}
std::uint32_t Read32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
// Little-endian writers at a byte offset.
void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v & 0xFF);
    p[1] = std::uint8_t(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    // Byte i takes bits 8*i to 8*i + 7, so 44100 is stored as 44 AC 00 00.
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t((v >> (8 * i)) & 0xFF);
}

// The header fields decoding needs. Once ParseFormat has returned one, channels is 1 or 2 and
// blockAlign is the exact, non-zero size of a packed frame, so callers may divide by it.
struct Format {
    std::uint16_t audioFormat = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
};

// Needs `size` readable bytes at p; both callers compare the chunk size with what is left in the
// file before they call.
Format ParseFormat(const std::uint8_t* p, std::uint32_t size, const std::string& source) {
    if (size < 16)
        throw AudioError(source, "fmt", "chunk is " + std::to_string(size) + " bytes, needs 16");
    Format f;
    f.audioFormat = Read16(p);
    f.channels = Read16(p + 2);
    f.sampleRate = Read32(p + 4);
    // Bytes 8 to 11, the byte rate, are skipped: nothing here uses them, so a wrong value there is
    // not refused.
    f.blockAlign = Read16(p + 12);
    f.bitsPerSample = Read16(p + 14);
    if (f.audioFormat == kFormatExtensible) {
        // The real format is the first two bytes of the sub-format GUID.
        if (size < 40)
            throw AudioError(source, "fmt",
                             "extensible chunk is " + std::to_string(size) + " bytes, needs 40");
        // The GUID starts at byte 24: 16 bytes of common fields, 2 for the extension size, 2 for
        // the valid bits and 4 for the channel mask.
        f.audioFormat = Read16(p + 24);
    }
    if (f.audioFormat != kFormatPcm && f.audioFormat != kFormatFloat)
        throw AudioError(
            source, "fmt.audioFormat",
            std::to_string(f.audioFormat) + " is not supported (1 = integer PCM, 3 = float)");
    if (f.channels != 1 && f.channels != 2)
        throw AudioError(source, "fmt.channels",
                         std::to_string(f.channels) + " is not supported (1 or 2)");
    if (f.sampleRate < std::uint32_t(kMinSampleRate) ||
        f.sampleRate > std::uint32_t(kMaxSampleRate))
        throw AudioError(source, "fmt.sampleRate",
                         std::to_string(f.sampleRate) + " Hz is outside " +
                             std::to_string(kMinSampleRate) + ".." +
                             std::to_string(kMaxSampleRate));
    // These two tests leave only whole-byte widths, and they let DecodeSample treat its default
    // case as 32 bits.
    const bool intOk =
        f.audioFormat == kFormatPcm && (f.bitsPerSample == 8 || f.bitsPerSample == 16 ||
                                        f.bitsPerSample == 24 || f.bitsPerSample == 32);
    const bool floatOk = f.audioFormat == kFormatFloat && f.bitsPerSample == 32;
    if (!intOk && !floatOk)
        throw AudioError(source, "fmt.bitsPerSample",
                         std::to_string(f.bitsPerSample) +
                             " is not supported (8, 16, 24, 32-bit integer or 32-bit float)");
    // Two channels of 24 bits give 2 * 3 = 6. Padded frames are refused, since DecodeWav steps
    // through the data by the packed sample size.
    const unsigned expectedAlign = f.channels * (f.bitsPerSample / 8);
    if (f.blockAlign != expectedAlign)
        throw AudioError(source, "fmt.blockAlign",
                         std::to_string(f.blockAlign) + " does not match " +
                             std::to_string(f.channels) + " channels of " +
                             std::to_string(f.bitsPerSample) + " bits (expected " +
                             std::to_string(expectedAlign) + ")");
    return f;
}

// The data chunk must follow the format, fit in the file and hold whole frames.
void CheckDataChunk(const std::optional<Format>& format, std::uint32_t size, size_t available,
                    const std::string& source) {
    // Tested first, because the last check reads blockAlign through the optional.
    if (!format) throw AudioError(source, "data", "chunk comes before the 'fmt ' chunk");
    if (size > available)
        throw AudioError(source, "data",
                         "chunk of " + std::to_string(size) +
                             " bytes runs past the end of the file (" + std::to_string(available) +
                             " bytes left)");
    // With 4-byte frames, 10 bytes leave a remainder of 2 and are refused. A size of 0 passes and
    // gives an empty sound.
    if (size % format->blockAlign != 0)
        throw AudioError(source, "data",
                         std::to_string(size) + " bytes is not a whole number of " +
                             std::to_string(format->blockAlign) + "-byte frames");
}

// Reduces one sample to 16 bits. Wider integers simply lose their low bytes, without rounding; f
// must have passed ParseFormat.
std::int16_t DecodeSample(const std::uint8_t* p, const Format& f) {
    switch (f.bitsPerSample) {
        case 8:
            // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0
            // and 255 becomes 32512.
            return std::int16_t((int(p[0]) - 128) * 256);
        case 16:
            return std::int16_t(Read16(p));
        case 24:
            // Skips the lowest of the three bytes: 56 34 12 gives 0x1234.
            return std::int16_t(Read16(p + 1));
        default:
            break;
    }
    if (f.audioFormat == kFormatFloat) {
        float v;
        std::uint32_t bits = Read32(p);
        // Copying the bits is the defined way to read an integer's pattern as a float; a pointer
        // cast would break the aliasing rules.
        std::memcpy(&v, &bits, sizeof v);
        // Clamp lets NaN through, and lround has no defined result for it. Infinities become
        // silence too, not full scale.
        if (!std::isfinite(v)) v = 0;
        return std::int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
    }
    // The top half carries the sign: 0x80000000 becomes 0x8000, which is -32768.
    return std::int16_t(Read32(p) >> 16);
}

}  // namespace

WavData DecodeWav(std::span<const std::uint8_t> bytes, const std::string& source) {
    // The length test comes first so that neither tag comparison can read past the span. The RIFF
    // size at byte 4 is not consulted; the real length sets the bounds.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0)
        throw AudioError(source, "RIFF", "not a RIFF file (no 'RIFF' tag at the start)");
    if (std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        throw AudioError(source, "WAVE", "RIFF file is not of type 'WAVE'");

    std::optional<Format> format;
    size_t pos = 12;
    // Fewer than 8 bytes left cannot hold a chunk header, so a short scrap at the end is ignored.
    while (pos + 8 <= bytes.size()) {
        const std::uint8_t* header = bytes.data() + pos;
        const std::uint32_t size = Read32(header + 4);
        const std::string tag(reinterpret_cast<const char*>(header), 4);
        const size_t body = pos + 8;
        // Cannot wrap below zero, as the loop condition has just shown that the header fits.
        const size_t available = bytes.size() - body;
        if (tag == "fmt ") {
            if (size > available)
                throw AudioError(source, "fmt", "chunk runs past the end of the file");
            // A second format chunk before the data replaces the first.
            format = ParseFormat(bytes.data() + body, size, source);
        } else if (tag == "data") {
            CheckDataChunk(format, size, available, source);
            WavData out;
            out.sampleRate = int(format->sampleRate);
            out.channels = format->channels;
            const size_t bytesPerSample = format->bitsPerSample / 8;
            const size_t count = size / bytesPerSample;
            out.samples.resize(count);
            const std::uint8_t* p = bytes.data() + body;
            // Steps by sample, not by frame, so stereo stays interleaved as it was in the file.
            for (size_t i = 0; i < count; ++i)
                out.samples[i] = DecodeSample(p + i * bytesPerSample, *format);
            return out;
        }
        // Chunks are padded to an even length.
        pos = body + size + (size & 1u);
    }
    // The walk ran out without reaching a data chunk; a missing format is reported ahead of
    // missing data.
    if (!format) throw AudioError(source, "fmt", "no 'fmt ' chunk");
    throw AudioError(source, "data", "no 'data' chunk");
}

WavData ReadWavFile(const std::filesystem::path& path) {
    const std::string source = path.string();
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AudioError(source, "", "cannot open the sound file");
    // One read of the whole file (a stream iterator copies it byte by byte).
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    in.seekg(0, std::ios::beg);
    // tellg returns -1 on failure. This has to be caught before the conversion to size_t below,
    // which would turn it into a huge allocation.
    if (length < 0) throw AudioError(source, "", "cannot read the sound file");
    std::vector<std::uint8_t> bytes(static_cast<size_t>(length));
    in.read(reinterpret_cast<char*>(bytes.data()), length);
    // The count catches a short read, for example when the file shrank after its length was taken.
    if (in.bad() || in.gcount() != length)
        throw AudioError(source, "", "cannot read the sound file");
    return DecodeWav(bytes, source);
}

WavLayout ScanWavFile(const std::filesystem::path& path) {
    const std::string source = path.string();
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AudioError(source, "", "cannot open the sound file");
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    in.seekg(0, std::ios::beg);
    if (end < 0) throw AudioError(source, "", "cannot read the sound file");
    const size_t fileSize = static_cast<size_t>(end);
    std::uint8_t riff[12] = {};
    // The length test runs before the read, so a file too short for the header gets the same RIFF
    // error as in DecodeWav.
    if (fileSize < 12 || !in.read(reinterpret_cast<char*>(riff), 12) ||
        std::memcmp(riff, "RIFF", 4) != 0)
        throw AudioError(source, "RIFF", "not a RIFF file (no 'RIFF' tag at the start)");
    if (std::memcmp(riff + 8, "WAVE", 4) != 0)
        throw AudioError(source, "WAVE", "RIFF file is not of type 'WAVE'");

    // The same walk as DecodeWav, over the chunk headers only.
    std::optional<Format> format;
    size_t pos = 12;
    while (pos + 8 <= fileSize) {
        std::uint8_t header[8];
        // Seeks on each turn, because the bodies of skipped chunks are never read and the stream
        // is not yet at the next header.
        in.seekg(static_cast<std::streamoff>(pos));
        if (!in.read(reinterpret_cast<char*>(header), 8))
            throw AudioError(source, "", "cannot read the sound file");
        const std::uint32_t size = Read32(header + 4);
        const std::string tag(reinterpret_cast<const char*>(header), 4);
        const size_t body = pos + 8;
        const size_t available = fileSize - body;
        if (tag == "fmt ") {
            if (size > available)
                throw AudioError(source, "fmt", "chunk runs past the end of the file");
            // The size comes from the file, but the check above limits it to the bytes really
            // left.
            std::vector<std::uint8_t> chunk(size);
            if (!in.read(reinterpret_cast<char*>(chunk.data()), size))
                throw AudioError(source, "", "cannot read the sound file");
            format = ParseFormat(chunk.data(), size, source);
        } else if (tag == "data") {
            CheckDataChunk(format, size, available, source);
            WavLayout out;
            out.sampleRate = int(format->sampleRate);
            out.channels = format->channels;
            // Exact, as CheckDataChunk has ruled out a remainder: 1000 bytes of 4-byte frames are
            // 250 frames.
            out.frames = size / format->blockAlign;
            return out;
        }
        // An odd body carries one pad byte: a body at 44 of size 5 puts the next header at 50.
        pos = body + size + (size & 1u);
    }
    if (!format) throw AudioError(source, "fmt", "no 'fmt ' chunk");
    throw AudioError(source, "data", "no 'data' chunk");
}

void CheckPcmLayout(size_t sampleCount, int channels, int sampleRate, const std::string& source) {
    // Has to come before the frame test, which takes a remainder by `channels` and could not stand
    // a zero.
    if (channels != 1 && channels != 2)
        throw AudioError(source, "channels", std::to_string(channels) + " is not 1 or 2");
    if (sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate)
        throw AudioError(source, "sampleRate",
                         std::to_string(sampleRate) + " Hz is outside " +
                             std::to_string(kMinSampleRate) + ".." +
                             std::to_string(kMaxSampleRate));
    if (sampleCount % size_t(channels) != 0)
        throw AudioError(source, "samples",
                         std::to_string(sampleCount) + " samples do not make whole frames of " +
                             std::to_string(channels) + " channels");
}

std::vector<std::uint8_t> EncodeWav(std::span<const std::int16_t> samples, int channels,
                                    int sampleRate) {
    CheckPcmLayout(samples.size(), channels, sampleRate, "WAV image");
    const std::uint32_t dataBytes = std::uint32_t(samples.size() * 2);
    std::vector<std::uint8_t> out(44 + size_t(dataBytes));
    std::uint8_t* p = out.data();
    std::memcpy(p, "RIFF", 4);
    // The RIFF size leaves out its own 8-byte tag and size field, hence 44 - 8 = 36. For 100
    // samples dataBytes is 200, this field is 236 and the image is 244 bytes long.
    Put32(p + 4, 36 + dataBytes);
    // One copy writes two fields: the form type "WAVE" and the tag "fmt " of the first chunk.
    std::memcpy(p + 8, "WAVEfmt ", 8);
    Put32(p + 16, 16);
    Put16(p + 20, kFormatPcm);
    Put16(p + 22, std::uint16_t(channels));
    Put32(p + 24, std::uint32_t(sampleRate));
    Put32(p + 28, std::uint32_t(sampleRate * channels * 2));  // byte rate
    Put16(p + 32, std::uint16_t(channels * 2));               // block align
    Put16(p + 34, 16);
    std::memcpy(p + 36, "data", 4);
    Put32(p + 40, dataBytes);
    // The unsigned cast keeps the two's complement bits: -1 is written as FF FF.
    for (size_t i = 0; i < samples.size(); ++i) Put16(p + 44 + 2 * i, std::uint16_t(samples[i]));
    return out;
}

void WriteWavFile(const std::filesystem::path& path, std::span<const std::int16_t> samples,
                  int channels, int sampleRate) {
    const std::string source = path.string();
    std::vector<std::uint8_t> bytes;
    try {
        bytes = EncodeWav(samples, channels, sampleRate);
    } catch (const AudioError& e) {
        // Keeps the field and the problem but names the real file in place of the "WAV image"
        // label EncodeWav uses.
        throw AudioError(source, e.Path(), e.Problem());
    }
    // Truncates, so it waits until encoding has succeeded; a bad layout leaves an existing file as
    // it was.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw AudioError(source, "", "cannot create the sound file");
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    // Tested after close, because buffered bytes may reach the disk only then and a full disk
    // would otherwise go unnoticed.
    if (!out) throw AudioError(source, "", "cannot write the sound file");
}

void WriteWavFile(const std::filesystem::path& path, std::span<const float> mono, int sampleRate) {
    const std::vector<std::int16_t> pcm = ToPcm16(mono);
    // The 16-bit vector picks the other overload, so this call does not recurse.
    WriteWavFile(path, pcm, 1, sampleRate);
}

std::vector<std::int16_t> ToPcm16(std::span<const float> samples) {
    std::vector<std::int16_t> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        float v = samples[i];
        if (!std::isfinite(v)) v = 0;
        // lround rounds halves away from zero: 0.5 scales to 16383.5 and becomes 16384, and -0.5
        // becomes -16384.
        out[i] = std::int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
    }
    return out;
}

}  // namespace engine
