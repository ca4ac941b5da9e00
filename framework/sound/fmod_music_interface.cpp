/*
 * Plays music tracks by id through the shared library, each either a module song with its own
 * handle or a decoded sample on the channel numbered like the id. Loading stores a record,
 * PlayMusic and FadeIn start it, and Update moves the volume of each fading track one step. The
 * library is given the track's volume times the overall volume times a scale for its kind. mLock
 * guards the records and is taken before the library's own lock; files are decoded before either.
 */
#include "framework/sound/fmod_music_interface.hpp"

#include <cmath>
#include <vector>

#include "framework/base/common.hpp"
#include "framework/sound/music_fade.hpp"
#include "framework/sound/sound_file.hpp"
#include "framework/sound/sound_loader.hpp"
#include "platform/files/atomic_file.hpp"
#include "platform/system/debug_output.hpp"

namespace Orvo {

namespace {

// Compared with the name including ".ogg", so track names of up to 251 characters can be cached.
constexpr size_t kDepNameMax = 255;

// Writes the sample in the decoded-sound cache's layout: "fmt ", a "dep "
// chunk naming the source and its time, an "xor " chunk with the mask, and
// the masked 16-bit samples. Written whole or not at all.
bool WriteCachedSample(const std::string& cachePath, const MusicSample& sample, const std::string& source)
{
    if (source.size() > kDepNameMax)
        return false;
    const uint64_t bytes = uint64_t(sample.samples.size()) * 2;
    // Sized in 64 bits and checked before the narrowing below, so a huge sample is refused rather
    // than written with a wrapped size.
    if (bytes > Platform::kBufferBytesMax - 512)
        return false;
    const uint32_t d = uint32_t(bytes);
    Platform::PcmFormat format;
    format.channels = sample.channels;
    format.samplesPerSecond = sample.rate;
    format.bitsPerSample = 16;

    std::vector<uint8_t> out = SoundCacheHeader(format, source, d);
    out.reserve(out.size() + d);
    for (int16_t value : sample.samples) {
        // Made unsigned first, then stored low byte first: -2 becomes 0xFFFE and goes out as 0xFE,
        // 0xFF, each of them masked.
        uint16_t v = uint16_t(value);
        out.push_back(uint8_t(v & 0xFF) ^ kSoundCacheXorMask);
        out.push_back(uint8_t(v >> 8) ^ kSoundCacheXorMask);
    }
    return Platform::WriteFileAtomically(cachePath, out.data(), out.size());
}

}  // namespace

MusicSampleRef DecodeToCachedSample(FMOD_INSTANCE& library, const std::string& name)
{
    // Keyed by the whole relative name, so tracks of one base name in two
    // folders keep apart; names that could leave the cache folder get none.
    const std::string cachePath = GetSoundCachePath(name);
    if (!cachePath.empty()) {
        MkDir(GetFileDir(cachePath));
        // No error text is asked for, since a missing cache file is the normal first-time case.
        if (MusicSampleRef cached = library.SampleLoad(cachePath, nullptr))
            return cached;
    }
    const std::string source = name + ".ogg";
    std::string error;
    MusicSampleRef sample = library.SampleLoad(source, &error);
    if (!sample) {
        Platform::DebugOutput(StrFormat("music: cannot load \"%s\": %s\n", source.c_str(), error.c_str()));
        return nullptr;
    }
    // A failed write costs only the cache: the decoded sample is still returned, and a later load
    // can decode the source again.
    if (!cachePath.empty() && !WriteCachedSample(cachePath, *sample, source))
        Platform::DebugOutput(StrFormat("music: cannot write the cache file \"%s\"\n", cachePath.c_str()));
    return sample;
}

FModMusicInterface::FModMusicInterface(std::shared_ptr<Platform::AudioDevice> device)
    : mLibrary(AcquireFmodInstance())
{
    // If another user already bound a device, this one is ignored and HasOutput is still true,
    // even when a null device was passed.
    mLibrary->AttachOutput(std::move(device));
    if (!mLibrary->HasOutput())
        Platform::DebugOutput("music: no audio output; music plays silently\n");
}

FModMusicInterface::~FModMusicInterface()
{
    {
        // The library may live on for other users, so this object's tracks are freed one by one,
        // and before the release, after which mLibrary may no longer exist.
        std::lock_guard<std::recursive_mutex> guard(mLock);
        for (auto& [id, record] : mTracks)
            FreeRecord(id, record);
        mTracks.clear();
    }
    ReleaseFmodInstance();
}

SampleMusicRecord* FModMusicInterface::Find(int id)
{
    auto it = mTracks.find(id);
    return it == mTracks.end() ? nullptr : &it->second;
}

void FModMusicInterface::FreeRecord(int id, const SampleMusicRecord& record)
{
    if (record.module != 0)
        mLibrary->SongFree(record.module);
    else
        mLibrary->FreeChannel(id);
}

void FModMusicInterface::Store(int id, SampleMusicRecord record)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    // For a sample this frees the channel numbered id, which cannot hit the new sample, as its
    // track is opened only by StartSample.
    if (SampleMusicRecord* old = Find(id))
        FreeRecord(id, *old);
    mTracks[id] = std::move(record);
}

