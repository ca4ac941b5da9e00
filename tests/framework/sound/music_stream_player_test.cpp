/*
 * Writes small audio files into the test's own folder, opens them in the stream player and
 * compares rendered frames with values known in advance. Opening returns a handle, 0 on refusal,
 * and the other calls take that handle; a track stays silent until Play. Position moves as frames
 * are rendered, so tests with a ramp read the position straight from a sample. Tracks come from
 * WAV or Ogg files, an archive, module songs or samples in memory, and share the same play and
 * loop calls.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <string>
#include <vector>

#include "framework/resources/pak_interface.hpp"
#include "framework/resources/pak_writer.hpp"
#include "framework/sound/music_stream_player.hpp"
#include "tests/framework/sound/music_fixtures.hpp"

using namespace Orvo;
using namespace MusicFixtures;

namespace {

class MusicStreamTest : public MusicTest {
protected:
    // Built from the base class's device, which exists by then because bases are constructed
    // first. Relative file names resolve when a stream is opened, after SetUp has entered the
    // folder.
    MusicStreamPlayer player{device};

    // Uses EXPECT because a function that returns a value cannot use ASSERT; after a refusal the
    // caller goes on with handle 0.
    MusicStreamPlayer::Handle Open(const std::string& name, const std::string& bytes)
    {
        dir.Write(name, bytes);
        std::string error;
        MusicStreamPlayer::Handle handle = player.OpenStream(name, &error);
        EXPECT_NE(handle, 0u) << error;
        return handle;
    }
};

}  // namespace

TEST_F(MusicStreamTest, MixRateStreamPlaysItsSamplesExactlyOnBothSides)
{
    // Frame i holds (i + 1) * 100, so frame 0 is 100 and differs from silence.
    auto track = Open("ramp.wav", RampWav(100));
    EXPECT_EQ(player.State(track), MusicChannelState::kStopped);
    // These 10 frames must not move the track: playback below still starts at 100.
    EXPECT_EQ(PeakAbs(device->Render(10)), 0) << "a loaded track is silent until played";

    player.Play(track, false);
    auto out = device->Render(150);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(out[2 * i], (i + 1) * 100) << i;
        ASSERT_EQ(out[2 * i + 1], (i + 1) * 100) << i;
    }
    for (int i = 100; i < 150; ++i)
        ASSERT_EQ(out[2 * i], 0) << "a track that does not loop ends";
    EXPECT_EQ(player.State(track), MusicChannelState::kStopped);
}

TEST_F(MusicStreamTest, LoopingStreamStartsOverAndPlayRestartRewinds)
{
    auto track = Open("ramp.wav", RampWav(100));
    player.SetLooping(track, true);
    player.Play(track, false);
    // Two and a half passes; frame 100 must be 100 again.
    auto out = device->Render(250);
    for (int i = 0; i < 250; ++i)
        ASSERT_EQ(out[2 * i], (i % 100 + 1) * 100) << i;
    EXPECT_EQ(player.State(track), MusicChannelState::kPlaying);

    // The track stands at frame 50 here; without the restart the next sample would be 5100.
    player.Play(track, true);
    EXPECT_EQ(device->Render(1)[0], 100) << "restart plays the first frame again";
}

TEST_F(MusicStreamTest, PauseAndStopKeepThePosition)
{
    auto track = Open("ramp.wav", RampWav(100));
    player.Play(track, false);
    device->Render(30);
    player.Pause(track);
    EXPECT_EQ(player.State(track), MusicChannelState::kPaused);
    EXPECT_EQ(PeakAbs(device->Render(20)), 0);
    // 30 frames were heard before the pause, and the 20 rendered during it do not count, so frame
    // 30 with 3100 comes next.
    player.Play(track, false);
    EXPECT_EQ(device->Render(1)[0], 3100);

    player.Stop(track);
    EXPECT_EQ(player.State(track), MusicChannelState::kStopped);
    EXPECT_EQ(PeakAbs(device->Render(5)), 0);
    // Stop does not rewind: playing again gives frame 31, not 100.
    player.Play(track, false);
    EXPECT_EQ(device->Render(1)[0], 3200);
}

TEST_F(MusicStreamTest, BytePositionMovesToWholeFrames)
{
    auto track = Open("ramp.wav", RampWav(100));
    // 21 / 2 drops the odd byte, which leaves frame 10 with the value 1100.
    ASSERT_TRUE(player.SetBytePosition(track, 21));  // 16-bit mono: frame 10
    EXPECT_EQ(player.Position(track), 10u);
    player.Play(track, false);
    EXPECT_EQ(device->Render(1)[0], 1100);
    EXPECT_FALSE(player.SetBytePosition(track, 1000)) << "beyond the end";
}

TEST_F(MusicStreamTest, TrackAndGlobalVolumesScaleLinearly)
{
    auto track = Open("level.wav", ConstantWav(1000, 8000));
    player.Play(track, false);
    EXPECT_EQ(device->Render(1)[0], 8000);
    player.SetVolume(track, 0.5);
    EXPECT_EQ(device->Render(1)[0], 4000);
    player.SetGlobalVolume(0.25);
    EXPECT_EQ(device->Render(1)[0], 1000);
    player.SetVolume(track, 7.0);
    EXPECT_EQ(player.Volume(track), 1.0) << "volumes are clamped to 0..1";
    player.SetAmplification(track, 2.0);
    // 8000 x 1.0 x 0.25; had the amplification of 2 applied, this would be 4000.
    EXPECT_EQ(device->Render(1)[0], 2000) << "amplification is for module music only";
}

TEST_F(MusicStreamTest, FormatsAndRatesDecodeToTheSameLevel)
{
    struct Case {
        const char* name;
        std::string bytes;
        size_t frames;  // at the mix rate
        int left, right;
    };
    std::string stereo;
    for (int i = 0; i < 200; ++i) {
        Put16(stereo, 6000);
        // Opposite signs would expose swapped or mixed channels.
        Put16(stereo, uint16_t(-6000));
    }
    // 8-bit WAV samples are unsigned with silence at 128.
    std::string eightBit(400, char(128 + 24));  // 24 x 256 = 6144
    const Case cases[] = {
        {"mono16.wav", ConstantWav(400, 6000), 400, 6000, 6000},
        {"half.wav", ConstantWav(200, 6000, 22050), 400, 6000, 6000},
        {"stereo.wav", Wav(2, 44100, 16, stereo), 200, 6000, -6000},
        {"eight.wav", Wav(1, 44100, 8, eightBit), 400, 6144, 6144},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto track = Open(c.name, c.bytes);
        player.Play(track, false);
        auto out = device->Render(c.frames + 20);
        EXPECT_EQ(out[2 * 10], c.left);
        EXPECT_EQ(out[2 * 10 + 1], c.right);
        EXPECT_EQ(out[2 * (c.frames - 10)], c.left) << "lasts its duration at the mix rate";
        EXPECT_EQ(out[2 * (c.frames + 10)], 0);
        player.Free(track);
    }
}

TEST_F(MusicStreamTest, DamagedWavFilesAreRefusedWithAReason)
{
    std::string good = ConstantWav(50, 1000);
    // The RIFF header takes bytes 0 to 11, the fmt chunk 12 to 35, and data starts at 36; this
    // swaps the two chunks.
    std::string fmtAfterData = "RIFF" + good.substr(4, 8) + good.substr(36) + good.substr(12, 24);
    std::string badTag = good;
    badTag[20] = 3;  // not PCM
    std::string threeChannels = Wav(3, 44100, 16, std::string(60, '\0'));
    std::string zeroRate = Wav(1, 0, 16, std::string(60, '\0'));
    std::string bigChunk = good;
    // The low byte of the chunk size goes from 16 to 127, so the chunk would end at byte 147 of a
    // 144-byte file.
    bigChunk[16] = char(0x7F);  // "fmt " longer than the file
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"header only", good.substr(0, 12)},
        {"cut in fmt", good.substr(0, 30)},
        {"cut in data", good.substr(0, good.size() - 10)},
        {"data before fmt", fmtAfterData},
        {"not pcm", badTag},
        {"three channels", threeChannels},
        {"zero rate", zeroRate},
        {"chunk past the end", bigChunk},
        {"garbage", std::string(300, '\x5A')},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        dir.Write("bad.wav", bytes);
        std::string error;
        EXPECT_EQ(player.OpenStream("bad.wav", &error), 0u);
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    EXPECT_EQ(player.OpenStream("missing.ogg", &error), 0u);
    EXPECT_EQ(error, "cannot open the file");
}

TEST_F(MusicStreamTest, WavChunksOfOddSizeMayBeFollowedByAPadByte)
{
    // "fmt ", then an odd "LIST" chunk and its pad byte, then "data".
    const std::string ramp = RampWav(100);
    std::string list = "LIST";
    // The size counts the 3 bytes of content but not the pad byte; a reader that does not skip the
    // pad looks for data one byte early.
    Put32(list, 3);
    // The explicit length keeps the zero byte, where a plain literal would end.
    list += std::string("abc\0", 4);
    const std::string padded = "RIFF" + ramp.substr(4, 32) + list + ramp.substr(36);
    auto track = Open("padded.wav", padded);
    ASSERT_NE(track, 0u);
    player.Play(track, false);
    auto out = device->Render(100);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[2 * 99], 100 * 100);
}

TEST_F(MusicStreamTest, GeneratedOggPlaysAtItsLevelAndTruncatedOggEndsEarly)
{
    ASSERT_TRUE(EncodeOgg(dir.File("tone.ogg"), 1, 44100, 44100, 441.0, 0.5));
    auto track = player.OpenStream("tone.ogg");
    ASSERT_NE(track, 0u);
    player.Play(track, false);
    auto out = device->Render(50000);
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2) of full scale.
    EXPECT_NEAR(LeftRms(out, 2000, 40000), 0.5 / std::sqrt(2.0) * 32767, 600);
    EXPECT_LT(LeftRms(out, 44200, 50000), 50) << "ends after its 44100 frames";
    EXPECT_EQ(player.State(track), MusicChannelState::kStopped);

    // Cut pieces and flipped bytes: each opens and plays to an end, or is
    // refused; nothing reads outside the file.
    std::string whole = dir.Read("tone.ogg");
    for (size_t cut : {size_t(10), size_t(60), whole.size() / 3, whole.size() - 7}) {
        dir.Write("cut.ogg", whole.substr(0, cut));
        // Handle 0 is an accepted outcome here; a piece that does open must have ended after 50000
        // frames, as the whole tone has 44100.
        if (auto cutTrack = player.OpenStream("cut.ogg")) {
            player.Play(cutTrack, false);
            device->Render(50000);
            EXPECT_EQ(player.State(cutTrack), MusicChannelState::kStopped) << cut;
            player.Free(cutTrack);
        }
    }
    std::string flipped = whole;
    for (size_t i = 200; i < flipped.size(); i += 97)
        flipped[i] = char(flipped[i] ^ 0x5C);
    dir.Write("flipped.ogg", flipped);
    if (auto flippedTrack = player.OpenStream("flipped.ogg")) {
        player.Play(flippedTrack, false);
        device->Render(50000);
        EXPECT_EQ(player.State(flippedTrack), MusicChannelState::kStopped);
    }
}

TEST_F(MusicStreamTest, ChainedOggPlaysFromItsFirstLink)
{
    // The links carry different serial numbers, as chained Ogg streams must, and differ four to
    // one in level, so the output shows which link is heard.
    ASSERT_TRUE(EncodeOgg(dir.File("a.ogg"), 1, 44100, 8000, 441.0, 0.5, 1));
    ASSERT_TRUE(EncodeOgg(dir.File("b.ogg"), 1, 44100, 8000, 441.0, 0.125, 2));
    auto track = Open("chain.ogg", dir.Read("a.ogg") + dir.Read("b.ogg"));
    ASSERT_NE(track, 0u);
    player.Play(track, false);
    auto out = device->Render(20000);
    // Link one covers frames 0 to 7999 and link two 8000 to 15999; the windows keep about 1000
    // frames from the joint.
    EXPECT_NEAR(LeftRms(out, 1000, 7000), 0.5 / std::sqrt(2.0) * 32767, 600);
    EXPECT_NEAR(LeftRms(out, 9000, 15000), 0.125 / std::sqrt(2.0) * 32767, 300);
}

TEST_F(MusicStreamTest, StreamsReadFromTheMountedArchive)
{
    ASSERT_TRUE(EncodeOgg(dir.File("src.ogg"), 2, 22050, 22050, 300.0, 0.25));
    std::string ogg = dir.Read("src.ogg");
    // Stored with backslashes and opened below with slashes, so the lookup has to treat the two
    // alike.
    std::vector<PakWriterEntry> entries{
        {"streampak\\music\\menu.ogg", std::vector<uint8_t>(ogg.begin(), ogg.end()), {0x10, 0x1}}};
    std::vector<uint8_t> pak;
    ASSERT_TRUE(BuildPakArchive(entries, pak));
    dir.Write("music.pak", std::string(pak.begin(), pak.end()));
    ASSERT_TRUE(gPakInterface->MountPakFile(dir.File("music.pak")));

    auto track = player.OpenStream("streampak/music/menu.ogg");
    ASSERT_NE(track, 0u) << "no such file on the disk: it comes from the archive";
    player.Play(track, false);
    // 22050 frames at 22050 Hz last 44100 output frames, so the window ends before the track does.
    auto out = device->Render(40000);
    EXPECT_NEAR(LeftRms(out, 2000, 40000), 0.25 / std::sqrt(2.0) * 32767, 400);
}

TEST_F(MusicStreamTest, StaleDecodedFileIsRefused)
{
    // Not decoded in this test; its modification time is compared with the one recorded in the
    // WAV.
    dir.Write("source.ogg", "x");
    struct utimbuf times {
        1000000, 1000000
    };
    ASSERT_EQ(utime(dir.File("source.ogg").c_str(), &times), 0);
    // The time the cache records: 100 ns ticks since 1601.
    const uint64_t stamp = (uint64_t(1000000) + 11644473600ull) * 10000000ull;
    // Puts a dep chunk between fmt and data. Its 20 bytes are a 2-byte name length, the 10
    // characters of the name and the 8-byte time, low half first.
    auto withDep = [&](uint64_t time) {
        std::string dep = "dep ";
        Put32(dep, 10 + 10);
        Put16(dep, 10);
        dep += "source.ogg";
        Put32(dep, uint32_t(time));
        Put32(dep, uint32_t(time >> 32));
        std::string wav = ConstantWav(20, 500);
        return wav.substr(0, 36) + dep + wav.substr(36);
    };
    dir.Write("fresh.wav", withDep(stamp));
    // One second earlier than the source: 10000000 ticks of 100 ns.
    dir.Write("stale.wav", withDep(stamp - 10000000));
    EXPECT_NE(player.OpenStream("fresh.wav"), 0u);
    std::string error;
    EXPECT_EQ(player.OpenStream("stale.wav", &error), 0u);
    EXPECT_EQ(error, "the file is older than its source");
}

TEST_F(MusicStreamTest, ModuleMusicRendersLoopsAndMovesByOrder)
{
    dir.Write("tiny.mod", TinyModule(2));
    std::string error;
    auto song = player.OpenModule("tiny.mod", &error);
    ASSERT_NE(song, 0u) << error;
    player.Play(song, false);
    // The song lasts 2 x 120 ms, about 10584 frames, so the first window hears it and the later
    // one starts well after its end.
    auto once = device->Render(44100);
    EXPECT_GT(LeftRms(once, 0, 4000), 300.0);
    EXPECT_EQ(player.State(song), MusicChannelState::kStopped) << "two 120 ms rows, then the end";
    EXPECT_EQ(LeftRms(once, 20000, 44100), 0.0);

    player.SetLooping(song, true);
    player.Play(song, true);
    auto looped = device->Render(44100);
    EXPECT_GT(LeftRms(looped, 30000, 44100), 300.0) << "a looping song starts over";
    EXPECT_EQ(player.State(song), MusicChannelState::kPlaying);

    EXPECT_TRUE(player.SetOrder(song, 1));
    EXPECT_FALSE(player.SetOrder(song, 2)) << "the song has two entries";
    // Modules are positioned by order; a byte position is refused.
    EXPECT_FALSE(player.SetBytePosition(song, 0));

    player.SetAmplification(song, 0.0);
    EXPECT_EQ(PeakAbs(device->Render(1000)), 0);
}

TEST_F(MusicStreamTest, DamagedModulesAreRefused)
{
    std::string good = TinyModule(2);
    // The header with its tag ends at byte 1084, so these cuts leave nothing, part of the
    // instrument headers, a header without patterns, and an incomplete first pattern.
    for (size_t cut : {size_t(0), size_t(100), size_t(1084), size_t(1500)}) {
        dir.Write("cut.mod", good.substr(0, cut));
        std::string error;
        EXPECT_EQ(player.OpenModule("cut.mod", &error), 0u) << cut;
        EXPECT_FALSE(error.empty());
    }
    // Flipped bytes in the header and the patterns: refused, or played to
    // its end without harm.
    std::string flipped = good;
    for (size_t i = 900; i < flipped.size(); i += 13)
        flipped[i] = char(flipped[i] ^ 0xA7);
    dir.Write("flipped.mod", flipped);
    if (auto song = player.OpenModule("flipped.mod")) {
        player.Play(song, false);
        device->Render(44100);
    }
}

TEST_F(MusicStreamTest, SamplesLoopOverTheirLoopRegion)
{
    auto sample = std::make_shared<MusicSample>();
    sample->channels = 1;
    for (int i = 0; i < 10; ++i)
        sample->samples.push_back(int16_t((i + 1) * 10));
    sample->loopStart = 6;
    sample->loopEnd = 8;  // frames 6, 7, 8 repeat; frame 9 is never heard while looping
    auto track = player.OpenSample(sample);
    ASSERT_NE(track, 0u);
    player.SetLooping(track, true);
    player.Play(track, true);
    // Nine frames up to the loop end, then two more passes of three.
    auto out = device->Render(15);
    const int expected[] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 70, 80, 90, 70, 80, 90};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(out[2 * i], expected[i]) << i;

    // Without looping the region is ignored and frame 9, value 100, is heard.
    player.SetLooping(track, false);
    player.Play(track, true);
    out = device->Render(12);
    EXPECT_EQ(out[2 * 9], 100) << "played once it runs to its last frame";
    EXPECT_EQ(out[2 * 10], 0);
}

TEST_F(MusicStreamTest, UnknownHandlesAreIgnoredAndFreedTracksFallSilent)
{
    auto track = Open("level.wav", ConstantWav(1000, 8000));
    player.Play(track, false);
    player.Free(track);
    EXPECT_FALSE(player.IsValid(track));
    EXPECT_EQ(PeakAbs(device->Render(10)), 0);
    // 0 is what a refused open returns, track has just been freed, and 999 was never handed out.
    for (MusicStreamPlayer::Handle h : {0u, track, 999u}) {
        player.Play(h, true);
        player.Pause(h);
        player.SetVolume(h, 1.0);
        EXPECT_EQ(player.State(h), MusicChannelState::kStopped);
        EXPECT_FALSE(player.SetBytePosition(h, 0));
    }
}

TEST_F(MusicStreamTest, PlayerWithoutOutputStillKeepsState)
{
    MusicStreamPlayer silent(nullptr);
    EXPECT_FALSE(silent.HasOutput());
    dir.Write("ramp.wav", RampWav(10));
    auto track = silent.OpenStream("ramp.wav");
    ASSERT_NE(track, 0u);
    // State is kept without a device; pulling the sound through MixInto is left to the caller.
    silent.Play(track, false);
    EXPECT_EQ(silent.State(track), MusicChannelState::kPlaying);
    std::vector<float> acc(2 * 20, 0.0f);
    silent.MixInto(acc.data(), 20);
    // The mix is in 16-bit sample units, not -1 to 1: frame 9 of the ramp is 1000.
    EXPECT_EQ(acc[2 * 9], 1000.0f);
    EXPECT_EQ(silent.State(track), MusicChannelState::kStopped);
}
