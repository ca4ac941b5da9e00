/*
 * Puts the plain music interface, with no back-end behind it, through loading, playing, fading,
 * pausing and unloading, and checks that the load fails and track 0 is not playing.
 */
#include <gtest/gtest.h>

#include "framework/sound/music_interface.hpp"

using namespace Orvo;

TEST(MusicInterfaceTest, SilentInterfaceLoadsNothingAndAcceptsEveryCall)
{
    MusicInterface music;
    EXPECT_FALSE(music.LoadMusic(0, "data/music/menu.ogg"));
    music.PlayMusic(0, 0, false);
    music.FadeIn(0, 0, 0.005, false);
    // At 0.005 per update, 200 updates would already complete a fade-in on a loaded track.
    for (int i = 0; i < 300; ++i)
        music.Update();
    EXPECT_FALSE(music.IsPlaying(0));
    music.FadeOut(0, true, 0.005);
    music.FadeOutAll(true, 0.005);
    music.PauseMusic(0);
    music.ResumeMusic(0);
    music.PauseAllMusic();
    music.ResumeAllMusic();
    music.SetTrackVolume(0, 1.0);
    music.SetTrackVolumeLimit(0, 0.5);
    music.SetVolume(0.85);
    music.SetAmplification(0, 0.5);
    music.StopMusic(0);
    music.StopAllMusic();
    music.UnloadMusic(0);
    music.UnloadAllMusic();
    EXPECT_FALSE(music.IsPlaying(0));
}
