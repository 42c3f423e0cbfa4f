/*
 * Checks the WAV encoder and decoder byte by byte, and the clips that are loaded from such files.
 * Small readers pick fields out of encoded bytes, and Image goes the other way, assembling headers
 * and chunks so that a test can make valid, unusual or broken files. Decoding turns each supported
 * format into 16-bit samples, while AudioClip::Load checks the headers at once and leaves the
 * samples until they are asked for. Failures are expected as AudioError with the source and the
 * field at fault. Tests that need a real file write it to the build directory and remove it
 * afterwards.
 */
#include "engine/audio/wav.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace engine {
namespace {

// WAV numbers are little-endian. Building them from single bytes gives the same result on any
// host. The index is not checked, so callers make sure of the buffer's size first.
std::uint32_t U32(const std::vector<std::uint8_t>& b, size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t U16(const std::vector<std::uint8_t>& b, size_t at) {
    return std::uint16_t(b[at] | b[at + 1] << 8);
}
std::string Tag(const std::vector<std::uint8_t>& b, size_t at) {
    return std::string(reinterpret_cast<const char*>(b.data() + at), 4);
}

// Builds a WAV image chunk by chunk for the decoder's cases.
struct Image {
    std::vector<std::uint8_t> bytes;
    // The length is given because the literal contains zero bytes. The RIFF size stays 0 in these
    // images, and the valid ones must still decode, so the decoder cannot depend on that field.
    Image() { Raw("RIFF\0\0\0\0WAVE", 12); }
    Image& Raw(const void* p, size_t n) {
        const size_t at = bytes.size();
        // Growing the vector may move its storage, so the write address is worked out after the
        // resize, from the saved offset.
        bytes.resize(at + n);
        std::memcpy(bytes.data() + at, p, n);
        return *this;
    }
    Image& U16(std::uint16_t v) { return Raw(&v, 2); }  // the tests run little-endian
    Image& U32(std::uint32_t v) { return Raw(&v, 4); }
    // Writes only the tag and the declared size. The caller adds the contents, and the pad byte
    // when the size is odd.
    Image& Chunk(const char* tag, std::uint32_t size) { return Raw(tag, 4).U32(size); }
    // A negative blockAlign means that it is derived: 2 channels of 16 bits give 4. Sample sizes
    // that are not whole bytes need an explicit value, since 4 bits would come out as 0 and 12
    // bits as 1.
    Image& Fmt(std::uint16_t format, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
               int blockAlign = -1) {
        const std::uint16_t align =
            blockAlign >= 0 ? std::uint16_t(blockAlign) : std::uint16_t(channels * bits / 8);
        // The size of 16 covers the fields that follow: 2 + 2 + 4 + 4 + 2 + 2 bytes.
        return Chunk("fmt ", 16)
            .U16(format)
            .U16(channels)
            .U32(rate)
            .U32(rate * align)
            .U16(align)
            .U16(bits);
    }
};

TEST(Wav, EncodesACanonicalHeaderAndDecodesItBack) {
    struct Case {
        int channels, rate;
        std::vector<std::int16_t> samples;
    };
    // The samples include both 16-bit extremes, which must survive unchanged. The empty list
    // checks that a data chunk of 0 bytes is valid both ways.
    const Case cases[] = {
        {1, 22050, {0, 1, -1, 32767, -32768, 1234}},
        {2, 48000, {100, -100, 200, -200, 32767, -32768}},
        {1, 8000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        const std::vector<std::uint8_t> b = EncodeWav(c.samples, c.channels, c.rate);
        const std::uint32_t dataBytes = std::uint32_t(c.samples.size() * 2);
        // 44 is 12 bytes of RIFF header, 8 + 16 for the format chunk and 8 for the data chunk's
        // header. It is asserted because the reads below rely on those bytes being there.
        ASSERT_EQ(b.size(), 44u + dataBytes);
        EXPECT_EQ(Tag(b, 0), "RIFF");
        // The RIFF size leaves out its own tag and size field, so it is 8 less than the file: 44 -
        // 8 = 36, plus the data.
        EXPECT_EQ(U32(b, 4), 36u + dataBytes);
        EXPECT_EQ(Tag(b, 8), "WAVE");
        EXPECT_EQ(Tag(b, 12), "fmt ");
        EXPECT_EQ(U32(b, 16), 16u);
        EXPECT_EQ(U16(b, 20), 1u) << "integer PCM";
        EXPECT_EQ(U16(b, 22), c.channels);
        EXPECT_EQ(U32(b, 24), std::uint32_t(c.rate));
        EXPECT_EQ(U32(b, 28), std::uint32_t(c.rate * c.channels * 2)) << "byte rate";
        EXPECT_EQ(U16(b, 32), c.channels * 2) << "block align";
        EXPECT_EQ(U16(b, 34), 16u);
        EXPECT_EQ(Tag(b, 36), "data");
        EXPECT_EQ(U32(b, 40), dataBytes);

        const WavData back = DecodeWav(b, "round trip");
        EXPECT_EQ(back.sampleRate, c.rate);
        EXPECT_EQ(back.channels, c.channels);
        EXPECT_EQ(back.samples, c.samples);
        // A frame is one sample per channel, so the six stereo samples make three frames.
        EXPECT_EQ(back.FrameCount(), c.samples.size() / size_t(c.channels));
    }
}

TEST(Wav, FloatFileRoundTripRoundsAndClamps) {
    const std::filesystem::path path =
        std::filesystem::path(FLETCH_BINARY_DIR) / "test_wav_round_trip.wav";
    const std::vector<float> mono = {0.0f, 1.0f, -1.0f, 0.5f, -0.25f, 2.0f, -7.0f, 1e-5f};
    WriteWavFile(path, mono, 44100);
    EXPECT_EQ(std::filesystem::file_size(path), 44u + mono.size() * 2);
    const WavData back = ReadWavFile(path);
    EXPECT_EQ(back.sampleRate, 44100);
    EXPECT_EQ(back.channels, 1);
    // Samples are clamped to [-1, 1], multiplied by 32767 and rounded: 0.5 gives 16383.5 and so
    // 16384, -0.25 gives -8191.75 and so -8192, and 1e-5 gives 0.33 and so 0. The scale is
    // symmetric, so -7 ends at -32767 and not at -32768.
    const std::vector<std::int16_t> expected = {0, 32767, -32767, 16384, -8192, 32767, -32767, 0};
    EXPECT_EQ(back.samples, expected);

    const auto clip = AudioClip::Load(path);
    // A loaded clip takes its name from the file name without directory or extension.
    EXPECT_EQ(clip->Name(), "test_wav_round_trip");
    EXPECT_EQ(clip->FrameCount(), mono.size());
    EXPECT_DOUBLE_EQ(clip->Length(), double(mono.size()) / 44100.0);
    std::filesystem::remove(path);
}

TEST(Wav, DecodesOtherSampleFormatsTo16Bits) {
    struct Case {
        const char* name;
        std::uint16_t format, bits;
        std::vector<std::uint8_t> data;
        std::vector<std::int16_t> samples;
    };
    const float half = 0.5f, minusOne = -1.0f;
    // The float case needs the raw bytes of two floats, so they are copied in rather than written
    // out by hand.
    std::vector<std::uint8_t> floats(8);
    std::memcpy(floats.data(), &half, 4);
    std::memcpy(floats.data() + 4, &minusOne, 4);
    // Format 1 is integer PCM and 3 is float. 8-bit data is unsigned around 128, so 255 becomes
    // (255 - 128) * 256. Wider integers keep their top 16 bits: 0x123400 becomes 0x1234, and a
    // 24-bit -1 stays -1 because the sign is kept.
    const Case cases[] = {
        {"8-bit unsigned", 1, 8, {128, 255, 0}, {0, 127 * 256, -32768}},
        {"24-bit", 1, 24, {0x00, 0x34, 0x12, 0xFF, 0xFF, 0xFF}, {0x1234, -1}},
        {"32-bit", 1, 32, {0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F}, {-32768, 32767}},
        {"32-bit float", 3, 32, floats, {16384, -32767}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image img;
        img.Fmt(c.format, 1, 8000, c.bits).Chunk("data", std::uint32_t(c.data.size()));
        img.Raw(c.data.data(), c.data.size());
        EXPECT_EQ(DecodeWav(img.bytes, c.name).samples, c.samples);
    }
}

TEST(Wav, ReadsExtensibleHeadersAndSkipsOtherChunks) {
    Image img;
    // The declared size is 3 but 4 bytes follow. A reader that ignored the padding would look for
    // the next tag one byte too early and miss the format chunk.
    img.Chunk("LIST", 3).Raw("abc\0", 4);  // odd size: one pad byte
    // 0xFFFE marks an extensible header, whose real format is in the extension. The size of 40 is
    // the usual 16 bytes, 2 for the extension size and 22 for the extension.
    img.Chunk("fmt ", 40).U16(0xFFFE).U16(2).U32(11025).U32(11025 * 4).U16(4).U16(16);
    img.U16(22).U16(16).U32(3);  // extension size, valid bits, channel mask
    // The first two bytes of the identifier carry the format code, here 1, and the other 14
    // complete its 16 bytes.
    img.U16(1).Raw("\0\0\0\0\x10\0\x80\0\0\xAA\0\x38\x9B\x71", 14);  // PCM sub-format GUID
    img.Chunk("data", 8).U16(1).U16(2).U16(3).U16(4);
    const WavData w = DecodeWav(img.bytes, "ext");
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.sampleRate, 11025);
    EXPECT_EQ(w.samples, (std::vector<std::int16_t>{1, 2, 3, 4}));
}

TEST(Wav, MalformedFilesNameTheSourceAndTheField) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* field;
    };
    // Hands a fresh image with only the RIFF header to the given function and returns the bytes,
    // so each case states just what it adds or breaks.
    auto make = [](auto build) {
        Image img;
        build(img);
        return img.bytes;
    };
    // Each image is sound up to its fault, so the reported field can only be the one meant. For
    // example, two channels of 16 bits need a block align of 4 where the case says 2, and a data
    // chunk of 2 bytes is half of such a 4-byte frame.
    const Case cases[] = {
        {"empty", {}, "RIFF"},
        {"not riff", make([](Image& i) { i.bytes[0] = 'X'; }), "RIFF"},
        {"not wave", make([](Image& i) { i.bytes[8] = 'X'; }), "WAVE"},
        {"no chunks", make([](Image&) {}), "fmt"},
        {"data first", make([](Image& i) { i.Chunk("data", 2).U16(0); }), "data"},
        {"no data", make([](Image& i) { i.Fmt(1, 1, 8000, 16); }), "data"},
        {"short fmt", make([](Image& i) { i.Chunk("fmt ", 4).U32(0); }), "fmt"},
        {"adpcm", make([](Image& i) { i.Fmt(2, 1, 8000, 4, 1); }), "fmt.audioFormat"},
        {"three channels", make([](Image& i) { i.Fmt(1, 3, 8000, 16); }), "fmt.channels"},
        {"rate", make([](Image& i) { i.Fmt(1, 1, 10, 16); }), "fmt.sampleRate"},
        {"12 bits", make([](Image& i) { i.Fmt(1, 1, 8000, 12, 2); }), "fmt.bitsPerSample"},
        {"16-bit float", make([](Image& i) { i.Fmt(3, 1, 8000, 16); }), "fmt.bitsPerSample"},
        {"block align", make([](Image& i) { i.Fmt(1, 2, 8000, 16, 2); }), "fmt.blockAlign"},
        {"data past end", make([](Image& i) { i.Fmt(1, 1, 8000, 16).Chunk("data", 100).U16(0); }),
         "data"},
        {"half a frame", make([](Image& i) { i.Fmt(1, 2, 8000, 16).Chunk("data", 2).U16(0); }),
         "data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            DecodeWav(c.bytes, "sounds/bad.wav");
            ADD_FAILURE() << "accepted";
        } catch (const AudioError& e) {
            EXPECT_EQ(e.File(), "sounds/bad.wav");
            EXPECT_EQ(e.Path(), c.field) << e.what();
            // Searching backwards from position 0 can only match at the start, so this requires
            // the message to begin with the source and the field.
            EXPECT_EQ(std::string(e.what()).rfind("sounds/bad.wav: " + std::string(c.field), 0), 0u)
                << e.what();
        }
        // Loading a clip reads only the headers, and finds the same fault in a file.
        const std::filesystem::path file = std::filesystem::path(FLETCH_BINARY_DIR) / "bad.wav";
        // The stream is a temporary and closes at the end of the statement, so the bytes are on
        // disk before Load opens the file.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        try {
            AudioClip::Load(file);
            ADD_FAILURE() << "loaded";
        } catch (const AudioError& e) {
            EXPECT_EQ(e.File(), file.string());
            EXPECT_EQ(e.Path(), c.field) << e.what();
        }
        std::filesystem::remove(file);
    }
}

