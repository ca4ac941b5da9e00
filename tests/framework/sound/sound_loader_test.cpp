/*
 * Checks how sound files in WAV, AU, Ogg and MP3 form become buffers in the sound manager, and how
 * decoded sounds are cached as WAV files. Small builders assemble files byte by byte, valid or
 * broken; a test writes them to a temporary folder, calls one reader or the manager's LoadSound,
 * and then inspects format, size and samples through the buffer stored under the id. The cache
 * tests also set file times, because a cache entry records the time of its source and is used only
 * while that matches. Working folder, application-data folder and archive interface are
 * process-wide, so the fixture sets up the folders before a test touches relative names.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/common.hpp"
#include "framework/resources/pak_interface.hpp"
#include "framework/resources/pak_writer.hpp"
#include "framework/sound/dsound_manager.hpp"
#include "framework/sound/sound_file.hpp"
#include "framework/sound/sound_loader.hpp"
#include "platform/files/files.hpp"
#include "tests/framework/sound/music_fixtures.hpp"
#include "tests/framework/sound/sound_fixtures.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/working_folder.hpp"

using namespace Orvo;

namespace {

// Little-endian (and big-endian for AU) file bytes, field by field.
class Bytes {
public:
    // Appends exactly four bytes without a terminator, so t must hold at least four characters;
    // short tags carry their own blank, as in "fmt " and "xor ".
    Bytes& Tag(const char* t)
    {
        mData.append(t, 4);
        return *this;
    }
    Bytes& U8(uint8_t v)
    {
        mData += char(v);
        return *this;
    }
    // Low byte first: U16(0x1234) appends 34 12, and U32 builds on it by sending its low half
    // first.
    Bytes& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
    Bytes& U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
    Bytes& BE32(uint32_t v)
    {
        return U8(uint8_t(v >> 24)).U8(uint8_t(v >> 16)).U8(uint8_t(v >> 8)).U8(uint8_t(v));
    }
    Bytes& Text(const std::string& s)
    {
        mData += s;
        return *this;
    }
    // Writes a whole 24-byte chunk, 8 of header and 16 of fields. Block size and byte rate are
    // derived from the arguments, so stereo 16-bit at 22050 gives 4 and 88200, and a test of a bad
    // format changes only the field it passes.
    Bytes& Fmt(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t tag = 1)
    {
        uint16_t align = uint16_t(channels * bits / 8);
        return Tag("fmt ").U32(16).U16(tag).U16(channels).U32(rate).U32(rate * align).U16(align).U16(bits);
    }
    // The size field counts the samples alone. No pad byte follows an odd count, so a test that
    // wants one adds it with U8(0).
    Bytes& Data(const std::string& samples)
    {
        return Tag("data").U32(uint32_t(samples.size())).Text(samples);
    }
    // The reference is valid only as long as the object. On a chain that starts from a temporary
    // Bytes(), the string has to be used or copied within the same expression, as Riff does by
    // returning it by value.
    const std::string& Str() const { return mData; }

private:
    std::string mData;
};

// The size field leaves out the tag and itself but counts "WAVE", hence the extra 4: a file
// without chunks is 12 bytes long and states 4.
std::string Riff(const std::string& chunks)
{
    return Bytes().Tag("RIFF").U32(uint32_t(chunks.size() + 4)).Tag("WAVE").Text(chunks).Str();
}

// The fixed header takes 24 bytes: the tag and five big-endian fields. A larger offset inserts
// zero bytes before the samples, 8 of them for offset 32, while a smaller one changes only the
// field and never cuts the header. The size is passed separately so that it can disagree with the
// samples.
std::string Au(uint32_t encoding, uint32_t channels, const std::string& samples, uint32_t size,
               uint32_t offset = 24)
{
    Bytes b;
    b.Tag(".snd").BE32(offset).BE32(size).BE32(encoding).BE32(8000).BE32(channels);
    std::string out = b.Str();
    out.resize(std::max<size_t>(out.size(), offset), '\0');
    return out + samples;
}

// Takes the size explicitly because encoded audio contains zero bytes, at which a plain character
// pointer would end the string.
std::string Fixture(const unsigned char* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Index counts single samples, not frames, so channels are interleaved; 2 * index + 1 must lie
// inside the buffer. Bytes are joined low first whatever the host order: 80 84 gives 0x8480, which
// is -31616 as a signed value.
int16_t Sample16(const Platform::SoundBuffer& buffer, size_t index)
{
    const uint8_t* p = buffer.Data() + 2 * index;
    return int16_t(uint16_t(p[0] | (p[1] << 8)));
}

// Each test works in a fresh working folder with its own application-data
// folder, as the game does with relative sound names.
class SoundLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mFolder.Enter(dir.Path()));
        SetAppDataFolder(dir.Path() + "/appdata/");
    }
    // The application-data folder is a global setting and outlives the fixture, so it is reset
    // here to keep later tests from using this test's temporary path.
    void TearDown() override
    {
        SetAppDataFolder("");
    }

    // Sets access and modification time together, in whole seconds. Writing a file gives it the
    // current time, so call this after dir.Write. The assertion leaves only this helper on
    // failure; the test body goes on.
    void SetTime(const std::string& relative, time_t seconds)
    {
        struct utimbuf times {
            seconds, seconds
        };
        ASSERT_EQ(utime(dir.File(relative).c_str(), &times), 0);
    }

    TestSupport::TempDir dir;
    // Declared before the manager because the manager's initializer uses it; members are built in
    // declaration order.
    std::shared_ptr<Platform::OfflineAudioDevice> device = std::make_shared<Platform::OfflineAudioDevice>();
    DSoundManager manager{device, true};

private:
    // Declared last and therefore destroyed first, while the temporary folder it entered still
    // exists.
    TestSupport::WorkingFolder mFolder;
};

}  // namespace

TEST_F(SoundLoaderTest, WavReadsFormatAndSamples)
{
    // The unknown LIST chunk has to be skipped by its stated size. With 3 bytes and no pad, the
    // data tag starts at the odd offset 12 + 24 + 8 + 3 = 47.
    dir.Write("st.wav",
              Riff(Bytes().Fmt(2, 11025, 16).Tag("LIST").U32(3).Text("abc").Data("\x01\x02\x03\x04").Str()));
    ASSERT_TRUE(LoadWAV(manager, 5, "st.wav"));
    auto buffer = manager.GetSoundBuffer(5);
    EXPECT_EQ(buffer->Format().channels, 2);
    EXPECT_EQ(buffer->Format().samplesPerSecond, 11025u);
    EXPECT_EQ(buffer->Format().bitsPerSample, 16);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->Data()), 4), "\x01\x02\x03\x04");
    EXPECT_EQ(manager.GetBufferSize(5), 4);
}

TEST_F(SoundLoaderTest, WavChunksOfOddSizeMayBeFollowedByAPadByte)
{
    // The pad byte after an odd chunk, written by most editors, and files
    // without it (the next tag right after the chunk) both read.
    const std::string padded = Bytes().Tag("LIST").U32(3).Text("abc").U8(0).Str();
    const std::string unpadded = Bytes().Tag("LIST").U32(3).Text("abc").Str();
    // The mask is 0x0F and the zero after it is padding. Samples 01 02 come out as 0E 0D; a reader
    // that took the pad byte for the mask would leave them unchanged.
    const std::string paddedXor = Bytes().Tag("xor ").U32(1).U8(0x0F).U8(0).Str();
    struct Case {
        const char* what;
        std::string file;
        std::string samples;
    } cases[] = {
        {"padded", Riff(Bytes().Fmt(1, 11025, 16).Text(padded).Data("\x01\x02").Str()), "\x01\x02"},
        {"unpadded", Riff(Bytes().Fmt(1, 11025, 16).Text(unpadded).Data("\x01\x02").Str()), "\x01\x02"},
        {"padded mask", Riff(Bytes().Text(paddedXor).Fmt(1, 11025, 16).Data("\x01\x02").Str()), "\x0E\x0D"},
        {"padded twice", Riff(Bytes().Text(padded).Text(padded).Fmt(2, 8000, 8).Data("\x7F\x80").Str()),
         "\x7F\x80"},
    };
    for (const Case& c : cases) {
        dir.Write("odd.wav", c.file);
        ASSERT_TRUE(LoadWAV(manager, 3, "odd.wav")) << c.what;
        auto buffer = manager.GetSoundBuffer(3);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->Data()), buffer->Size()), c.samples) << c.what;
    }
}

TEST_F(SoundLoaderTest, WavDataBeforeFmtUsesTheDefaults)
{
    // The late fmt chunk differs from the defaults in channels, rate and bits, so applying it
    // after the data would fail each of the checks below.
    dir.Write("early.wav", Riff(Bytes().Data("\x10\x00\x20\x00").Fmt(2, 44100, 8).Str()));
    ASSERT_TRUE(LoadWAV(manager, 0, "early.wav"));
    const auto& format = manager.GetSoundBuffer(0)->Format();
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.samplesPerSecond, 22050u);
    EXPECT_EQ(format.bitsPerSample, 16);
}

TEST_F(SoundLoaderTest, WavXorChunkUnmasksTheSamples)
{
    // Every sample byte is combined with the one-byte mask: F0 ^ 0F is FF and 0F ^ 0F is 00.
    dir.Write("x.wav", Riff(Bytes().Fmt(1, 8000, 8).Tag("xor ").U32(1).U8(0x0F).Data("\xF0\x0F").Str()));
    ASSERT_TRUE(LoadWAV(manager, 0, "x.wav"));
    EXPECT_EQ(manager.GetSoundBuffer(0)->Data()[0], 0xFF);
    EXPECT_EQ(manager.GetSoundBuffer(0)->Data()[1], 0x00);
}

TEST_F(SoundLoaderTest, WavRejectsBadHeadersFormatsAndSizes)
{
    // Each entry breaks one rule of the reader. The two huge sizes also guard its arithmetic: in
    // 32 bits, 0xFFFFFFFF rounded up to an even size wraps to 0, and 0xFFFFFFF0 added to an offset
    // can wrap back into the file.
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"float samples", Riff(Bytes().Fmt(1, 22050, 32, 3).Data("abcd").Str())},
        {"three channels", Riff(Bytes().Fmt(3, 22050, 16).Data("abcdef").Str())},
        {"no channels", Riff(Bytes().Fmt(0, 22050, 16).Data("ab").Str())},
        {"24-bit", Riff(Bytes().Fmt(1, 22050, 24).Data("abc").Str())},
        {"rate 0", Riff(Bytes().Fmt(1, 0, 16).Data("ab").Str())},
        {"short fmt chunk", Riff(Bytes().Tag("fmt ").U32(8).U16(1).U16(1).U32(22050).Data("ab").Str())},
        {"no data chunk", Riff(Bytes().Fmt(1, 22050, 16).Str())},
        {"data longer than the file", Riff(Bytes().Fmt(1, 22050, 16).Tag("data").U32(100).Text("ab").Str())},
        {"data of 4 GB", Riff(Bytes().Fmt(1, 22050, 16).Tag("data").U32(0xFFFFFFFF).Text("ab").Str())},
        {"empty data", Riff(Bytes().Fmt(1, 22050, 16).Data("").Str())},
        {"chunk past the end", Riff(Bytes().Tag("junk").U32(0xFFFFFFF0).Data("ab").Str())},
        {"not RIFF", "RIFX" + Riff("").substr(4)},
        {"not WAVE", Bytes().Tag("RIFF").U32(4).Tag("AVI ").Str()},
        {"empty file", ""},
    };
    // Nothing in this test ever loads id 1 successfully, so it must still be empty after each
    // refusal; a buffer there would mean that a reader stored its result before it had checked the
    // whole file.
    for (const Case& c : cases) {
        dir.Write("bad.wav", c.file);
        EXPECT_FALSE(LoadWAV(manager, 1, "bad.wav")) << c.what;
        EXPECT_EQ(manager.GetSoundBuffer(1), nullptr) << c.what;
    }
    EXPECT_FALSE(LoadWAV(manager, 1, "missing.wav"));
}

TEST_F(SoundLoaderTest, TruncatedAndCorruptedFilesFailCleanly)
{
    std::vector<std::string> files = {
        Riff(Bytes().Fmt(2, 22050, 16).Tag("xor ").U32(1).U8(3).Data("abcdefgh").Str()),
        Au(1, 1, "\x01\x02\x03\x04", 4),
        Fixture(kToneOgg, sizeof kToneOgg),
        Fixture(kToneMp3, sizeof kToneMp3),
    };
    const char* names[] = {"t.wav", "t.au", "t.ogg", "t.mp3"};
    // Files, names and readers are matched by index. WAV and AU must stay at 0 and 1, because the
    // check on cut files treats indexes from 2 on as compressed formats.
    bool (*readers[])(DSoundManager&, int, const std::string&) = {&LoadWAV, &LoadAU, &LoadOGG, &LoadMP3};
    for (size_t k = 0; k < files.size(); ++k) {
        const std::string& whole = files[k];
        dir.Write(names[k], whole);
        ASSERT_TRUE(readers[k](manager, 2, names[k])) << names[k];
        // Taken before the loop, since a cut file that still loads replaces the buffer under the
        // same id.
        const int32_t fullSize = manager.GetBufferSize(2);
        // Limits large files to roughly a hundred positions, while the minimum of 1 covers every
        // length of small ones: the WAV here has 61 bytes and the AU file 28, and both divide to
        // 0.
        size_t step = std::max<size_t>(1, whole.size() / 97);
        for (size_t length = 0; length < whole.size(); length += step) {
            dir.Write(names[k], whole.substr(0, length));
            bool loaded = readers[k](manager, 2, names[k]);
            // Compressed streams cut after a complete page or frame are a
            // shorter sound.
            if (k >= 2 && loaded)
                EXPECT_LT(manager.GetBufferSize(2), fullSize) << names[k] << " cut at " << length;
            else
                EXPECT_FALSE(loaded) << names[k] << " cut at " << length;
        }
        // Flipped bytes may still decode (a sample changed) but never crash.
        for (size_t at = 0; at < whole.size(); at += step) {
            std::string damaged = whole;
            // XOR with a nonzero value changes the byte whatever it was, so no round tests an
            // undamaged file. The result of the reader is ignored because either outcome is
            // allowed.
            damaged[at] = char(damaged[at] ^ 0x5A);
            dir.Write(names[k], damaged);
            readers[k](manager, 2, names[k]);
        }
    }
}

TEST_F(SoundLoaderTest, AuMuLawValues)
{
    const uint8_t codes[] = {0xFF, 0xF0, 0xEF, 0x8F, 0x7F, 0x70, 0x0F, 0x80, 0x00};
    // The values follow from the inverted code: top bit s for the sign, three bits e, four bits m,
    // and ((8m + 128) << e) - 128. For 0x80 the inverted code is 0x7F, so e is 7 and m is 15: 248
    // << 7 is 31744, less 128 gives 31616. Code 0x00 differs only in the sign.
    const int16_t expected[] = {0, 120, 128, 16256, 0, -120, -16256, 31616, -31616};
    std::string samples(reinterpret_cast<const char*>(codes), sizeof codes);
    dir.Write("mu.au", Au(1, 1, samples, uint32_t(samples.size())));
    ASSERT_TRUE(LoadAU(manager, 0, "mu.au"));
    auto buffer = manager.GetSoundBuffer(0);
    EXPECT_EQ(buffer->Format().bitsPerSample, 16);
    EXPECT_EQ(buffer->Format().samplesPerSecond, 8000u);
    // Each one-byte code widens to a 16-bit sample, so the buffer is twice as long as the file's
    // data.
    ASSERT_EQ(buffer->Size(), 2 * sizeof codes);
    for (size_t i = 0; i < sizeof codes; ++i)
        EXPECT_EQ(Sample16(*buffer, i), expected[i]) << std::hex << int(codes[i]);
}

TEST_F(SoundLoaderTest, AuHeaderValues)
{
    // 8-bit linear AU samples are signed; they become unsigned 8-bit PCM.
    dir.Write("lin.au", Au(2, 2, std::string("\x00\x7F\x80\xFF", 4), 4));
    // Signed to unsigned shifts every sample by 0x80, so 00 7F 80 FF becomes 80 FF 00 7F. The
    // strings are built with an explicit length of 4 because they contain a zero byte.
    ASSERT_TRUE(LoadAU(manager, 0, "lin.au"));
    auto buffer = manager.GetSoundBuffer(0);
    EXPECT_EQ(buffer->Format().channels, 2);
    EXPECT_EQ(buffer->Format().bitsPerSample, 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->Data()), 4),
              std::string("\x80\xFF\x00\x7F", 4));

    // Offset 32 leaves 8 zero bytes between header and samples. A size of 6 shows that they are
    // skipped and that 0xFFFFFFFF is read as an open length, not as a size beyond the end.
    dir.Write("open.au", Au(2, 1, "abcdef", 0xFFFFFFFF, 32));
    ASSERT_TRUE(LoadAU(manager, 1, "open.au")) << "an unknown size runs to the end";
    EXPECT_EQ(manager.GetBufferSize(1), 6);

    // Sizes and offsets are checked against the real file: 5 bytes are claimed where 4 exist,
    // offset 1000 is used in a file cut to 40 bytes, and offset 8 would read header fields as
    // samples.
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"16-bit linear", Au(3, 1, "abcd", 4)},
        {"size past the end", Au(1, 1, "abcd", 5)},
        {"offset past the end", Au(1, 1, "abcd", 4, 1000).substr(0, 40)},
        {"offset inside the header", Au(1, 1, "abcd", 4, 8)},
        {"no channels", Au(1, 0, "abcd", 4)},
        {"three channels", Au(1, 3, "abcdef", 6)},
        {"empty", Au(1, 1, "", 0)},
        {"wrong magic", "snd." + Au(1, 1, "abcd", 4).substr(4)},
    };
    for (const Case& c : cases) {
        dir.Write("bad.au", c.file);
        EXPECT_FALSE(LoadAU(manager, 2, "bad.au")) << c.what;
    }
}

TEST_F(SoundLoaderTest, OggDecodesThroughTheIntegerDecoder)
{
    dir.Write("tone.ogg", Fixture(kToneOgg, sizeof kToneOgg));
    ASSERT_TRUE(LoadOGG(manager, 7, "tone.ogg"));
    auto buffer = manager.GetSoundBuffer(7);
    EXPECT_EQ(buffer->Format().channels, 1);
    EXPECT_EQ(buffer->Format().samplesPerSecond, 22050u);
    EXPECT_EQ(buffer->Format().bitsPerSample, 16);
    EXPECT_EQ(buffer->Size(), 1102u * 2);
    // Lossy coding does not keep exact samples, so only the loudest one is compared: half of 32768
    // is 16384, with room for coding error.
    int peak = 0;
    for (size_t i = 0; i < 1102; ++i)
        peak = std::max(peak, std::abs(int(Sample16(*buffer, i))));
    EXPECT_NEAR(peak, 16384, 3000) << "a half-amplitude tone";
}

TEST_F(SoundLoaderTest, ChainedOggLoadsEveryLink)
{
    ASSERT_TRUE(MusicFixtures::EncodeOgg(dir.File("a.ogg"), 1, 22050, 3000, 440.0, 0.5, 1));
    ASSERT_TRUE(MusicFixtures::EncodeOgg(dir.File("b.ogg"), 1, 22050, 2000, 660.0, 0.25, 2));
    // Ogg allows complete streams to follow one another in a file, so joining the two files gives
    // a valid chain. A reader that stopped after the first link would return 6000 bytes instead of
    // 10000.
    dir.Write("chain.ogg", dir.Read("a.ogg") + dir.Read("b.ogg"));
    ASSERT_TRUE(LoadOGG(manager, 7, "chain.ogg"));
    auto buffer = manager.GetSoundBuffer(7);
    ASSERT_EQ(buffer->Size(), (3000u + 2000u) * 2);
    // The second link's quieter tone ends the sound.
    int firstPeak = 0, secondPeak = 0;
    // Both windows keep clear of the join at sample 3000 and of the ends, where coding could blur
    // the levels. The second amplitude, 0.25, gives a peak near 8192.
    for (size_t i = 500; i < 2500; ++i)
        firstPeak = std::max(firstPeak, std::abs(int(Sample16(*buffer, i))));
    for (size_t i = 3500; i < 4500; ++i)
        secondPeak = std::max(secondPeak, std::abs(int(Sample16(*buffer, i))));
    EXPECT_NEAR(firstPeak, 16384, 3000);
    EXPECT_NEAR(secondPeak, 8192, 2000);
}

TEST_F(SoundLoaderTest, Mp3DecodesWhenEnabled)
{
    dir.Write("tone.mp3", Fixture(kToneMp3, sizeof kToneMp3));
    ASSERT_TRUE(LoadMP3(manager, 8, "tone.mp3"));
    auto buffer = manager.GetSoundBuffer(8);
    EXPECT_EQ(buffer->Format().channels, 1);
    EXPECT_EQ(buffer->Format().samplesPerSecond, 22050u);
    // Only a lower bound, because MP3 is coded in whole frames and the decoded sound may be longer
    // than the tone that went in.
    EXPECT_GE(buffer->Size(), 2205u * 2);
    dir.Write("junk.mp3", std::string(500, 'j'));
    EXPECT_FALSE(LoadMP3(manager, 9, "junk.mp3"));

    // A second manager on the same device, without the flag, must refuse a name whose only source
    // is an MP3 file; the fixture's manager then loads that same name.
    DSoundManager withoutMp3(device, false);
    EXPECT_FALSE(withoutMp3.LoadSound(0, "tone")) << "MP3 sources need the decoder flag";
    EXPECT_TRUE(manager.LoadSound(0, "tone"));
}

TEST_F(SoundLoaderTest, LoadSoundTriesTheFormatsInOrder)
{
    // A float WAV fails and the loader goes on to the Ogg source.
    dir.Write("snd/a.wav", Riff(Bytes().Fmt(1, 22050, 32, 3).Data("abcd").Str()));
    dir.Write("snd/a.ogg", Fixture(kToneOgg, sizeof kToneOgg));
    dir.Write("snd/a.au", Au(2, 1, "ab", 2));
    ASSERT_TRUE(manager.LoadSound(3, "snd/a"));
    // 2204 bytes are the 1102 samples of the Ogg tone. The AU file would have given 2, so this
    // also shows that Ogg is tried before AU.
    EXPECT_EQ(manager.GetBufferSize(3), 2204);

    dir.Write("snd/b.wav", Riff(Bytes().Fmt(1, 8000, 8).Data("xy").Str()));
    dir.Write("snd/b.au", Au(2, 1, "abc", 3));
    ASSERT_TRUE(manager.LoadSound(4, "snd/b"));
    EXPECT_EQ(manager.GetBufferSize(4), 2) << "a WAV source comes first";
    EXPECT_FALSE(Platform::FileExists(dir.File("appdata/cached/snd/b.wav")))
        << "a WAV source is never cached";

    // Id 4 still held the two bytes of snd/b, so the failed load must also remove the earlier
    // sound and not just leave the id as it was.
    EXPECT_FALSE(manager.LoadSound(4, "snd/none"));
    EXPECT_EQ(manager.GetSoundBuffer(4), nullptr) << "a failed load leaves the id free";
}

TEST_F(SoundLoaderTest, FindOrLoadSoundReusesNamesAndFillsFromTheTop)
{
    dir.Write("s/one.au", Au(2, 1, "ab", 2));
    dir.Write("s/two.au", Au(2, 1, "abc", 3));
    EXPECT_EQ(manager.FindOrLoadSound("s/one"), 255);
    EXPECT_EQ(manager.FindOrLoadSound("s/two"), 254);
    // The new content is no valid AU file, so a second load would fail; getting 255 again proves
    // that the name was found without reading the file.
    dir.Write("s/one.au", "changed");
    EXPECT_EQ(manager.FindOrLoadSound("s/one"), 255) << "a loaded name is not loaded again";
    EXPECT_EQ(manager.FindOrLoadSound("s/missing"), -1);
    EXPECT_EQ(manager.FindOrLoadSound("s/missing"), -1) << "a failed name never claims an id";
    EXPECT_EQ(manager.FindOrLoadSound(""), -1);

    // Ids 254 and 255 are already taken, so filling 0 to 253 with one shared buffer uses up the
    // table. Names loaded earlier must still be found when no id is free.
    auto any = manager.GetSoundBuffer(255);
    for (int id = 0; id < 254; ++id)
        manager.SetSoundBuffer(id, any);
    EXPECT_EQ(manager.FindFreeSoundId(), -1);
    EXPECT_EQ(manager.FindOrLoadSound("s/three"), -1) << "all 256 ids are used";
    EXPECT_EQ(manager.FindOrLoadSound("s/two"), 254);
}

TEST_F(SoundLoaderTest, CacheFileOfThePartsExampleHasTheExactLayout)
{
    auto buffer = Platform::SoundBuffer::Create({2, 22050, 16}, 1000);
    uint8_t* p = buffer->Lock();
    // The values wrap every 256 bytes, so each byte value passes through the mask in the
    // comparison below.
    for (int i = 0; i < 1000; ++i)
        p[i] = uint8_t(i);
    buffer->Unlock();
    manager.SetSoundBuffer(0, buffer);
    dir.Write("abc.ogg", "source");
    SetTime("abc.ogg", 1000000000);
    ASSERT_TRUE(WriteWAVCache(manager, "cache.wav", 0, "abc.ogg"));
    std::string file = dir.Read("cache.wav");
    // The total is 12 for the RIFF header, 24 for fmt, 25 for dep, 9 for xor and 1008 for data.
    // The RIFF size field is 8 less, 1070.
    ASSERT_EQ(file.size(), 1078u);

    uint64_t t = Platform::UnixToFileTime(1000000000, 0);
    Bytes expected;
    expected.Tag("RIFF").U32(1070).Tag("WAVE").Fmt(2, 22050, 16);
    // The dep chunk ties the entry to its source: a 16-bit name length, the name, then the 64-bit
    // file time with its low half first. For abc.ogg that is 2 + 7 + 8 = 17 bytes.
    expected.Tag("dep ").U32(17).U16(7).Text("abc.ogg").U32(uint32_t(t)).U32(uint32_t(t >> 32));
    expected.Tag("xor ").U32(1).U8(kSoundCacheXorMask).Tag("data").U32(1000);
    for (int i = 0; i < 1000; ++i)
        expected.U8(uint8_t(i) ^ kSoundCacheXorMask);
    EXPECT_TRUE(file == expected.Str());
    EXPECT_EQ(buffer->Data()[1], 1) << "the playing buffer is never masked in place";

    // Reading the entry back must undo the mask and give the original samples.
    ASSERT_TRUE(LoadWAV(manager, 1, "cache.wav"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(manager.GetSoundBuffer(1)->Data()), 1000),
              std::string(reinterpret_cast<const char*>(buffer->Data()), 1000));

    EXPECT_FALSE(WriteWAVCache(manager, "", 0, "abc.ogg"));
    // Ids run from 0 to 255, so 256 is just out of range.
    EXPECT_FALSE(WriteWAVCache(manager, "c2.wav", 256, "abc.ogg"));
    EXPECT_FALSE(WriteWAVCache(manager, "c2.wav", 9, "abc.ogg")) << "an empty id";
    EXPECT_FALSE(WriteWAVCache(manager, "c2.wav", 0, std::string(256, 'n'))) << "a name the reader would cut";
}

TEST_F(SoundLoaderTest, OnlyPlainRelativeNamesAreCached)
{
    // The path is joined with a backslash and keeps the separators of the name as given, even when
    // they are mixed.
    std::string cached = GetAppDataFolder() + "cached\\";
    EXPECT_EQ(GetSoundCachePath("abc"), cached + "abc.wav");
    EXPECT_EQ(GetSoundCachePath("data\\sound/x"), cached + "data\\sound/x.wav");
    // Refused are names under three characters, rooted names, names with a drive letter and names
    // that step upwards with either separator, since their cache files could land outside the
    // cache folder.
    for (const char* name :
         {"", "ab", "/abs/x", "\\abs\\x", "c:\\x", "d:y", "../x", "a/../../b", "a\\..\\b", ".."})
        EXPECT_EQ(GetSoundCachePath(name), "") << name;
    EXPECT_NE(GetSoundCachePath("a/..b/c"), "") << "only whole \"..\" components are refused";
}

TEST_F(SoundLoaderTest, DecodedSourcesAreCachedUntilTheyChange)
{
    dir.Write("snd/tone.ogg", Fixture(kToneOgg, sizeof kToneOgg));
    SetTime("snd/tone.ogg", 1500000000);
    ASSERT_TRUE(manager.LoadSound(0, "snd/tone"));
    std::string cache = dir.Read("appdata/cached/snd/tone.wav");
    // 71 bytes are the fixed part of a cache file: 12 RIFF, 24 fmt, 8 + 2 + 8 of dep, 9 xor and 8
    // of data header. Added to that are the 12 characters of the source name and the samples.
    ASSERT_EQ(cache.size(), 71u + 12 + 2204) << "written on the first load";

    // The cache serves while the source keeps its time, whatever its bytes.
    dir.Write("snd/tone.ogg", "no longer a sound");
    // Rewriting the file changed its time, so the old one is restored; without this the cache
    // entry would count as outdated and the unreadable source would be tried.
    SetTime("snd/tone.ogg", 1500000000);
    ASSERT_TRUE(manager.LoadSound(1, "snd/tone"));
    EXPECT_EQ(manager.GetBufferSize(1), 2204);

    // A touched source is decoded again and the cache rewritten.
    dir.Write("snd/tone.ogg", Fixture(kToneOgg, sizeof kToneOgg));
    SetTime("snd/tone.ogg", 1600000000);
    ASSERT_TRUE(manager.LoadSound(2, "snd/tone"));
    std::string rewritten = dir.Read("appdata/cached/snd/tone.wav");
    ASSERT_EQ(rewritten.size(), cache.size());
    // The time starts at 12 + 24 + 8 + 2 + 12 = 58, right after the name in the dep chunk, and
    // takes 8 bytes.
    EXPECT_NE(rewritten.substr(58, 8), cache.substr(58, 8)) << "the recorded time changed";

    // A damaged cache entry is passed over and replaced.
    dir.Write("appdata/cached/snd/tone.wav", cache.substr(0, 100));
    // The source still has the time set above, so the entry written again must match the previous
    // one byte for byte.
    ASSERT_TRUE(manager.LoadSound(3, "snd/tone"));
    EXPECT_EQ(dir.Read("appdata/cached/snd/tone.wav"), rewritten);
}

TEST_F(SoundLoaderTest, SourcesInTheArchiveAreCachedByEntryTimeAndSize)
{
    std::string ogg = Fixture(kToneOgg, sizeof kToneOgg);
    // The last pair is the entry time, low half first, so it reads as 0x100001234.
    std::vector<PakWriterEntry> entries{
        {"paksnd\\tone.ogg", std::vector<uint8_t>(ogg.begin(), ogg.end()), {0x1234, 0x01}}};
    std::vector<uint8_t> pak;
    ASSERT_TRUE(BuildPakArchive(entries, pak));
    dir.Write("sounds.pak", std::string(pak.begin(), pak.end()));
    ASSERT_NE(gPakInterface, nullptr);
    ASSERT_TRUE(gPakInterface->MountPakFile(dir.File("sounds.pak")));

    uint64_t stamp = 0;
    ASSERT_TRUE(GetFileLastWriteTime("paksnd/tone.ogg", stamp));
    // For an archive entry the stamp is its time plus its size, so replacing the entry with one of
    // another length changes the stamp even if the time stays the same. The lookup also succeeds
    // with a forward slash although the entry was stored with a backslash.
    EXPECT_EQ(stamp, 0x100001234ull + ogg.size());

    ASSERT_TRUE(manager.LoadSound(0, "paksnd\\tone"));
    std::string cache = dir.Read("appdata/cached/paksnd/tone.wav");
    ASSERT_EQ(cache.size(), 71u + 15 + 2204);
    Bytes dep;
    dep.Tag("dep ").U32(25).U16(15).Text("paksnd\\tone.ogg").U32(uint32_t(stamp)).U32(uint32_t(stamp >> 32));
    // The dep chunk starts at 36, after the RIFF header and fmt. It keeps the backslash of the
    // requested name, and its size is 2 + 15 + 8 = 25.
    EXPECT_EQ(cache.substr(36, dep.Str().size()), dep.Str());
    ASSERT_TRUE(LoadWAV(manager, 1, GetSoundCachePath("paksnd\\tone"))) << "the cache entry stays valid";
}

TEST_F(SoundLoaderTest, SoundsLoadedOnAnotherThreadAppearOnlyWhenComplete)
{
    std::string samples(20000, '\x11');
    // Only the last byte differs, so a buffer published before its copy was finished would show up
    // in the check of byte 19999.
    samples.back() = '\x7E';
    dir.Write("big.wav", Riff(Bytes().Fmt(1, 22050, 8).Data(samples).Str()));
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int i = 0; i < 200; ++i)
            manager.LoadSound(10, "big");
        done = true;
    });
    int seen = 0;
    // Runs until the loader has finished and a buffer has been seen at least once, so a loader
    // that ends before the first look cannot let the test pass without a check.
    while (!done || seen == 0) {
        if (auto buffer = manager.GetSoundBuffer(10)) {
            ASSERT_EQ(buffer->Size(), 20000u);
            ASSERT_EQ(buffer->Data()[19999], 0x7E);
            ++seen;
        }
        // Plays and mixes the sound on this thread while the other one keeps replacing the same
        // id, so that creating and rendering instances overlaps with loading.
        if (auto instance = manager.CreateInstance(10)) {
            instance->Play(false, true);
            device->Render(64);
        }
    }
    loader.join();
}
