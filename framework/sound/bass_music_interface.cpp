/*
 * Keeps the loaded music tracks by id and plays, fades, pauses and frees them through one
 * MusicStreamPlayer. A loaded track starts silent; the play and fade calls set its volume, step
 * and flag, and Update must then be called repeatedly to move the fades on. Each record holds the
 * exact volume, while ApplyVolume sends the player a truncated one. The track table is shared
 * between threads under mLock: Find, StopRecord and FreeRecord take no lock and rely on their
 * caller's. The mutex is recursive because some methods call others that lock it again.
 */
#include "framework/sound/bass_music_interface.hpp"

#include <cmath>

#include "framework/base/common.hpp"
#include "framework/resources/pak_interface.hpp"
#include "framework/sound/music_fade.hpp"
#include "platform/system/debug_output.hpp"

namespace Orvo {

namespace {

// The player takes volumes in whole hundredths; the back-end's volumes are
// truncated to them.
double Hundredths(double volume)
{
    // For example 0.129 becomes 12.9, then 12, then 0.12. A volume that is not a number becomes 0
    // instead of reaching the player.
    double value = std::trunc(volume * 100.0);
    return std::isnan(value) ? 0.0 : value / 100.0;
}

// The extension of the file name (after the last '.' behind the last
// separator), lower-cased; empty when there is none.
std::string ExtensionOf(const std::string& file)
{
    size_t slash = file.find_last_of("/\\");
    size_t dot = file.find_last_of('.');
    // A dot in a folder name does not count: in "music.d/theme" the dot is at 5 and the slash at
    // 7, so there is no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return StringToLower(file.substr(dot + 1));
}

}  // namespace

BassMusicInterface::BassMusicInterface(std::shared_ptr<Platform::AudioDevice> device) : mPlayer(device)
{
    if (!mPlayer.HasOutput())
        Platform::DebugOutput("music: no audio output; music plays silently\n");
}

BassMusicInterface::~BassMusicInterface()
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    mTracks.clear();
    mPlayer.FreeAll();
}

// The pointer leads into the map, so it may be used only while the caller holds mLock and the
// entry has not been erased.
MusicRecord* BassMusicInterface::Find(int id)
{
    auto it = mTracks.find(id);
    return it == mTracks.end() ? nullptr : &it->second;
}

void BassMusicInterface::ApplyVolume(const MusicRecord& record)
{
    // The truncated value is not written back to the record; otherwise a fade with steps below
    // 0.01 could lose its progress on every update.
    mPlayer.SetVolume(record.Channel(), Hundredths(record.volume));
}

bool BassMusicInterface::LoadMusic(int id, const std::string& file)
{
    // The old track goes first, so a failed load leaves the id empty. The lock is not held while
    // the file is opened, so other threads can go on updating and playing tracks meanwhile.
    UnloadMusic(id);
    const std::string extension = ExtensionOf(file);
    MusicRecord record;
    std::string error;
    if (extension == "wav" || extension == "ogg" || extension == "mp3") {
        record.stream = mPlayer.OpenStream(file, &error);
    } else {
        record.module = mPlayer.OpenModule(file, &error);
        // Module music repeats unless a play asks otherwise.
        mPlayer.SetLooping(record.module, true);
    }
    if (record.Channel() == 0) {
        Platform::DebugOutput(StrFormat("music: cannot load \"%s\": %s\n", file.c_str(), error.c_str()));
        return false;
    }
    mPlayer.SetVolume(record.Channel(), 0.0);
    std::lock_guard<std::recursive_mutex> guard(mLock);
    // Another thread may have loaded the id meanwhile: that track goes.
    if (MusicRecord* old = Find(id))
        FreeRecord(*old);
    // Replaces the record whose channel was just freed, so no erase is needed.
    mTracks[id] = record;
    return true;
}

void BassMusicInterface::PlayModuleAt(MusicStreamPlayer::Handle module, int offset, bool loop)
{
    mPlayer.Stop(module);
    // Only the low 16 bits name the order entry; an entry the song does not
    // have leaves the position where it is.
    mPlayer.SetOrder(module, offset & 0xFFFF);
    mPlayer.SetLooping(module, loop);
    mPlayer.Play(module, false);
}

void BassMusicInterface::PlayStream(const MusicRecord& record, int offset, bool loop)
{
    mPlayer.SetLooping(record.stream, loop);
    // For a stream -1 passes false, as ResumeMusic does, and any other offset passes true. A
    // positive offset is then a position in bytes, unlike a module's order entry.
    mPlayer.Play(record.stream, offset != -1);
    if (offset > 0)
        mPlayer.SetBytePosition(record.stream, uint64_t(offset));
}

void BassMusicInterface::PlayMusic(int id, int offset, bool noLoop)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    MusicRecord* record = Find(id);
    if (!record)
        return;
    // Playing starts at the cap at once, and the zero step cancels a running fade, since Update
    // passes over such tracks.
    record->volume = record->volumeCap;
    record->volumeStep = 0.0;
    record->flag = noLoop;
    ApplyVolume(*record);
    mPlayer.Stop(record->Channel());
    if (record->module != 0)
        PlayModuleAt(record->module, offset, !noLoop);
    else
        PlayStream(*record, offset, !noLoop);
}