TEST(AudioClip, AFileIsReadWhenItsSamplesAreFirstAskedFor) {
    const std::filesystem::path path = std::filesystem::path(FLETCH_BINARY_DIR) / "test_lazy.wav";
    const std::vector<std::int16_t> samples = {1, -2, 300, -400, 5000, -6000};
    Image img;
    img.Chunk("LIST", 3).Raw("abc\0", 4);  // skipped, padded
    img.Fmt(1, 2, 22050, 16).Chunk("data", std::uint32_t(samples.size() * 2));
    img.Raw(samples.data(), samples.size() * 2);
    // Opening the stream truncates the file, so each call replaces its whole contents.
    auto write = [&](const std::vector<std::uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    write(img.bytes);

    const auto clip = AudioClip::Load(path);
    EXPECT_EQ(clip->Channels(), 2);
    EXPECT_EQ(clip->SampleRate(), 22050);
    // Six samples in two channels are three frames. The count is known from the headers alone,
    // before any samples are read.
    EXPECT_EQ(clip->FrameCount(), 3u);
    // The samples come from the file as it is when they are first wanted, then stay.
    std::vector<std::uint8_t> louder = img.bytes;
    // Only a sample changes, while the headers and the size stay the same, so the file still
    // matches what Load saw.
    louder[louder.size() - 1] = 0x7F;  // the last sample's high byte
    write(louder);
    std::vector<std::int16_t> expected = samples;
    // Builds the same change in the expected samples: -6000 is 0xE890, and with 0x7F as its high
    // byte it becomes 0x7F90, or 32656.
    expected.back() = std::int16_t(0x7F00 | (expected.back() & 0xFF));
    EXPECT_EQ(clip->Samples(), expected);
    std::filesystem::remove(path);
    // The file is gone by now, so the second call has to answer from the samples kept by the
    // first.
    EXPECT_EQ(clip->Samples(), expected);

    // A file gone (or no longer the same sound) by then plays as silence of the same length.
    write(img.bytes);
    const auto gone = AudioClip::Load(path);
    std::filesystem::remove(path);
    // Three frames of two channels make six zeros. Asking for the samples does not throw, and the
    // length that the clip already reported stays true.
    EXPECT_EQ(gone->Samples(), std::vector<std::int16_t>(6, 0));
    write(img.bytes);
    const auto changed = AudioClip::Load(path);
    // The same samples written as mono make six frames instead of three stereo ones. The new
    // layout no longer fits the loaded headers, so the clip gives silence and not the new data.
    write(EncodeWav(samples, 1, 22050));
    EXPECT_EQ(changed->Samples(), std::vector<std::int16_t>(6, 0));
    std::filesystem::remove(path);
}

TEST(Wav, MissingFileIsNamed) {
    try {
        ReadWavFile("no/such/dir/coin.wav");
        ADD_FAILURE() << "accepted";
    } catch (const AudioError& e) {
        EXPECT_EQ(e.File(), "no/such/dir/coin.wav");
        EXPECT_NE(std::string(e.what()).find("cannot open"), std::string::npos);
    }
    // Writing into a directory that does not exist also throws; the directory is not created.
    EXPECT_THROW(WriteWavFile("no/such/dir/out.wav", std::vector<float>{0.0f}, 8000), AudioError);
}

TEST(AudioClip, RejectsSamplesThatDoNotFitTheLayout) {
    struct Case {
        size_t count;
        int channels, rate;
        const char* field;
    };
    // Three samples do not divide into stereo frames. Zero channels must be reported as a fault of
    // the channels, so that check has to come before any division by the count. The two rates lie
    // below and above the accepted range.
    for (const Case& c :
         {Case{3, 2, 8000, "samples"}, Case{4, 0, 8000, "channels"}, Case{4, 6, 8000, "channels"},
          Case{4, 1, 500, "sampleRate"}, Case{4, 1, 400000, "sampleRate"}}) {
        try {
            AudioClip::Create("menu_music", std::vector<std::int16_t>(c.count), c.channels, c.rate);
            ADD_FAILURE() << c.field << " accepted";
        } catch (const AudioError& e) {
            // A clip made from memory has no file, so the error carries the name given to Create.
            EXPECT_EQ(e.File(), "menu_music");
            EXPECT_EQ(e.Path(), c.field);
        }
    }
    const auto stereo = AudioClip::Create("ok", std::vector<std::int16_t>(8), 2, 8000);
    EXPECT_EQ(stereo->FrameCount(), 4u);
    // Length counts frames, not samples: 8 samples in 2 channels are 4 frames, and 4 / 8000 is
    // 0.0005 s.
    EXPECT_DOUBLE_EQ(stereo->Length(), 0.0005);
}

}  // namespace
}  // namespace engine
