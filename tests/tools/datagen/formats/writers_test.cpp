/*
 * Pins what the encoders produce: small inputs are compared with bytes or text written out by
 * hand, and some results are also read back through the image and archive readers. The tests share
 * no state; each builds its input, encodes it in memory and checks the result. Where a header is
 * checked at fixed offsets, the size is asserted first so that the indexing stays inside the
 * buffer. Synthesized samples are checked against values worked out from rate, length and volume.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "framework/resources/image_lib.hpp"
#include "framework/resources/pak_writer.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/datagen/content/synth.hpp"
#include "tools/datagen/formats/data_set.hpp"
#include "tools/datagen/formats/manifest_writer.hpp"
#include "tools/datagen/formats/ogg_writer.hpp"
#include "tools/datagen/formats/png_writer.hpp"
#include "tools/datagen/formats/tga_writer.hpp"
#include "tools/datagen/formats/wav_writer.hpp"

using DataGen::Bytes;

TEST(DataGenWav, WritesTheCanonicalHeaderAndLittleEndianSamples)
{
    const Bytes expected = {
        'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E',  // RIFF size 36 + 8
        'f', 'm', 't', ' ', 16, 0, 0, 0,                      // format chunk
        1, 0, 1, 0,                                           // PCM, mono
        0x40, 0x1F, 0, 0,                                     // 8000 Hz
        0x80, 0x3E, 0, 0,                                     // 16000 bytes per second
        2, 0, 16, 0,                                          // block 2, 16 bits
        'd', 'a', 't', 'a', 8, 0, 0, 0,                       // 8 bytes of samples
        0x00, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0x7F,
    };
    EXPECT_EQ(DataGen::EncodeWav({0, 1, -1, 32767}, 1, 8000), expected);

    // Two samples in two channels make one interleaved frame of 4 bytes, so the file is 44 + 4 =
    // 48 bytes.
    Bytes stereo = DataGen::EncodeWav({1, 2}, 2, 11025);
    ASSERT_EQ(stereo.size(), 48u);
    EXPECT_EQ(stereo[22], 2);                 // channels
    // 44100 is 0xAC44 and fits in 16 bits, so the two low bytes of this field hold all of it.
    EXPECT_EQ(stereo[28] | stereo[29] << 8, 44100 & 0xFFFF);  // 11025 x 4 bytes per second
    EXPECT_EQ(stereo[32], 4);                 // block align
}

TEST(DataGenPng, OnePixelFileIsByteExact)
{
    // IDAT holds 16 bytes: 2 of zlib header, 5 of stored-block header, 5 of row data and 4 of
    // Adler-32. The row is filter byte 0 followed by the ARGB pixel 0x80FF0000 reordered to R G B
    // A, FF 00 00 80.
    const Bytes expected = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00,
        0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x01, 0x01, 0x05, 0x00, 0xFA, 0xFF, 0x00, 0xFF, 0x00,
        0x00, 0x80, 0x04, 0x81, 0x01, 0x80, 0x19, 0x2F, 0x85, 0xB0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E,
        0x44, 0xAE, 0x42, 0x60, 0x82,
    };
    EXPECT_EQ(DataGen::EncodePng(1, 1, {0x80FF0000}), expected);
}

TEST(DataGenPng, ChecksumsMatchTheirStandardValues)
{
    const std::string text = "123456789";
    auto* data = reinterpret_cast<const uint8_t*>(text.data());
    EXPECT_EQ(DataGen::Crc32(data, text.size()), 0xCBF43926u);
    EXPECT_EQ(DataGen::Adler32(data, text.size()), 0x091E01DEu);
    // With length 0 nothing may be read through the null pointer, and the sum keeps its starting
    // value of 1.
    EXPECT_EQ(DataGen::Adler32(nullptr, 0), 1u);
}

TEST(DataGenPng, LargeImagesSplitIntoStoredBlocksAndDecode)
{
    // 200 x 100 RGBA rows need 80,100 bytes: two stored blocks.
    const int w = 200, h = 100;
    std::vector<uint32_t> pixels(size_t(w * h));
    // The multiplier is odd, so modulo 2^32 each pixel gets a different value, alpha included. A
    // shifted row, or a byte lost where the two blocks meet, therefore shows in the final compare.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint32_t(i * 2654435761u);
    Bytes png = DataGen::EncodePng(w, h, pixels);
    // IDAT: zlib header, then the first block header (not final, 65535 bytes).
    const uint8_t firstBlock[] = {0x78, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0x00};
    ASSERT_GT(png.size(), 48u);
    // Offset 41 is 8 bytes of signature, 25 of IHDR chunk and 8 of IDAT length and type. The block
    // length 65535 is stored as FF FF followed by its complement 00 00; the other 14,565 bytes are
    // left for the second block.
    EXPECT_TRUE(std::equal(std::begin(firstBlock), std::end(firstBlock), png.begin() + 41));
    std::unique_ptr<ImageLib::Image> image(ImageLib::DecodePNG(png.data(), png.size()));
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->mWidth, w);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), image->mBits));
}

TEST(DataGenTga, WritesAnUncompressedTopDownImageThatReadsBack)
{
    const Bytes expected = {
        0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // type 2, no map, origin 0
        0x02, 0x00, 0x01, 0x00, 0x20, 0x28,                                      // 2 x 1, 32 bits, top-down
        0x30, 0x20, 0x10, 0x80, 0x00, 0x00, 0xFF, 0xFF,                          // B G R A per pixel
    };
    // Pixels are ARGB words written low byte first, so 0x80102030 becomes 30 20 10 80.
    const std::vector<uint32_t> pixels = {0x80102030u, 0xFFFF0000u};
    const Bytes tga = DataGen::EncodeTga(2, 1, pixels);
    EXPECT_EQ(tga, expected);

    // Two rows, read back by the game's reader in their order.
    const std::vector<uint32_t> square = {0xFF000001u, 0x80000002u, 0x40000003u, 0x00000004u};
    // All four pixels differ, so swapped rows would fail the compare. The last one has alpha 0
    // with a colour bit set, which must survive too.
    TestSupport::TempDir dir;
    const std::string path = dir.Path() + "/square.tga";
    const Bytes file = DataGen::EncodeTga(2, 2, square);
    {
        // The file has to be closed before the reader opens it, since written bytes may still sit
        // in the stdio buffer until then.
        std::FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), out), file.size());
        std::fclose(out);
    }
    std::unique_ptr<ImageLib::Image> image(ImageLib::ReadTGAFile(path));
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->mWidth, 2);
    ASSERT_EQ(image->mHeight, 2);
    EXPECT_TRUE(std::equal(square.begin(), square.end(), image->mBits));
}

TEST(DataGenManifest, WritesGroupsAndEscapedAttributesInOrder)
{
    DataGen::ManifestWriter writer;
    writer.BeginGroup("Loading");
    writer.AddEntry("SetDefaults", {{"path", "data/fonts"}, {"idprefix", ""}});
    writer.AddEntry("Font", {{"id", "FONT_GENERAL"}, {"path", "general.txt"}});
    // No call ends the first group; beginning the next one closes it.
    writer.BeginGroup("Game");
    writer.AddEntry("Sound", {{"id", "A&B"}, {"path", "x<\"y\">"}, {"volume", "0.8"}});
    // The text is asked for while the second group is still open, yet it must be a complete
    // document with both closing tags. Attributes keep the order given, and an empty value is
    // written rather than dropped.
    EXPECT_EQ(writer.Text(),
              "<ResourceManifest>\r\n"
              "  <Resources id=\"Loading\">\r\n"
              "    <SetDefaults path=\"data/fonts\" idprefix=\"\"/>\r\n"
              "    <Font id=\"FONT_GENERAL\" path=\"general.txt\"/>\r\n"
              "  </Resources>\r\n"
              "  <Resources id=\"Game\">\r\n"
              "    <Sound id=\"A&amp;B\" path=\"x&lt;&quot;y&quot;&gt;\" volume=\"0.8\"/>\r\n"
              "  </Resources>\r\n"
              "</ResourceManifest>\r\n");
}

TEST(DataGenOgg, StreamStartsWithTheVorbisIdentificationPage)
{
    DataGen::ToneSpec tone;
    tone.seconds = 0.1;
    std::vector<float> samples = DataGen::Synthesize(tone, 22050);
    Bytes ogg;
    // The caller supplies the serial number, which is what allows two runs to give equal streams.
    // It is stored low byte first, so 0x01020304 reads 4, 3, 2, 1.
    ASSERT_TRUE(DataGen::EncodeOggVorbis(samples, 1, 22050, 0.3f, 0x01020304, ogg));
    const Bytes firstPage = {
        'O', 'g', 'g', 'S', 0, 2,                  // version 0, first page of the stream
        0, 0, 0, 0, 0, 0, 0, 0,                    // granule position 0
        4, 3, 2, 1,                                // serial number
        0, 0, 0, 0,                                // page 0
    };
    ASSERT_GT(ogg.size(), 60u);
    // The compare stops after 22 bytes, just before the page checksum.
    EXPECT_TRUE(std::equal(firstPage.begin(), firstPage.end(), ogg.begin()));
    // One segment of 30 bytes: the identification packet.
    EXPECT_EQ(ogg[26], 1);
    EXPECT_EQ(ogg[27], 30);
    // The packet starts at 28, after 27 bytes of page header and one segment length. Its type,
    // name and four version bytes are followed by 1 channel and the rate 22050, which is 0x5622
    // and so reads 22 56.
    const Bytes identification = {1, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 1, 0x22, 0x56, 0, 0};
    EXPECT_TRUE(std::equal(identification.begin(), identification.end(), ogg.begin() + 28));
    // The last page ends the stream.
    size_t last = std::string(ogg.begin(), ogg.end()).rfind("OggS");
    // Byte 5 of a page holds its flags, and 4 marks the end of the stream; the mask ignores the
    // other flags.
    EXPECT_EQ(ogg[last + 5] & 4, 4);
    Bytes again;
    ASSERT_TRUE(DataGen::EncodeOggVorbis(samples, 1, 22050, 0.3f, 0x01020304, again));
    EXPECT_EQ(again, ogg);  // the same on every run
    // Three channels are refused.
    EXPECT_FALSE(DataGen::EncodeOggVorbis(samples, 3, 22050, 0.3f, 1, again));
}

TEST(DataGenSynth, SamplesRoundAndClampToSixteenBits)
{
    // The scale is 32767 on both sides, so -1.5 clamps to -32767 and not -32768. 0.5 gives
    // 16383.5, which rounds up to 16384, and -0.25 gives -8191.75, which rounds to -8192.
    EXPECT_EQ(DataGen::ToPcm16({1.5f, -1.5f, 0.5f, -0.25f, 0.0f}),
              (std::vector<int16_t>{32767, -32767, 16384, -8192, 0}));
    DataGen::ToneSpec tone;
    tone.wave = DataGen::Wave::kSquare;
    tone.seconds = 0.01;
    tone.attack = 0.0;
    tone.volume = 1.0;
    tone.startHz = tone.endHz = 50.0;  // the first half period spans ten samples
    // 0.01 s at 1000 Hz is 10 samples. With no attack, sample 0 has the full level, and sample 5
    // has 1 - 5/10 of it, which is 0.3.
    std::vector<float> samples = DataGen::Synthesize(tone, 1000);
    // Ten samples of a 0.6 square, decaying linearly from full.
    ASSERT_EQ(samples.size(), 10u);
    EXPECT_FLOAT_EQ(samples[0], 0.6f);
    EXPECT_FLOAT_EQ(samples[5], 0.6f * 0.5f);
}

TEST(DataGenDataSet, PakNamesUseBackslashesAndAFixedTime)
{
    DataGen::DataSet set;
    set.Add("data/data.xml", std::string("<x/>"));
    set.Add("data/sound/a.wav", Bytes{1, 2, 3});
    Bytes pak;
    ASSERT_TRUE(set.BuildPak(pak));
    // Every byte is scrambled: the magic 0xBAC04AC0 reads C0 4A C0 BA in clear.
    ASSERT_GT(pak.size(), 8u);
    EXPECT_EQ(pak[0] ^ kPakScrambleByte, 0xC0);
    EXPECT_EQ(pak[3] ^ kPakScrambleByte, 0xBA);
    std::vector<PakWriterEntry> entries;
    // The reader takes the archive still scrambled. Entries come back in the order they were
    // added.
    ASSERT_TRUE(ReadPakArchive(pak, entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "data\\data.xml");
    EXPECT_EQ(entries[1].name, "data\\sound\\a.wav");
    EXPECT_EQ(entries[1].data, (Bytes{1, 2, 3}));
    // The high half is widened before the shift, because shifting a 32-bit value by 32 bits is
    // undefined. The result counts 100 ns steps since 1601.
    uint64_t time = uint64_t(entries[0].fileTime.high) << 32 | entries[0].fileTime.low;
    EXPECT_EQ(time, 134116992000000000ull);  // 2026-01-01 00:00 UTC
}