void BassMusicInterface::FadeIn(int id, int offset, double speed, bool noLoop)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    MusicRecord* record = Find(id);
    if (!record)
        return;
    // The volume stays where it is: 0 after loading or stopping.
    record->volumeStep = speed;
    record->flag = noLoop;
    mPlayer.Stop(record->Channel());
    ApplyVolume(*record);
    if (record->module != 0) {
        if (offset == -1)
            mPlayer.Play(record->module, true);
        else
            PlayModuleAt(record->module, offset, !noLoop);
    } else {
        PlayStream(*record, offset, !noLoop);
    }
}

void BassMusicInterface::FadeOut(int id, bool stopWhenDone, double speed)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    MusicRecord* record = Find(id);
    if (!record)
        return;
    // A track that is already silent gets no new step. For the others the positive speed is
    // negated here, and the volume itself changes only in Update.
    if (record->volume != 0.0)
        record->volumeStep = -speed;
    record->flag = stopWhenDone;
}

void BassMusicInterface::FadeOutAll(bool stopWhenDone, double speed)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    for (auto& [id, record] : mTracks) {
        record.volumeStep = -speed;
        record.flag = stopWhenDone;
    }
}

// Moves each running fade on by one step. No elapsed time is passed in, so the pace follows how
// often this is called.
void BassMusicInterface::Update()
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    for (auto& [id, record] : mTracks) {
        if (record.volumeStep == 0.0)
            continue;
        // The flag counts only once StepFade returns true. The volume is sent afterwards in either
        // case, so the player also gets the last value of the fade.
        if (StepFade(record.volume, record.volumeStep, record.volumeCap) && record.flag)
            mPlayer.Stop(record.Channel());
        ApplyVolume(record);
    }
}

void BassMusicInterface::StopRecord(MusicRecord& record)
{
    // Leaves the track at zero so that a later FadeIn rises from silence; PlayMusic sets the
    // volume back to the cap itself.
    record.volume = 0.0;
    mPlayer.Stop(record.Channel());
}

void BassMusicInterface::StopMusic(int id)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (MusicRecord* record = Find(id))
        StopRecord(*record);
}

void BassMusicInterface::StopAllMusic()
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    for (auto& [id, record] : mTracks)
        StopRecord(record);
}

// Frees only the player's channel. The caller must then erase or overwrite the record, whose
// handles are no longer usable.
void BassMusicInterface::FreeRecord(const MusicRecord& record) { mPlayer.Free(record.Channel()); }

void BassMusicInterface::UnloadMusic(int id)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    MusicRecord* record = Find(id);
    // An unknown id is ignored, which lets LoadMusic call this before every load.
    if (!record)
        return;
    StopRecord(*record);
    FreeRecord(*record);
    mTracks.erase(id);
}

void BassMusicInterface::UnloadAllMusic()
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    // Takes mLock a second time on this thread, which only a recursive mutex allows.
    StopAllMusic();
    for (auto& [id, record] : mTracks)
        FreeRecord(record);
    mTracks.clear();
}

void BassMusicInterface::PauseMusic(int id)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (MusicRecord* record = Find(id))
        mPlayer.Pause(record->Channel());
}

void BassMusicInterface::ResumeMusic(int id)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (MusicRecord* record = Find(id))
        mPlayer.Play(record->Channel(), false);
}

void BassMusicInterface::PauseAllMusic()
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    for (auto& [id, record] : mTracks) {
        // Stopped tracks are left alone, so ResumeAllMusic, which looks for paused ones, does not
        // start them. It does resume a track that PauseMusic had paused on its own.
        if (mPlayer.State(record.Channel()) == MusicChannelState::kPlaying)
            mPlayer.Pause(record.Channel());
    }
}

void BassMusicInterface::ResumeAllMusic()
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    for (auto& [id, record] : mTracks) {
        if (mPlayer.State(record.Channel()) == MusicChannelState::kPaused)
            mPlayer.Play(record.Channel(), false);
    }
}

void BassMusicInterface::SetTrackVolume(int id, double volume)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (MusicRecord* record = Find(id)) {
        record->volume = volume;
        ApplyVolume(*record);
    }
}

void BassMusicInterface::SetTrackVolumeLimit(int id, double maxVolume)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (MusicRecord* record = Find(id)) {
        // Lowering the cap pulls the volume down at once, but raising it does not lift it: going
        // from 0.5 to 0.8 leaves a track at 0.5 until a fade or the next PlayMusic.
        record->volumeCap = maxVolume;
        if (maxVolume < record->volume)
            record->volume = maxVolume;
        ApplyVolume(*record);
    }
}

bool BassMusicInterface::IsPlaying(int id)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    MusicRecord* record = Find(id);
    return record && mPlayer.State(record->Channel()) == MusicChannelState::kPlaying;
}

// Sets the player's overall volume and leaves the records as they are, so it needs no lock on the
// table.
void BassMusicInterface::SetVolume(double volume) { mPlayer.SetGlobalVolume(Hundredths(volume)); }

void BassMusicInterface::SetAmplification(int id, double amplify)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    // Doubles the truncated value, so 0.5 gives a factor of 1.0 and 1.0 gives 2.0.
    if (MusicRecord* record = Find(id))
        mPlayer.SetAmplification(record->Channel(), Hundredths(amplify) * 2.0);
}

bool BassMusicInterface::GetRecord(int id, MusicRecord& out)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    MusicRecord* record = Find(id);
    if (!record)
        return false;
    // Copied under the lock, so the caller can read it without holding mLock; later changes to the
    // track do not show in it. For an unknown id out is left untouched.
    out = *record;
    return true;
}

}  // namespace Orvo