bool FModMusicInterface::LoadMusic(int id, const std::string& file)
{
    std::string error;
    // Loaded without mLock, so the main thread goes on playing meanwhile. Store runs only on
    // success, so a failed load leaves the track already at this id in place.
    MusicSongHandle module = mLibrary->SongLoad(file, &error);
    if (module == 0) {
        Platform::DebugOutput(StrFormat("music: cannot load \"%s\": %s\n", file.c_str(), error.c_str()));
        return false;
    }
    SampleMusicRecord record;
    record.module = module;
    Store(id, std::move(record));
    return true;
}

bool FModMusicInterface::LoadSample(int id, const std::string& name, bool loop)
{
    MusicSampleRef sample = DecodeToCachedSample(*mLibrary, name);
    if (!sample)
        return false;
    SampleMusicRecord record;
    record.sample = std::move(sample);
    record.loop = loop;
    Store(id, std::move(record));
    return true;
}

bool FModMusicInterface::LoadJoinedSample(int id, const std::string& first, const std::string& second, bool loop)
{
    // Both parts are decoded before either is checked, so one call caches and reports on both.
    // With loop set, the first part plays once and the second repeats.
    MusicSampleRef a = DecodeToCachedSample(*mLibrary, first);
    MusicSampleRef b = DecodeToCachedSample(*mLibrary, second);
    if (!a || !b)
        return false;
    MusicSampleRef joined = mLibrary->SampleJoin(*a, *b);
    if (!joined) {
        Platform::DebugOutput(StrFormat("music: \"%s\" and \"%s\" differ in rate or channels\n", first.c_str(),
                                        second.c_str()));
        return false;
    }
    SampleMusicRecord record;
    record.sample = std::move(joined);
    record.loop = loop;
    Store(id, std::move(record));
    return true;
}

void FModMusicInterface::ApplyVolume(int id, const SampleMusicRecord& record)
{
    if (record.module != 0) {
        // Cut to whole percent: 37.9 becomes 37. NaN becomes 0, and the wide clamp only keeps the
        // int conversion defined; 250 is passed on and the library holds it to 100.
        double value = std::trunc(record.volume * mVolume * mModuleVolumeScale);
        mLibrary->SongSetMasterVolume(record.module, std::isnan(value) ? 0 : int(std::clamp(value, -1.0, 1000.0)));
    } else {
        double value = std::trunc(record.volume * mVolume * mSampleVolumeScale);
        mLibrary->SetVolume(id, std::isnan(value) ? 0 : int(std::clamp(value, -1.0, 1000.0)));
    }
}

void FModMusicInterface::StartSample(int id, const SampleMusicRecord& record)
{
    mLibrary->PlaySound(id, record.sample);
    mLibrary->SetLoopMode(id, record.loop ? kSampleLoopNormal : kSampleLoopOff);
}

void FModMusicInterface::PlayMusic(int id, int offset, bool noLoop)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    SampleMusicRecord* record = Find(id);
    if (!record)
        return;
    // Playing jumps straight to the cap and cancels a running fade.
    record->volume = record->volumeCap;
    record->volumeStep = 0.0;
    if (record->module != 0) {
        ApplyVolume(id, *record);
        mLibrary->SongSetLooping(record->module, noLoop ? 1 : 2);
        mLibrary->SongPlay(record->module);
        // Set after SongPlay, which starts from the beginning and would undo it.
        mLibrary->SongSetOrder(record->module, offset);
    } else {
        // A sample gets a new track on starting, so its volume can only be set afterwards.
        StartSample(id, *record);
        ApplyVolume(id, *record);
    }
}

