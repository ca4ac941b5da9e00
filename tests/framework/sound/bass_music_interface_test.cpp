/*
 * Checks the music back end by loading generated sounds under numeric ids, driving fades with
 * explicit Update calls and measuring the samples the output device renders. Nothing here waits
 * for real time: a fade moves when a test calls Update, and playback moves when a test renders
 * frames. Volumes, fade steps and flags are read back through GetRecord, so the tests can compare
 * the stored state with what is actually heard.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "framework/resources/pak_interface.hpp"
#include "framework/resources/pak_writer.hpp"
#include "framework/sound/bass_music_interface.hpp"
#include "tests/framework/sound/music_fixtures.hpp"

using namespace Orvo;
using namespace MusicFixtures;

namespace {

// Two tracks at this level add up to 20000, which still fits in a 16-bit sample, so sums can be
// compared exactly.
constexpr int16_t kLevel = 10000;

// Adds to the shared fixture a back end that plays on the fixture's device. The base class is
// constructed first, so the device is there when the member is set up.
class StreamBackendTest : public MusicTest {
protected:
    BassMusicInterface music{device};

    // A long constant-level stream under the id.
    void LoadLevel(int id, int frames = 200000)
    {
        // The id is part of the name, so several tracks can be loaded without overwriting each
        // other's files.
        std::string name = "level" + std::to_string(id) + ".wav";
        dir.Write(name, ConstantWav(frames, kLevel));
        ASSERT_TRUE(music.LoadMusic(id, name));
    }

    MusicRecord Record(int id)
    {
        MusicRecord record;
        // An unknown id fails the test but does not stop it; the caller then gets a default
        // record.
        EXPECT_TRUE(music.GetRecord(id, record));
        return record;
    }

    // Renders one frame and returns its left sample. Each call therefore moves playback on by a
    // frame, which matters for sounds that are not constant.
    int Level() { return device->Render(1)[0]; }
};

}  // namespace

TEST_F(StreamBackendTest, ExtensionChoosesStreamOrModuleInAnyCase)
{
    // Although the name ends in .OGG the file holds WAV data. The extension decides between stream
    // and module, the content decides how the stream is decoded.
    dir.Write("a.OGG", ConstantWav(100, 1));  // streams are told apart by content
    dir.Write("b.Wav", ConstantWav(100, 1));
    dir.Write("song.mod", TinyModule(2));
    dir.Write("song", TinyModule(2));
    dir.Write("c.dir.x/song", TinyModule(2));
    ASSERT_TRUE(music.LoadMusic(1, "a.OGG"));
    ASSERT_TRUE(music.LoadMusic(2, "b.Wav"));
    ASSERT_TRUE(music.LoadMusic(3, "song.mod"));
    ASSERT_TRUE(music.LoadMusic(4, "song"));
    ASSERT_TRUE(music.LoadMusic(5, "c.dir.x/song")) << "a dot in a folder name is no extension";
    EXPECT_NE(Record(1).stream, 0u);
    EXPECT_EQ(Record(1).module, 0u);
    EXPECT_NE(Record(2).stream, 0u);
    for (int id : {3, 4, 5}) {
        EXPECT_NE(Record(id).module, 0u) << id;
        EXPECT_EQ(Record(id).stream, 0u) << id;
    }
    const MusicRecord fresh = Record(1);
    EXPECT_EQ(fresh.volume, 0.0);
    EXPECT_EQ(fresh.volumeStep, 0.0);
    EXPECT_EQ(fresh.volumeCap, 1.0);
    EXPECT_FALSE(fresh.flag);

    dir.Write("module.ogg", TinyModule(2));
    EXPECT_FALSE(music.LoadMusic(6, "module.ogg")) << "an .ogg name is a stream, whatever it holds";
    EXPECT_FALSE(music.LoadMusic(7, "missing.mod"));
    // GetRecord needs an object to fill; this one is thrown away at the end of the statement, as
    // just the answer counts.
    EXPECT_FALSE(music.GetRecord(6, *std::make_unique<MusicRecord>()));
}

TEST_F(StreamBackendTest, FadeInReachesFullVolumeAfter200UpdatesAt0005)
{
    LoadLevel(0);
    music.FadeIn(0, 0, 0.005, false);
    EXPECT_TRUE(music.IsPlaying(0));
    EXPECT_EQ(Level(), 0) << "a fade starts at volume 0";
    // 199 steps of 0.005 make 0.995, so the volume must still be below 1. The next update has to
    // land on exactly 1.0 and set the step back to 0, which ends the fade.
    for (int i = 0; i < 199; ++i)
        music.Update();
    EXPECT_LT(Record(0).volume, 1.0);
    EXPECT_EQ(Record(0).volumeStep, 0.005);
    music.Update();
    EXPECT_EQ(Record(0).volume, 1.0);
    EXPECT_EQ(Record(0).volumeStep, 0.0);
    EXPECT_EQ(Level(), kLevel);
}

TEST_F(StreamBackendTest, LevelFollowsTheVolumeInWholeHundredths)
{
    LoadLevel(0);
    music.FadeIn(0, 0, 0.25, false);
    // A single step of 0.25 brings the level from 0 to 2500.
    music.Update();
    EXPECT_EQ(Level(), kLevel / 4);
    // The volume is cut to hundredths, not rounded: rounding would give 0.51 and a level of 5100.
    // With the global volume 0.5 on top, 0.50 * 0.5 = 0.25 of the full level is left.
    music.SetTrackVolume(0, 0.509);
    EXPECT_EQ(Level(), kLevel / 2) << "0.509 is applied as 0.50";
    music.SetVolume(0.5);
    EXPECT_EQ(Level(), kLevel / 4) << "the global music volume scales every track";
}

TEST_F(StreamBackendTest, FadeOutAllWithStopStopsEachTrackOnceBelowZero)
{
    LoadLevel(0);
    LoadLevel(1);
    music.PlayMusic(0, 0, false);
    music.PlayMusic(1, 0, false);
    music.SetTrackVolume(1, 0.0);
    EXPECT_EQ(Record(0).volume, 1.0);

    // Unlike FadeOut for a single track, this starts a fade on silent tracks too. Track 1 goes
    // below 0 with the first update and is stopped there.
    music.FadeOutAll(true, 0.005);
    EXPECT_EQ(Record(1).volumeStep, -0.005) << "also a track already at 0";
    music.Update();
    EXPECT_FALSE(music.IsPlaying(1)) << "stopped by the next update";
    EXPECT_TRUE(music.IsPlaying(0));
    // Starts at 1 for the update already made. The upper bound keeps a track that never stops from
    // hanging the test.
    int updates = 1;
    while (music.IsPlaying(0) && updates < 1000) {
        music.Update();
        ++updates;
    }
    // 1.0 / 0.005 is 200 steps, and the track stops once it passes below 0. Rounding in the
    // repeated subtraction can shift that by an update, hence a range.
    EXPECT_GE(updates, 200);
    EXPECT_LE(updates, 202);
    EXPECT_EQ(Record(0).volume, 0.0);
    EXPECT_EQ(Level(), 0);
}

TEST_F(StreamBackendTest, FadeOutOfASilentTrackStartsNoFade)
{
    LoadLevel(0);
    music.PlayMusic(0, 0, false);
    music.SetTrackVolume(0, 0.0);
    music.FadeOut(0, true, 0.01);
    EXPECT_EQ(Record(0).volumeStep, 0.0);
    // The flag is stored even though no fade starts. PlayMusic uses the same field for its no-loop
    // choice.
    EXPECT_TRUE(Record(0).flag);
    music.Update();
    EXPECT_TRUE(music.IsPlaying(0)) << "no fade, so nothing stops it";

    music.SetTrackVolume(0, 0.02);
    music.FadeOut(0, false, 0.01);
    // 0.02 is used up after two steps of 0.01; the further updates show that the volume stays at 0
    // and does not turn negative.
    for (int i = 0; i < 5; ++i)
        music.Update();
    EXPECT_EQ(Record(0).volume, 0.0);
    EXPECT_TRUE(music.IsPlaying(0)) << "without stopWhenDone the track keeps playing silently";
}

TEST_F(StreamBackendTest, VolumeLimitLowersAtOnceAndCapsFades)
{
    LoadLevel(0);
    music.PlayMusic(0, 0, false);
    EXPECT_EQ(Level(), kLevel);
    music.SetTrackVolumeLimit(0, 0.5);
    EXPECT_EQ(Record(0).volume, 0.5);
    EXPECT_EQ(Level(), kLevel / 2);
    music.StopMusic(0);
    // Steps of 0.1 reach the limit 0.5 after five updates, and the other fifteen must not carry it
    // further. The limit set before StopMusic still holds.
    music.FadeIn(0, 0, 0.1, false);
    for (int i = 0; i < 20; ++i)
        music.Update();
    EXPECT_EQ(Record(0).volume, 0.5);
    EXPECT_EQ(Level(), kLevel / 2);
    music.PlayMusic(0, -1, false);
    EXPECT_EQ(Record(0).volume, 0.5) << "PlayMusic raises to the cap";
}

TEST_F(StreamBackendTest, PauseAllPausesPlayingTracksAndResumeAllResumesEveryPausedOne)
{
    LoadLevel(0);
    LoadLevel(1);
    LoadLevel(2);
    music.PlayMusic(0, 0, false);
    music.PlayMusic(1, 0, false);
    music.PauseMusic(1);
    // Track 2 stays stopped.
    music.PauseAllMusic();
    EXPECT_FALSE(music.IsPlaying(0));
    EXPECT_EQ(Level(), 0);
    music.ResumeAllMusic();
    EXPECT_TRUE(music.IsPlaying(0));
    EXPECT_TRUE(music.IsPlaying(1)) << "paused earlier by PauseMusic";
    EXPECT_FALSE(music.IsPlaying(2));
    // Both tracks sound again and their samples add up; the stopped track 2 would have made it
    // three times the level.
    EXPECT_EQ(Level(), 2 * kLevel);

    music.PauseMusic(0);
    EXPECT_EQ(Level(), kLevel);
    music.ResumeMusic(0);
    EXPECT_EQ(Level(), 2 * kLevel);
}

TEST_F(StreamBackendTest, LoopingTrackLoopsAndNoLoopTrackEnds)
{
    dir.Write("ramp.wav", RampWav(100));
    ASSERT_TRUE(music.LoadMusic(0, "ramp.wav"));
    music.PlayMusic(0, 0, false);
    // The ramp is 100 frames long and rises by 100 a frame from 100. Output is stereo, so frame
    // 420 starts at sample 2 * 420; it is four full rounds plus 20 frames, which gives 21 * 100 =
    // 2100.
    auto out = device->Render(450);
    EXPECT_EQ(out[2 * 420], 2100);
    EXPECT_TRUE(music.IsPlaying(0));

    music.PlayMusic(0, 0, true);
    EXPECT_TRUE(Record(0).flag);
    // 150 frames run past the 100 of the ramp, so frame 120 must be silent and the track finished.
    out = device->Render(150);
    EXPECT_EQ(out[0], 100) << "offset 0 restarts";
    EXPECT_EQ(out[2 * 120], 0);
    EXPECT_FALSE(music.IsPlaying(0));
}

TEST_F(StreamBackendTest, OffsetsStartStreamsAtBytesAndModulesAtOrders)
{
    dir.Write("ramp.wav", RampWav(100));
    ASSERT_TRUE(music.LoadMusic(0, "ramp.wav"));
    music.PlayMusic(0, 40, true);
    EXPECT_EQ(Level(), 2100) << "byte 40 of 16-bit mono is frame 20";
    music.StopMusic(0);
    // Level has already played frame 20, so going on means frame 21, or 2200. A fade step of 1.0
    // reaches full volume with the single update, which leaves the sample unscaled.
    music.FadeIn(0, -1, 1.0, true);
    music.Update();
    EXPECT_EQ(Level(), 2200) << "offset -1 goes on from where it stopped";

    dir.Write("song.mod", TinyModule(2));
    ASSERT_TRUE(music.LoadMusic(1, "song.mod"));
    music.StopMusic(0);
    // For a module the offset is an entry of its order list and not a byte position.
    music.PlayMusic(1, 1, true);
    auto out = device->Render(44100 / 2);
    EXPECT_GT(LeftRms(out, 0, 4000), 100.0);
    EXPECT_EQ(LeftRms(out, 8000, 22050), 0.0) << "from the second entry only one row is left";
    music.PlayMusic(1, 0, false);
    // Sound in the last third of a long rendering shows that the module started over.
    out = device->Render(44100);
    EXPECT_GT(LeftRms(out, 30000, 44100), 100.0) << "module music loops";
}

TEST_F(StreamBackendTest, AmplificationChangesModuleLevel)
{
    dir.Write("song.mod", TinyModule(2));
    ASSERT_TRUE(music.LoadMusic(0, "song.mod"));
    music.PlayMusic(0, 0, false);
    double normal = LeftRms(device->Render(2000), 200);
    music.SetAmplification(0, 0.25);
    // Both measurements start at offset 0, so the same stretch of music is compared. An
    // amplification of 0.25 is expected to give half the level heard before, not a quarter.
    music.PlayMusic(0, 0, false);
    double half = LeftRms(device->Render(2000), 200);
    EXPECT_NEAR(half, normal / 2, normal * 0.02);
}

TEST_F(StreamBackendTest, UnknownIdsAreNoOps)
{
    LoadLevel(0);
    // One id below the range, the first unused one and one far above.
    for (int id : {-1, 1, 99}) {
        music.PlayMusic(id, 0, false);
        music.FadeIn(id, 0, 0.1, false);
        music.FadeOut(id, true, 0.1);
        music.SetTrackVolume(id, 1.0);
        music.SetTrackVolumeLimit(id, 0.2);
        music.SetAmplification(id, 1.0);
        music.PauseMusic(id);
        music.ResumeMusic(id);
        music.StopMusic(id);
        music.UnloadMusic(id);
        EXPECT_FALSE(music.IsPlaying(id));
    }
    music.Update();
    // Track 0 was loaded but never started, so any call that strayed to it would show here.
    EXPECT_FALSE(music.IsPlaying(0));
    EXPECT_EQ(Record(0).volume, 0.0);
}

TEST_F(StreamBackendTest, LoadingAnIdAgainFreesTheOldTrack)
{
    LoadLevel(0);
    // The handle is kept so that the player can be asked about the old stream after the record is
    // gone.
    MusicStreamPlayer::Handle old = Record(0).stream;
    music.PlayMusic(0, 0, false);
    dir.Write("ramp.wav", RampWav(100));
    ASSERT_TRUE(music.LoadMusic(0, "ramp.wav"));
    EXPECT_FALSE(music.Player().IsValid(old));
    EXPECT_EQ(Level(), 0) << "the old track no longer sounds";
    // The previous track is given up even when its replacement cannot be loaded.
    EXPECT_FALSE(music.LoadMusic(0, "missing.ogg"));
    EXPECT_FALSE(music.GetRecord(0, *std::make_unique<MusicRecord>())) << "a failed load leaves the id unloaded";
}

TEST_F(StreamBackendTest, UnloadFreesTracks)
{
    LoadLevel(0);
    LoadLevel(1);
    MusicStreamPlayer::Handle h0 = Record(0).stream, h1 = Record(1).stream;
    music.UnloadMusic(0);
    EXPECT_FALSE(music.Player().IsValid(h0));
    EXPECT_TRUE(music.Player().IsValid(h1));
    music.UnloadAllMusic();
    EXPECT_FALSE(music.Player().IsValid(h1));
}

TEST_F(StreamBackendTest, GeneratedOggPlaysThroughTheArchive)
{
    // A tone of amplitude 0.6, two seconds of 44100 frames each.
    ASSERT_TRUE(EncodeOgg(dir.File("menu.ogg"), 2, 44100, 88200, 441.0, 0.6));
    std::string ogg = dir.Read("menu.ogg");
    std::vector<PakWriterEntry> entries{
        {"backendpak\\music\\menu.ogg", std::vector<uint8_t>(ogg.begin(), ogg.end()), {0x20, 0x1}}};
    std::vector<uint8_t> pak;
    ASSERT_TRUE(BuildPakArchive(entries, pak));
    dir.Write("main.pak", std::string(pak.begin(), pak.end()));
    ASSERT_TRUE(gPakInterface->MountPakFile(dir.File("main.pak")));

    ASSERT_TRUE(music.LoadMusic(0, "backendpak/music/menu.ogg"));
    music.FadeIn(0, 0, 0.005, false);
    for (int i = 0; i < 200; ++i)
        music.Update();
    music.SetVolume(0.85);
    auto out = device->Render(44100);
    // The RMS of a sine is its amplitude over the square root of 2: 0.85 * 0.6 / 1.414 * 32767 is
    // about 11817. The margin of 500 allows for the lossy encoding.
    EXPECT_NEAR(LeftRms(out), 0.85 * 0.6 / std::sqrt(2.0) * 32767, 500);
}

TEST_F(StreamBackendTest, TracksLoadOnAnotherThreadWhileFadesRun)
{
    LoadLevel(0);
    music.FadeIn(0, 0, 0.001, false);
    std::atomic<bool> done{false};
    // The files are all written before the thread starts, so what runs side by side is the loading
    // and the playing.
    for (int i = 1; i <= 6; ++i)
        dir.Write("t" + std::to_string(i) + ".wav", ConstantWav(1000, 100));
    std::thread loader([&] {
        // Each id is loaded five times, so from the second round on tracks are replaced while the
        // other thread updates, fades and renders.
        for (int round = 0; round < 5; ++round)
            for (int i = 1; i <= 6; ++i)
                EXPECT_TRUE(music.LoadMusic(i, "t" + std::to_string(i) + ".wav"));
        done = true;
    });
    while (!done) {
        music.Update();
        music.FadeOutAll(false, 0.0);
        music.FadeIn(0, -1, 0.001, false);
        device->Render(64);
    }
    // The thread uses local variables by reference, so it has to end before they go away.
    loader.join();
    for (int i = 1; i <= 6; ++i)
        EXPECT_TRUE(music.GetRecord(i, *std::make_unique<MusicRecord>()));
}

TEST_F(StreamBackendTest, WithoutOutputTheBackEndRunsSilently)
{
    // Without a device no frame is ever rendered, but loading, fading and the playing state must
    // work as usual.
    BassMusicInterface silent(nullptr);
    dir.Write("a.wav", ConstantWav(100, 1));
    ASSERT_TRUE(silent.LoadMusic(0, "a.wav"));
    silent.FadeIn(0, 0, 0.5, false);
    silent.Update();
    EXPECT_TRUE(silent.IsPlaying(0));
}
