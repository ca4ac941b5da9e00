/*
 * Loads samples and module songs into the music back-end, renders them through an offline device
 * and compares loudness with the level each test tone was made with. Samples pass through a WAV
 * cache in the application-data folder, songs load as modules, and both share one id table and the
 * same play, fade and pause calls. Fades advance once per Update call, not with rendered time. The
 * playing library is one global, reference-counted object, so creating or destroying an interface
 * changes state that other interfaces share.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <memory>
#include <string>

#include "framework/sound/fmod_music_interface.hpp"
#include "tests/framework/sound/music_fixtures.hpp"

using namespace Orvo;
using namespace MusicFixtures;

namespace {

class SampleBackendTest : public MusicTest {
protected:
    void SetUp() override
    {
        // The base class first enters the temporary folder and sets the application-data folder;
        // the interface is created and, in TearDown, destroyed while both are in place.
        MusicTest::SetUp();
        music = std::make_unique<FModMusicInterface>(device);
    }
    void TearDown() override
    {
        music.reset();
        MusicTest::TearDown();
    }

    // name + ".ogg": a tone of the amplitude.
    void Tone(const std::string& name, double amplitude, int frames = 44100, int rate = 44100, int channels = 1)
    {
        Platform::CreateDirectories(Orvo::GetFileDir(dir.File(name)));
        // A failed ASSERT leaves only this helper; the calling test goes on without the file.
        ASSERT_TRUE(EncodeOgg(dir.File(name + ".ogg"), channels, rate, frames, 441.0, amplitude));
    }

    void SetTime(const std::string& relative, time_t seconds)
    {
        struct utimbuf times {
            seconds, seconds
        };
        ASSERT_EQ(utime(dir.File(relative).c_str(), &times), 0);
    }

    // Returns a copy, so call it again after an Update to see new values. An unknown id fails the
    // test but does not end it.
    SampleMusicRecord Record(int id)
    {
        SampleMusicRecord record;
        EXPECT_TRUE(music->GetRecord(id, record));
        return record;
    }

    // A sine has an RMS of its amplitude / sqrt(2): 0.5 gives about 11585 in 16-bit units.
    static double ToneRms(double amplitude) { return amplitude / std::sqrt(2.0) * 32767; }

    std::unique_ptr<FModMusicInterface> music;
};

}  // namespace

TEST_F(SampleBackendTest, SampleIsDecodedOnceAndThenTakenFromTheCache)
{
    Tone("data/music/theme1", 0.5);
    // A fixed time that can be given back to the file after its content is replaced below.
    SetTime("data/music/theme1.ogg", 1500000000);
    ASSERT_TRUE(music->LoadSample(1, "data/music/theme1", true));
    std::string cache = dir.Read("appdata/cached/data/music/theme1.wav");
    ASSERT_GT(cache.size(), 44100u * 2);
    EXPECT_EQ(cache.substr(0, 4), "RIFF");

    // A source that no longer decodes but keeps its time: the cache serves.
    dir.Write("data/music/theme1.ogg", "not music any more");
    SetTime("data/music/theme1.ogg", 1500000000);
    ASSERT_TRUE(music->LoadSample(2, "data/music/theme1", true));
    music->PlayMusic(2, 0, false);
    EXPECT_NEAR(LeftRms(device->Render(20000), 1000), ToneRms(0.5), 600);

    // A changed source makes the cache stale: it is decoded again (and
    // here fails), and the good cache file is left as it was.
    SetTime("data/music/theme1.ogg", 1600000000);
    EXPECT_FALSE(music->LoadSample(3, "data/music/theme1", true));
    EXPECT_EQ(dir.Read("appdata/cached/data/music/theme1.wav"), cache);
}

TEST_F(SampleBackendTest, TracksOfOneBaseNameInTwoFoldersKeepApart)
{
    Tone("data/music/a/theme", 0.2);
    Tone("data/music/b/theme", 0.6);
    ASSERT_TRUE(music->LoadSample(0, "data/music/a/theme", false));
    ASSERT_TRUE(music->LoadSample(1, "data/music/b/theme", false));
    // The cache path repeats the track's folders, so the second load cannot overwrite the first
    // one's file.
    EXPECT_FALSE(dir.Read("appdata/cached/data/music/a/theme.wav").empty());
    EXPECT_FALSE(dir.Read("appdata/cached/data/music/b/theme.wav").empty());
    // Loaded again, each comes from its own cache file.
    ASSERT_TRUE(music->LoadSample(0, "data/music/a/theme", false));
    ASSERT_TRUE(music->LoadSample(1, "data/music/b/theme", false));
    music->PlayMusic(0, 0, false);
    EXPECT_NEAR(LeftRms(device->Render(20000), 1000), ToneRms(0.2), 300);
    music->StopMusic(0);
    music->PlayMusic(1, 0, false);
    EXPECT_NEAR(LeftRms(device->Render(20000), 1000), ToneRms(0.6), 600);
}

TEST_F(SampleBackendTest, JoinedSamplePlaysTheFirstPartOnceThenRepeatsTheSecond)
{
    Tone("intro", 0.15, 11025);
    Tone("loop", 0.6, 22050);
    // These two differ from intro in one property each, rate here and channel count in the next,
    // so each refusal has a single cause.
    Tone("other", 0.6, 22050, 22050);
    Tone("wide", 0.6, 22050, 44100, 2);

    EXPECT_FALSE(music->LoadJoinedSample(0, "intro", "other", true)) << "rates differ";
    EXPECT_FALSE(music->LoadJoinedSample(0, "intro", "wide", true)) << "channels differ";
    EXPECT_FALSE(music->LoadJoinedSample(0, "intro", "missing", true));
    SampleMusicRecord unused;
    EXPECT_FALSE(music->GetRecord(0, unused));

    ASSERT_TRUE(music->LoadJoinedSample(0, "intro", "loop", true));
    const SampleMusicRecord record = Record(0);
    ASSERT_NE(record.sample, nullptr);
    EXPECT_TRUE(record.loop);
    EXPECT_EQ(record.sample->FrameCount(), 11025u + 22050u);
    EXPECT_EQ(record.sample->loopStart, 11025u);
    // loopEnd is the last frame of the loop, not the one after it: index 33074 of 33075 frames.
    EXPECT_EQ(record.sample->loopEnd, 11025u + 22050u - 1);

    music->PlayMusic(0, 0, false);
    // Intro plus four passes of the loop. The second window below lies in the fourth pass, frames
    // 78175 to 98225, and both windows stay at least 1000 frames clear of the joints.
    auto out = device->Render(11025 + 4 * 22050);
    EXPECT_NEAR(LeftRms(out, 1000, 10000), ToneRms(0.15), 300);
    EXPECT_NEAR(LeftRms(out, 11025 + 3 * 22050 + 1000, 11025 + 4 * 22050 - 1000), ToneRms(0.6), 600)
        << "the second part repeats";
    EXPECT_TRUE(music->IsPlaying(0));
}

TEST_F(SampleBackendTest, FadeInReachesFullVolumeAfter200Updates)
{
    Tone("theme", 0.5, 88200);
    ASSERT_TRUE(music->LoadSample(0, "theme", true));
    // 1.0 / 0.005 = 200 updates; after 199 the volume is near 0.995.
    music->FadeIn(0, 0, 0.005, false);
    EXPECT_TRUE(music->IsPlaying(0)) << "a sample track answers for its channel";
    for (int i = 0; i < 199; ++i)
        music->Update();
    EXPECT_LT(Record(0).volume, 1.0);
    music->Update();
    EXPECT_EQ(Record(0).volume, 1.0);
    EXPECT_EQ(Record(0).volumeStep, 0.0);
    EXPECT_NEAR(LeftRms(device->Render(20000)), ToneRms(0.5), 600);

    music->SetVolume(0.5);
    EXPECT_NEAR(LeftRms(device->Render(20000)), ToneRms(0.25), 300) << "global music volume";
}

TEST_F(SampleBackendTest, FadeOutAllWithStopStopsEveryTrackBelowZero)
{
    Tone("theme", 0.5, 44100);
    dir.Write("song.mod", TinyModule(2));
    ASSERT_TRUE(music->LoadSample(0, "theme", true));
    ASSERT_TRUE(music->LoadMusic(1, "song.mod"));
    music->PlayMusic(0, 0, false);
    music->PlayMusic(1, 0, false);
    // Starting at different volumes makes the two tracks finish at different times under the same
    // step: 50 updates against 100.
    music->SetTrackVolume(1, 0.5);
    EXPECT_TRUE(music->IsPlaying(0));
    EXPECT_TRUE(music->IsPlaying(1));

    music->FadeOutAll(true, 0.01);
    int updates = 0;
    // Nothing is rendered in these loops, so neither track can reach its own end; only the fade
    // can stop it. The limit of 1000 ends the loop if the fade never does.
    while (music->IsPlaying(1) && updates < 1000) {
        music->Update();
        ++updates;
    }
    // 0.5 at 0.01 per update reaches 0 after 50 updates and goes below it
    // by the next (give or take one for rounding).
    EXPECT_GE(updates, 50);
    EXPECT_LE(updates, 52);
    // The step below zero is not kept: the stored volume is 0.
    EXPECT_EQ(Record(1).volume, 0.0);
    EXPECT_TRUE(music->IsPlaying(0)) << "the sample at 1.0 is still fading";
    while (music->IsPlaying(0) && updates < 1000) {
        music->Update();
        ++updates;
    }
    EXPECT_GE(updates, 100);
    EXPECT_LE(updates, 102);
    EXPECT_EQ(PeakAbs(device->Render(2000)), 0);
}

TEST_F(SampleBackendTest, PauseAndResumeSamplesAndSongs)
{
    Tone("theme", 0.5, 44100);
    dir.Write("song.mod", TinyModule(2));
    ASSERT_TRUE(music->LoadSample(0, "theme", true));
    ASSERT_TRUE(music->LoadMusic(1, "song.mod"));
    music->PlayMusic(0, 0, false);
    music->PlayMusic(1, 0, false);
    music->PauseMusic(0);
    music->PauseMusic(1);
    EXPECT_FALSE(music->IsPlaying(0));
    EXPECT_FALSE(music->IsPlaying(1));
    EXPECT_EQ(PeakAbs(device->Render(1000)), 0);
    music->ResumeMusic(0);
    music->ResumeMusic(1);
    EXPECT_TRUE(music->IsPlaying(0));
    EXPECT_TRUE(music->IsPlaying(1));

    music->StopMusic(0);
    music->ResumeMusic(0);
    EXPECT_FALSE(music->IsPlaying(0)) << "resuming does not start a stopped track";
}

TEST_F(SampleBackendTest, LoadingAnIdAgainFreesTheOldSong)
{
    dir.Write("song.mod", TinyModule(2));
    ASSERT_TRUE(music->LoadMusic(0, "song.mod"));
    // Taken before the reload, because the record then holds the new handle.
    MusicSongHandle old = Record(0).module;
    ASSERT_TRUE(music->LoadMusic(0, "song.mod"));
    MusicStreamPlayer* player = gFmodInstance.load()->Player();
    EXPECT_FALSE(player->IsValid(old));
    EXPECT_TRUE(player->IsValid(Record(0).module));
    // Well-formed WAV data under an .ogg name, so damage is not the reason for the refusal.
    dir.Write("tune.ogg", ConstantWav(10, 1));
    EXPECT_FALSE(music->LoadMusic(1, "tune.ogg")) << "this back-end loads only module music by LoadMusic";
}

TEST_F(SampleBackendTest, UnknownIdsAreNoOps)
{
    for (int id : {-1, 0, 7}) {
        music->PlayMusic(id, 0, false);
        music->FadeIn(id, 0, 0.1, false);
        music->FadeOut(id, true, 0.1);
        music->SetTrackVolume(id, 1.0);
        music->PauseMusic(id);
        music->ResumeMusic(id);
        music->StopMusic(id);
        EXPECT_FALSE(music->IsPlaying(id));
    }
    music->Update();
    EXPECT_EQ(PeakAbs(device->Render(100)), 0);
}

TEST_F(SampleBackendTest, TheLibraryIsSharedAndFreedWithTheLastUser)
{
    Tone("theme", 0.5, 44100);
    ASSERT_TRUE(music->LoadSample(4, "theme", true));
    music->PlayMusic(4, 0, false);
    EXPECT_EQ(FmodInstanceReferences(), 1);
    FMOD_INSTANCE* shared = gFmodInstance.load();
    {
        FModMusicInterface second(device);
        EXPECT_EQ(FmodInstanceReferences(), 2);
        EXPECT_EQ(gFmodInstance.load(), shared);
    }
    EXPECT_EQ(FmodInstanceReferences(), 1);
    EXPECT_GT(PeakAbs(device->Render(1000)), 0);

    // The last user goes, and the global pointer is cleared with the library. TearDown resets the
    // empty pointer again, which does nothing.
    music.reset();
    EXPECT_EQ(FmodInstanceReferences(), 0);
    EXPECT_EQ(gFmodInstance.load(), nullptr);
    EXPECT_EQ(PeakAbs(device->Render(1000)), 0) << "everything it played is gone";
}

TEST_F(SampleBackendTest, DestroyingTheInterfaceFreesItsTracksWhileOthersHoldTheLibrary)
{
    // Keeps the library alive past music.reset(), so the player pointer taken below can still be
    // asked about the song afterwards.
    FModMusicInterface other(device);
    Tone("theme", 0.5, 44100);
    ASSERT_TRUE(music->LoadSample(4, "theme", true));
    dir.Write("song.mod", TinyModule(2));
    ASSERT_TRUE(music->LoadMusic(5, "song.mod"));
    music->PlayMusic(4, 0, false);
    // Read before the reset, since Record goes through music.
    MusicSongHandle song = Record(5).module;
    MusicStreamPlayer* player = gFmodInstance.load()->Player();
    music.reset();
    EXPECT_FALSE(player->IsValid(song));
    EXPECT_EQ(PeakAbs(device->Render(1000)), 0);
}