void FModMusicInterface::FadeIn(int id, int offset, double speed, bool noLoop)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    SampleMusicRecord* record = Find(id);
    if (!record)
        return;
    // The volume stays where it is: 0 after loading or stopping.
    record->volumeStep = speed;
    if (record->module != 0) {
        ApplyVolume(id, *record);
        mLibrary->SongSetLooping(record->module, noLoop ? 1 : 2);
        // A song that is playing carries on from where it is; a paused one counts as not playing
        // and starts again from the beginning.
        if (!mLibrary->SongIsPlaying(record->module))
            mLibrary->SongPlay(record->module);
        // -1 leaves the position alone.
        if (offset != -1)
            mLibrary->SongSetOrder(record->module, offset);
    } else {
        if (!mLibrary->IsPlaying(id))
            StartSample(id, *record);
        ApplyVolume(id, *record);
    }
}

void FModMusicInterface::FadeOut(int id, bool stopWhenDone, double speed)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (SampleMusicRecord* record = Find(id)) {
        record->stopWhenFaded = stopWhenDone;
        record->volumeStep = -speed;
    }
}

void FModMusicInterface::FadeOutAll(bool stopWhenDone, double speed)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    for (auto& [id, record] : mTracks) {
        record.stopWhenFaded = stopWhenDone;
        record.volumeStep = -speed;
    }
}

// The track stays open and its record stays in the map, so it can be played again without loading.
void FModMusicInterface::StopRecord(int id, SampleMusicRecord& record)
{
    if (record.module != 0)
        mLibrary->SongStop(record.module);
    else
        mLibrary->StopSound(id);
}

void FModMusicInterface::Update()
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    for (auto& [id, record] : mTracks) {
        if (record.volumeStep == 0.0)
            continue;
        // StepFade changes the volume in place, so it must run even when stopWhenFaded is off;
        // swapping the two conditions would freeze such fades.
        if (StepFade(record.volume, record.volumeStep, record.volumeCap) && record.stopWhenFaded)
            StopRecord(id, record);
        ApplyVolume(id, record);
    }
}

void FModMusicInterface::StopMusic(int id)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (SampleMusicRecord* record = Find(id)) {
        // Lets the next FadeIn rise from silence.
        record->volume = 0.0;
        StopRecord(id, *record);
    }
}

void FModMusicInterface::StopAllMusic()
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    for (auto& [id, record] : mTracks) {
        record.volume = 0.0;
        StopRecord(id, record);
    }
}

void FModMusicInterface::PauseMusic(int id)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    // Only the sound is held: a running fade keeps stepping in Update while the track is paused.
    if (SampleMusicRecord* record = Find(id)) {
        if (record->module != 0)
            mLibrary->SongSetPaused(record->module, true);
        else
            mLibrary->SetPaused(id, true);
    }
}

void FModMusicInterface::ResumeMusic(int id)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (SampleMusicRecord* record = Find(id)) {
        if (record->module != 0)
            mLibrary->SongSetPaused(record->module, false);
        else
            mLibrary->SetPaused(id, false);
    }
}

void FModMusicInterface::SetTrackVolume(int id, double volume)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (SampleMusicRecord* record = Find(id)) {
        // Not limited to volumeCap, and a running fade goes on from the new value.
        record->volume = volume;
        ApplyVolume(id, *record);
    }
}

void FModMusicInterface::SetVolume(double volume)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    mVolume = volume;
    // The records keep their own volumes, so the overall volume can go to 0 and back without
    // losing them.
    for (auto& [id, record] : mTracks)
        ApplyVolume(id, record);
}

bool FModMusicInterface::IsPlaying(int id)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    SampleMusicRecord* record = Find(id);
    if (!record)
        return false;
    return record->module != 0 ? mLibrary->SongIsPlaying(record->module) : mLibrary->IsPlaying(id);
}

bool FModMusicInterface::GetRecord(int id, SampleMusicRecord& out)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    SampleMusicRecord* record = Find(id);
    if (!record)
        return false;
    out = *record;
    return true;
}

}  // namespace Orvo
