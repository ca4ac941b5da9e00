/*
 * Plays long music by decoding it while it sounds, and mixes the playing tracks into one stereo
 * float stream. Each format has a source that delivers interleaved 16-bit frames; a track stages
 * them in blocks, interpolates to the mix rate and goes back to its loop start when the data runs
 * out. The player opens a source first and takes its lock only to enter the finished track under a
 * nonzero handle. Control calls and the mixing callback share the track table through that lock,
 * so a track changes only between mixed blocks. A whole file can also be decoded into memory
 * through the same sources.
 */
#include "framework/sound/music_stream_player.hpp"

#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "framework/sound/sound_decoders.hpp"
#include "framework/sound/sound_file.hpp"

namespace Orvo {

namespace {

constexpr uint64_t kOne = uint64_t(1) << 32;  // one frame in 32.32 fixed point
// Block size in frames, not values, for both a track's refill and the decoding of a whole sample:
// a stereo block holds 2048 values.
constexpr size_t kStagingFrames = 1024;
// A module file is read whole; nothing the game plays comes near this.
constexpr int64_t kModuleBytesMax = 64 * 1024 * 1024;
constexpr double kAmplificationMax = 4.0;

void SetError(std::string* error, const std::string& text)
{
    // Callers that do not want the reason pass null.
    if (error)
        *error = text;
}

// The tags read from files carry no terminating zero, so exactly four bytes are compared.
bool HasTag(const char tag[4], const char* expected) { return std::memcmp(tag, expected, 4) == 0; }

// Each way of making a track passes through this check. Fetch reads one or two values per frame
// and the resampler's step is computed from the rate, so neither has to deal with other layouts or
// a zero rate.
bool IsPlayableFormat(uint16_t channels, uint32_t rate)
{
    return (channels == 1 || channels == 2) && rate >= Platform::kBufferRateMin &&
           rate <= Platform::kBufferRateMax;
}

// ---------------------------------------------------------------------------
// Sources decoded from one file while they play, in the format the file's
// header gives.

class FileMusicSource : public MusicSource {
public:
    uint16_t Channels() const override { return mChannels; }
    uint32_t Rate() const override { return mRate; }

protected:
    FileMusicSource(uint16_t channels, uint32_t rate) : mChannels(channels), mRate(rate) {}

    bool OpenFile(const std::string& path, std::string* error)
    {
        if (!mFile.Open(path)) {
            SetError(error, "cannot open the file");
            return false;
        }
        return true;
    }

    // Kept in the base so that it outlives any decoder of the derived
    // source, which reads it until it goes.
    SoundFile mFile;
    uint16_t mChannels;
    uint32_t mRate;
};

// ---------------------------------------------------------------------------
// WAV: PCM data read straight from the file while playing. The chunks the
// sound cache writes are understood: "dep " names the source the file was
// decoded from (a source with another time makes the file stale, so it is
// refused) and "xor " gives the mask stored samples are XORed with.

class WavSource : public FileMusicSource {
public:
    // The starting format is only a placeholder: Open refuses a data chunk that comes before the
    // format chunk, so a source that opened has the file's own values.
    WavSource() : FileMusicSource(1, 22050) {}

    bool Open(const std::string& path, std::string* error)
    {
        if (!OpenFile(path, error))
            return false;
        char tag[4];
        uint32_t riffSize;
        if (mFile.Read(tag, 1, 4) != 4 || !HasTag(tag, "RIFF") || !mFile.ReadU32(riffSize) ||
            mFile.Read(tag, 1, 4) != 4 || !HasTag(tag, "WAVE")) {
            SetError(error, "not a RIFF WAVE file");
            return false;
        }
        const int64_t length = mFile.Length();
        bool haveFormat = false;
        // Walks the chunks until the data chunk, which ends the search. The format, source and
        // mask chunks therefore count only when they stand before the data. Unknown chunks are
        // stepped over.
        for (;;) {
            uint32_t size;
            if (mFile.Read(tag, 1, 4) != 4 || !mFile.ReadU32(size)) {
                SetError(error, "no data chunk");
                return false;
            }
            const int64_t body = mFile.Tell();
            if (HasTag(tag, "data")) {
                if (!haveFormat) {
                    SetError(error, "data chunk before the format chunk");
                    return false;
                }
                // Compared in 64 bits against what is left of the file, so the frame count below
                // cannot promise more than the file held when it was opened.
                if (int64_t(size) > length - body) {
                    SetError(error, "the data chunk is truncated");
                    return false;
                }
                mDataStart = body;
                // A partial frame at the end is dropped: 1002 bytes of 16-bit stereo make 250
                // frames of 4 bytes, and 2 bytes are left over. The file already stands at the
                // first data byte, so reading can begin without a seek.
                mFrames = size / (uint32_t(mChannels) * (mBits / 8));
                return true;
            }
            if (HasTag(tag, "fmt ")) {
                if (!ReadFormat(size, error))
                    return false;
                haveFormat = true;
            } else if (HasTag(tag, "dep ")) {
                if (!SourceUnchanged()) {
                    SetError(error, "the file is older than its source");
                    return false;
                }
            } else if (HasTag(tag, "xor ")) {
                if (mFile.Read(&mXorMask, 1, 1) != 1) {
                    SetError(error, "truncated chunk");
                    return false;
                }
            }
            // The next position is worked out from the chunk's start and size, so it does not
            // matter how much of the body the branches above have read.
            const int64_t next = NextRiffChunk(mFile, body, size);
            if (next > length || mFile.Seek(next, SEEK_SET) != 0) {
                SetError(error, "truncated chunk");
                return false;
            }
        }
    }

    size_t Read(int16_t* out, size_t frames) override
    {
        // The subtraction cannot wrap, because Seek refuses positions past the end and Read never
        // advances by more than this clipped count.
        frames = std::min<uint64_t>(frames, mFrames - mFrame);
        if (frames == 0)
            return 0;
        const size_t frameBytes = size_t(mChannels) * (mBits / 8);
        mRaw.resize(frames * frameBytes);
        size_t got = mFile.Read(mRaw.data(), frameBytes, frames);
        const size_t values = got * mChannels;
        for (size_t i = 0; i < values; ++i) {
            if (mBits == 8) {
                // 8-bit WAV samples are unsigned with silence at 128. After the mask is undone, 0
                // becomes -32768, 128 becomes 0 and 255 becomes 32512.
                out[i] = int16_t((int(uint8_t(mRaw[i] ^ mXorMask)) - 128) * 256);
            } else {
                // The mask applies to each stored byte, so it is undone before the two are joined
                // low byte first. Unmasked bytes 0x34 and 0x12 give 0x1234 whatever the byte order
                // of the machine.
                uint16_t lo = uint8_t(mRaw[2 * i] ^ mXorMask);
                uint16_t hi = uint8_t(mRaw[2 * i + 1] ^ mXorMask);
                out[i] = int16_t(uint16_t(lo | (hi << 8)));
            }
        }
        mFrame += got;
        if (got < frames)
            mFrame = mFrames;  // the file shrank under us: end here
        return got;
    }

    bool Seek(uint64_t frame) override
    {
        // The frame just past the last one is accepted; the next Read then returns 0.
        if (frame > mFrames)
            return false;
        // The frame is widened before multiplying, so large offsets do not overflow. Frame 1000 of
        // 16-bit stereo lies 4000 bytes after the data start.
        const int64_t at = mDataStart + int64_t(frame) * mChannels * (mBits / 8);
        if (mFile.Seek(at, SEEK_SET) != 0)
            return false;
        mFrame = frame;
        return true;
    }

private:
    bool ReadFormat(uint32_t size, std::string* error)
    {
        uint16_t tag, channels, blockAlign, bits;
        uint32_t rate, bytesPerSecond;
        // The byte rate and block alignment are read only to reach the bit depth behind them; the
        // frame size is computed from channels and bits instead. A longer format chunk is fine,
        // since Open skips whatever follows these 16 bytes.
        if (size < 16 || !mFile.ReadU16(tag) || !mFile.ReadU16(channels) || !mFile.ReadU32(rate) ||
            !mFile.ReadU32(bytesPerSecond) || !mFile.ReadU16(blockAlign) || !mFile.ReadU16(bits)) {
            SetError(error, "truncated format chunk");
            return false;
        }
        // Format tag 1 is plain PCM. Restricting the depth to 8 or 16 also keeps the divisions by
        // the frame size away from zero. The members are set only after the checks pass.
        if (tag != 1 || (bits != 8 && bits != 16) || !IsPlayableFormat(channels, rate)) {
            SetError(error, "unsupported sample format");
            return false;
        }
        mChannels = channels;
        mRate = rate;
        mBits = bits;
        return true;
    }

    // The chunk holds a 16-bit name length, the name, and the source's write time as two 32-bit
    // halves, low half first. The times must be equal, so a source replaced by an older copy is
    // refused as well. A chunk cut short counts as changed.
    bool SourceUnchanged()
    {
        uint16_t length;
        if (!mFile.ReadU16(length))
            return false;
        std::string name(length, '\0');
        uint32_t low, high;
        if (mFile.Read(name.data(), 1, length) != length || !mFile.ReadU32(low) || !mFile.ReadU32(high))
            return false;
        uint64_t current = 0;
        GetFileLastWriteTime(name, current);
        return current == (uint64_t(low) | (uint64_t(high) << 32));
    }

    uint16_t mBits = 16;
    // Zero leaves the bytes as they are, which is the case for files without a mask chunk.
    uint8_t mXorMask = 0;
    int64_t mDataStart = 0;
    uint64_t mFrames = 0;
    uint64_t mFrame = 0;
    // Kept between reads so that its memory is reused.
    std::vector<uint8_t> mRaw;
};

// ---------------------------------------------------------------------------
// Ogg Vorbis through the integer decoder.

class OggSource : public FileMusicSource {
public:
    OggSource() : FileMusicSource(2, 44100) {}

    ~OggSource() override
    {
        if (mOpen)
            ov_clear(&mVorbis);
    }

    bool Open(const std::string& path, std::string* error)
    {
        if (!OpenFile(path, error))
            return false;
        if (OpenOggVorbis(mFile, &mVorbis) < 0) {
            SetError(error, "not an Ogg Vorbis stream");
            return false;
        }
        // Set before the format is checked, so that the destructor also clears a decoder whose
        // stream is refused below.
        mOpen = true;
        vorbis_info* info = ov_info(&mVorbis, -1);
        // Clamping comes before the narrowing casts. A count of 65537 would otherwise turn into 1
        // and pass; clamped to 3 it is refused.
        if (!info || info->rate <= 0 || !IsPlayableFormat(uint16_t(std::clamp(info->channels, 0, 3)),
                                                          uint32_t(std::min<long>(info->rate, 0x7FFFFFFF)))) {
            SetError(error, "unsupported channel count or rate");
            return false;
        }
        mChannels = uint16_t(info->channels);
        mRate = uint32_t(info->rate);
        return true;
    }

    size_t Read(int16_t* out, size_t frames) override
    {
        const size_t frameBytes = size_t(mChannels) * 2;
        size_t done = 0;
        while (done < frames && !mEnded) {
            int bitstream = 0;
            // The decoder may return less than was asked for, hence the surrounding loop. The cap
            // of 1 MiB per call keeps the request within an int.
            long got = ov_read(&mVorbis, reinterpret_cast<char*>(out + done * mChannels),
                               int(std::min<size_t>((frames - done) * frameBytes, 1 << 20)), &bitstream);
            if (got <= 0) {
                mEnded = true;  // the end, or a damaged stream: end here
                break;
            }
            // The format is looked up after the read because that read may have crossed into the
            // next chained stream. Leaving before done is advanced keeps the foreign block out of
            // the returned count, although its bytes are already in the buffer.
            vorbis_info* info = ov_info(&mVorbis, -1);
            if (!info || info->channels != mChannels || info->rate != long(mRate)) {
                mEnded = true;  // a chained stream of another format is not this track
                break;
            }
            size_t bytes = size_t(got);
            if (bytes % frameBytes != 0) {
                // Finish the split frame byte by byte.
                size_t have = bytes % frameBytes;
                auto* base = reinterpret_cast<char*>(out + done * mChannels);
                while (have < frameBytes) {
                    long more = ov_read(&mVorbis, base + bytes, int(frameBytes - have), &bitstream);
                    if (more <= 0) {
                        mEnded = true;
                        break;
                    }
                    bytes += size_t(more);
                    have += size_t(more);
                }
                // Matters when the stream ends inside a frame: 4094 bytes of 16-bit stereo are cut
                // to 4092, which is 1023 whole frames.
                bytes -= bytes % frameBytes;
            }
            done += bytes / frameBytes;
        }
        return done;
    }

    bool Seek(uint64_t frame) override
    {
        if (ov_pcm_seek(&mVorbis, ogg_int64_t(frame)) != 0)
            return false;
        // Lets a track that reached its end read again, which is what looping and restarting rely
        // on. A failed seek leaves the flag alone.
        mEnded = false;
        return true;
    }

private:
    OggVorbis_File mVorbis{};
    bool mOpen = false;
    bool mEnded = false;
};

// ---------------------------------------------------------------------------
// MP3 through libmpg123.

class Mp3Source : public FileMusicSource {
public:
    Mp3Source() : FileMusicSource(2, 44100) {}

    bool Open(const std::string& path, std::string* error)
    {
        if (!OpenFile(path, error))
            return false;
        if (!mDecoder.Valid()) {
            SetError(error, "no MP3 decoder");
            return false;
        }
        long rate = 0;
        int channels = 0, encoding = 0;
        if (!mDecoder.Open(mFile) || mpg123_getformat(mDecoder.Get(), &rate, &channels, &encoding) != MPG123_OK) {
            SetError(error, "not an MP3 stream");
            return false;
        }
        // As for Ogg, clamping before the casts turns out-of-range values into ones the check
        // refuses: a negative rate becomes 0 and more than two channels become 3.
        if (!IsPlayableFormat(uint16_t(std::clamp(channels, 0, 3)), uint32_t(std::max(rate, 0L)))) {
            SetError(error, "unsupported channel count or rate");
            return false;
        }
        // The format stays fixed from here on.
        mpg123_format_none(mDecoder.Get());
        // With the list of accepted formats emptied, this is its only entry. Read depends on it,
        // because it counts each frame as two bytes per channel.
        mpg123_format(mDecoder.Get(), rate, channels, MPG123_ENC_SIGNED_16);
        mChannels = uint16_t(channels);
        mRate = uint32_t(rate);
        return true;
    }

    size_t Read(int16_t* out, size_t frames) override
    {
        const size_t frameBytes = size_t(mChannels) * 2;
        size_t done = 0;
        while (done < frames && !mEnded) {
            size_t got = 0;
            int result = mpg123_read(mDecoder.Get(), reinterpret_cast<unsigned char*>(out + done * mChannels),
                                     (frames - done) * frameBytes, &got);
            // The data is counted before the result is examined, since the call that reports the
            // end may also deliver the last frames. An error that brings no data ends the source,
            // so the loop cannot spin on a damaged stream.
            done += got / frameBytes;
            if (result == MPG123_DONE || (result != MPG123_OK && got == 0) || result == MPG123_NEW_FORMAT)
                mEnded = true;
        }
        return done;
    }

    bool Seek(uint64_t frame) override
    {
        if (mpg123_seek(mDecoder.Get(), off_t(frame), SEEK_SET) < 0)
            return false;
        mEnded = false;
        return true;
    }

private:
    Mp3Handle mDecoder;
    bool mEnded = false;
};

// ---------------------------------------------------------------------------
// Module music: the module library renders it at the mix rate. The source
// ends where the song would start over; the track loops it by restarting.

class ModuleSource : public MusicSource {
public:
    // Undoes Open and Start in reverse: the player, then the module, then the context. The flags
    // record how far opening got, so a source that failed halfway is released correctly too.
    ~ModuleSource() override
    {
        if (mContext) {
            if (mStarted)
                xmp_end_player(mContext);
            if (mLoaded)
                xmp_release_module(mContext);
            xmp_free_context(mContext);
        }
    }

    bool Open(const std::string& path, std::string* error)
    {
        SoundFile file;
        if (!file.Open(path)) {
            SetError(error, "cannot open the file");
            return false;
        }
        int64_t length = file.Length();
        // The size is checked before the buffer is allocated. The module is loaded from that
        // buffer, so no file stays open while it plays.
        if (length <= 0 || length > kModuleBytesMax) {
            SetError(error, "empty or oversized module file");
            return false;
        }
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        if (file.Read(bytes.data(), 1, bytes.size()) != bytes.size()) {
            SetError(error, "cannot read the file");
            return false;
        }
        mContext = xmp_create_context();
        if (!mContext || xmp_load_module_from_memory(mContext, bytes.data(), long(bytes.size())) != 0) {
            SetError(error, "not a module the library can play");
            return false;
        }
        // Set before Start, so that the module is released even when its player does not start.
        mLoaded = true;
        return Start();
    }

    // Fixed to what Start asks the library for. Since the rate equals the mix rate, a module's
    // step is exactly one source frame per output frame and its samples pass without
    // interpolation.
    uint16_t Channels() const override { return 2; }
    uint32_t Rate() const override { return Platform::kMixRate; }

    size_t Read(int16_t* out, size_t frames) override
    {
        size_t done = 0;
        while (done < frames) {
            // The library renders in blocks of its own size, so what one call does not use waits
            // in mPending for the next. After rendering, the loop checks again instead of copying
            // at once, because a rendered block may be empty.
            if (mPendingAt == mPending.size()) {
                if (mEnded || !RenderFrame())
                    break;
                continue;
            }
            size_t take = std::min((mPending.size() - mPendingAt) / 2, frames - done);
            std::memcpy(out + done * 2, mPending.data() + mPendingAt, take * 2 * sizeof(int16_t));
            mPendingAt += take * 2;
            done += take;
        }
        return done;
    }

    // Modules can only be rewound; other positions are reached by order through SetOrder.
    bool Seek(uint64_t frame) override { return frame == 0 && Start(); }

    // An entry the song does not have leaves the position where it is.
    bool SetOrder(int order) override
    {
        xmp_module_info info;
        xmp_get_module_info(mContext, &info);
        if (order < 0 || !info.mod || order >= info.mod->len)
            return false;
        // Starting afresh drops the leftover frames and clears mEnded, so the jump also works
        // after the song has ended. Order 0 is then already in place.
        if (!Start())
            return false;
        return order == 0 || xmp_set_position(mContext, order) >= 0;
    }

private:
    // Also serves as the rewind, so a running player is ended first. If the player does not start,
    // mEnded stays set and Read never asks it for a frame.
    bool Start()
    {
        if (mStarted)
            xmp_end_player(mContext);
        mStarted = xmp_start_player(mContext, Platform::kMixRate, 0) == 0;
        mPending.clear();
        mPendingAt = 0;
        mEnded = !mStarted;
        return mStarted;
    }

    bool RenderFrame()
    {
        if (xmp_play_frame(mContext) != 0) {
            mEnded = true;
            return false;
        }
        xmp_frame_info info;
        xmp_get_frame_info(mContext, &info);
        // The block that raises the loop count already belongs to the second pass, so it is not
        // handed out.
        if (info.loop_count > 0) {
            mEnded = true;  // the song has come round to its start
            return false;
        }
        const size_t values = size_t(std::max(info.buffer_size, 0)) / sizeof(int16_t);
        const auto* samples = static_cast<const int16_t*>(info.buffer);
        // The buffer belongs to the library and is reused by the next frame, so the samples are
        // copied. The size is in bytes: 3528 bytes are 1764 values, or 882 stereo frames. Masking
        // the lowest bit keeps the count even, as Read works in pairs.
        mPending.assign(samples, samples + (values & ~size_t(1)));
        mPendingAt = 0;
        return true;
    }

    xmp_context mContext = nullptr;
    bool mLoaded = false;
    bool mStarted = false;
    bool mEnded = false;
    std::vector<int16_t> mPending;
    size_t mPendingAt = 0;
};

// ---------------------------------------------------------------------------
// A decoded sample in memory, ending at its loop end while it loops.

class SampleSource : public MusicSource {
public:
    explicit SampleSource(std::shared_ptr<const MusicSample> sample) : mSample(std::move(sample)) {}

    uint16_t Channels() const override { return mSample->channels; }
    uint32_t Rate() const override { return mSample->rate; }

    size_t Read(int16_t* out, size_t frames) override
    {
        uint64_t end = mSample->FrameCount();
        // loopEnd is the last frame played, hence the added one: with loopEnd at 999 the pass ends
        // after 1000 frames. Requiring it to lie below the frame count keeps the new end within
        // the data.
        if (mLooping && mSample->loopEnd > mSample->loopStart && mSample->loopEnd < end)
            end = uint64_t(mSample->loopEnd) + 1;
        // The position can lie beyond the end when looping is switched on after the loop end has
        // passed. Returning 0 then sends the track back to its loop start.
        if (mFrame >= end)
            return 0;
        size_t take = size_t(std::min<uint64_t>(frames, end - mFrame));
        std::memcpy(out, mSample->samples.data() + mFrame * mSample->channels,
                    take * mSample->channels * sizeof(int16_t));
        mFrame += take;
        return take;
    }

    bool Seek(uint64_t frame) override
    {
        if (frame > mSample->FrameCount())
            return false;
        mFrame = frame;
        return true;
    }

    void SetLooping(bool looping) { mLooping = looping; }
    // Clamped so that Seek accepts it even when the stored loop start lies past the data.
    uint64_t LoopStart() const { return std::min(mSample->loopStart, mSample->FrameCount()); }

private:
    std::shared_ptr<const MusicSample> mSample;
    uint64_t mFrame = 0;
    bool mLooping = false;
};

}  // namespace

// ---------------------------------------------------------------------------

std::unique_ptr<MusicSource> OpenMusicStreamSource(const std::string& path, std::string* error)
{
    // Stays zero when the file is shorter than four bytes, so that no tag matches. The inner scope
    // closes the probe before a source opens the same file.
    char magic[4] = {};
    {
        SoundFile probe;
        if (!probe.Open(path)) {
            SetError(error, "cannot open the file");
            return nullptr;
        }
        probe.Read(magic, 1, 4);
    }
    if (HasTag(magic, "RIFF")) {
        auto wav = std::make_unique<WavSource>();
        return wav->Open(path, error) ? std::move(wav) : nullptr;
    }
    if (HasTag(magic, "OggS")) {
        auto ogg = std::make_unique<OggSource>();
        return ogg->Open(path, error) ? std::move(ogg) : nullptr;
    }
    // MP3 files have no single leading tag, so whatever is neither RIFF nor Ogg is tried here and
    // the decoder decides.
    auto mp3 = std::make_unique<Mp3Source>();
    return mp3->Open(path, error) ? std::move(mp3) : nullptr;
}

std::unique_ptr<MusicSource> OpenMusicModuleSource(const std::string& path, std::string* error)
{
    auto module = std::make_unique<ModuleSource>();
    return module->Open(path, error) ? std::move(module) : nullptr;
}

bool DecodeMusicSample(const std::string& path, MusicSample& out, std::string* error)
{
    auto source = OpenMusicStreamSource(path, error);
    if (!source)
        return false;
    MusicSample sample;
    sample.channels = source->Channels();
    sample.rate = source->Rate();
    const size_t limit = Platform::kBufferBytesMax / sizeof(int16_t);
    for (;;) {
        size_t start = sample.samples.size();
        // Grows by a full block, lets the source write into it, then trims to what arrived. The
        // limit is tested after each block, so an overlong file is given up at most one block past
        // it.
        sample.samples.resize(start + kStagingFrames * sample.channels);
        size_t got = source->Read(sample.samples.data() + start, kStagingFrames);
        sample.samples.resize(start + got * sample.channels);
        if (sample.samples.size() > limit) {
            SetError(error, "too long for a sample");
            return false;
        }
        if (got == 0)
            break;
    }
    if (sample.samples.empty()) {
        SetError(error, "no sound in the file");
        return false;
    }
    // Assigned only on success; after a failure the caller's sample is as it was.
    out = std::move(sample);
    return true;
}

// ---------------------------------------------------------------------------
// Tracks: a source, its state and a linear resampler to the mix rate.

struct MusicStreamPlayer::Track {
    std::unique_ptr<MusicSource> source;
    SampleSource* sample = nullptr;  // the source, when it is a sample
    bool isModule = false;
    MusicChannelState state = MusicChannelState::kStopped;
    bool looping = false;
    // Tells a track that ran out of data from one that was merely stopped: Play rewinds the first
    // but continues the second where it was.
    bool ended = false;
    double volume = 1.0;
    double amplification = 1.0;
    // A source at half the mix rate has a step of half of kOne, so each source frame spans two
    // output frames.
    uint64_t step = kOne;  // source frames per output frame, 32.32
    // How far the output lies between current and next. Adding step may take it to kOne or beyond;
    // Mix brings it back below before using it.
    uint64_t fraction = 0;
    uint64_t nextFrame = 0;  // source frame the next fetch delivers
    float current[2] = {0, 0};
    float next[2] = {0, 0};
    bool haveCurrent = false;
    bool haveNext = false;
    std::vector<int16_t> staging;
    size_t stagingAt = 0;
    size_t stagingFrames = 0;

    uint64_t LoopStart() const { return sample ? sample->LoopStart() : 0; }

    // Forgets everything buffered from the old position. State, volume and looping are kept, and
    // clearing ended lets Play continue from the new position.
    void Reset()
    {
        fraction = 0;
        haveCurrent = haveNext = false;
        stagingAt = stagingFrames = 0;
        ended = false;
    }

    bool SeekTo(uint64_t frame)
    {
        // The sample's own flag is brought in line first, because it decides where the next pass
        // ends.
        if (sample)
            sample->SetLooping(looping);
        if (!source->Seek(frame))
            return false;
        Reset();
        nextFrame = frame;
        return true;
    }

    bool Refill()
    {
        const uint16_t channels = source->Channels();
        staging.resize(kStagingFrames * channels);
        stagingFrames = source->Read(staging.data(), kStagingFrames);
        stagingAt = 0;
        return stagingFrames > 0;
    }

    // The next source frame as stereo; a looping track goes back to its loop
    // start at the end of the data.
    bool Fetch(float out[2])
    {
        // Only an empty refill counts as the end of the data; short blocks are normal. After going
        // back to the loop start a second empty refill gives up, so a loop without any data ends
        // the track instead of running forever.
        if (stagingAt == stagingFrames && !Refill()) {
            if (!looping)
                return false;
            if (sample)
                sample->SetLooping(true);
            uint64_t start = LoopStart();
            if (!source->Seek(start))
                return false;
            nextFrame = start;
            if (!Refill())
                return false;
        }
        const uint16_t channels = source->Channels();
        const int16_t* p = staging.data() + stagingAt * channels;
        out[0] = float(p[0]);
        // Mono is copied to both sides, so the mixing code only handles stereo.
        out[1] = channels == 2 ? float(p[1]) : out[0];
        ++stagingAt;
        ++nextFrame;
        return true;
    }

    void End()
    {
        state = MusicChannelState::kStopped;
        ended = true;
    }

    void Mix(float* acc, size_t frames, float gain)
    {
        for (size_t i = 0; i < frames; ++i) {
            // The first call after a reset primes both frames. A track with a single frame has no
            // next one and plays that frame alone.
            if (!haveCurrent) {
                if (!Fetch(current)) {
                    End();
                    return;
                }
                haveCurrent = true;
                haveNext = Fetch(next);
            }
            // Steps over as many source frames as the position has passed: none or one when the
            // source is slower than the mix rate, several when it is much faster. For a looping
            // track the next frame comes from the loop start, so the seam is interpolated like any
            // other place.
            while (fraction >= kOne) {
                fraction -= kOne;
                if (!haveNext) {
                    End();
                    return;
                }
                current[0] = next[0];
                current[1] = next[1];
                haveNext = Fetch(next);
            }
            float f = float(uint32_t(fraction)) * (1.0f / 4294967296.0f);
            float left = current[0];
            float right = current[1];
            if (haveNext) {
                left += (next[0] - left) * f;
                right += (next[1] - right) * f;
            }
            // Adds to what the buffer holds, so tracks sum up. When a track ends partway through
            // the block, the rest of the buffer is left as it was.
            acc[2 * i] += left * gain;
            acc[2 * i + 1] += right * gain;
            fraction += step;
        }
    }
};

MusicStreamPlayer::MusicStreamPlayer(std::shared_ptr<Platform::AudioDevice> device)
{
    // The callback holds a bare pointer to this player, so the voice must go before the tracks do.
    // Without a device there is no voice: tracks can be opened and controlled, but nothing
    // advances them.
    if (device)
        mVoice = device->Mixer().CreateStreamVoice([this](float* stereo, size_t frames) { MixInto(stereo, frames); });
}

MusicStreamPlayer::~MusicStreamPlayer()
{
    mVoice.reset();  // no callback runs after this
    FreeAll();
}

MusicStreamPlayer::Handle MusicStreamPlayer::OpenStream(const std::string& path, std::string* error)
{
    // The file is opened and its header decoded before the lock is taken, so a slow open does not
    // hold up the mixing. A handle of 0 means failure.
    auto source = OpenMusicStreamSource(path, error);
    return source ? OpenSource(std::move(source), false) : 0;
}

MusicStreamPlayer::Handle MusicStreamPlayer::OpenModule(const std::string& path, std::string* error)
{
    auto source = OpenMusicModuleSource(path, error);
    return source ? OpenSource(std::move(source), true) : 0;
}

MusicStreamPlayer::Handle MusicStreamPlayer::OpenSample(std::shared_ptr<const MusicSample> sample)
{
    if (!sample || sample->FrameCount() == 0)
        return 0;
    auto source = std::make_unique<SampleSource>(std::move(sample));
    // The track needs the concrete type for the loop calls. The pointer stays valid when ownership
    // moves into the track, because the object itself does not move.
    SampleSource* raw = source.get();
    if (!IsPlayableFormat(raw->Channels(), raw->Rate()))
        return 0;
    auto track = std::make_unique<Track>();
    track->sample = raw;
    track->source = std::move(source);
    track->step = (uint64_t(track->source->Rate()) << 32) / uint64_t(Platform::kMixRate);
    return Insert(std::move(track));
}

MusicStreamPlayer::Handle MusicStreamPlayer::OpenSource(std::unique_ptr<MusicSource> source, bool isModule)
{
    if (!source || !IsPlayableFormat(source->Channels(), source->Rate()))
        return 0;
    auto track = std::make_unique<Track>();
    track->isModule = isModule;
    // Computed before the source is moved away in the next statement.
    track->step = (uint64_t(source->Rate()) << 32) / uint64_t(Platform::kMixRate);
    track->source = std::move(source);
    return Insert(std::move(track));
}

MusicStreamPlayer::Handle MusicStreamPlayer::Insert(std::unique_ptr<Track> track)
{
    std::lock_guard<std::mutex> guard(mLock);
    Handle handle = mNextHandle++;
    // Skips 0 when the counter wraps, since 0 is the answer for a failed open.
    if (mNextHandle == 0)
        mNextHandle = 1;
    mTracks[handle] = std::move(track);
    return handle;
}

// Call with mLock held, and do not keep the pointer after releasing it: Free may then destroy the
// track.
MusicStreamPlayer::Track* MusicStreamPlayer::Find(Handle handle) const
{
    auto it = mTracks.find(handle);
    return it == mTracks.end() ? nullptr : it->second.get();
}

void MusicStreamPlayer::Free(Handle handle)
{
    // Declared before the guard on purpose. Locals are destroyed in reverse order, so the lock is
    // released first and the decoder is closed without blocking the mixer.
    std::unique_ptr<Track> doomed;  // closed outside the lock
    std::lock_guard<std::mutex> guard(mLock);
    auto it = mTracks.find(handle);
    if (it == mTracks.end())
        return;
    doomed = std::move(it->second);
    mTracks.erase(it);
}

void MusicStreamPlayer::FreeAll()
{
    // The same order of declarations as in Free, here for the whole table.
    std::map<Handle, std::unique_ptr<Track>> doomed;
    std::lock_guard<std::mutex> guard(mLock);
    doomed.swap(mTracks);
}

bool MusicStreamPlayer::IsValid(Handle handle) const
{
    std::lock_guard<std::mutex> guard(mLock);
    return Find(handle) != nullptr;
}

void MusicStreamPlayer::Play(Handle handle, bool restart)
{
    std::lock_guard<std::mutex> guard(mLock);
    Track* track = Find(handle);
    if (!track)
        return;
    // Without restart, a paused or stopped track goes on where it was; one that ran out must
    // rewind first. If the rewind fails, the track is marked as ended, so a later Play tries it
    // again.
    if ((restart || track->ended) && !track->SeekTo(0)) {
        track->End();
        return;
    }
    if (track->sample)
        track->sample->SetLooping(track->looping);
    track->state = MusicChannelState::kPlaying;
}

void MusicStreamPlayer::Stop(Handle handle)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (Track* track = Find(handle))
        track->state = MusicChannelState::kStopped;
}

void MusicStreamPlayer::Pause(Handle handle)
{
    std::lock_guard<std::mutex> guard(mLock);
    Track* track = Find(handle);
    // Only a playing track can be paused, so a stopped or finished one keeps its state.
    if (track && track->state == MusicChannelState::kPlaying)
        track->state = MusicChannelState::kPaused;
}

MusicChannelState MusicStreamPlayer::State(Handle handle) const
{
    std::lock_guard<std::mutex> guard(mLock);
    Track* track = Find(handle);
    return track ? track->state : MusicChannelState::kStopped;
}

void MusicStreamPlayer::SetLooping(Handle handle, bool looping)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (Track* track = Find(handle)) {
        track->looping = looping;
        if (track->sample && looping)
            track->sample->SetLooping(true);
    }
}

bool MusicStreamPlayer::IsLooping(Handle handle) const
{
    std::lock_guard<std::mutex> guard(mLock);
    Track* track = Find(handle);
    return track && track->looping;
}

void MusicStreamPlayer::SetVolume(Handle handle, double volume)
{
    std::lock_guard<std::mutex> guard(mLock);
    // Not-a-number passes through clamp unchanged and would spoil the whole mixed buffer, so it is
    // turned into silence first.
    if (Track* track = Find(handle))
        track->volume = std::isnan(volume) ? 0.0 : std::clamp(volume, 0.0, 1.0);
}

double MusicStreamPlayer::Volume(Handle handle) const
{
    std::lock_guard<std::mutex> guard(mLock);
    Track* track = Find(handle);
    return track ? track->volume : 0.0;
}

void MusicStreamPlayer::SetAmplification(Handle handle, double factor)
{
    std::lock_guard<std::mutex> guard(mLock);
    Track* track = Find(handle);
    if (track && track->isModule)
        track->amplification = std::isnan(factor) ? 0.0 : std::clamp(factor, 0.0, kAmplificationMax);
}

bool MusicStreamPlayer::SetBytePosition(Handle handle, uint64_t bytes)
{
    std::lock_guard<std::mutex> guard(mLock);
    Track* track = Find(handle);
    if (!track || track->isModule)
        return false;
    // Converts bytes of decoded 16-bit data to frames, rounding down: 176400 bytes are frame 44100
    // in stereo and frame 88200 in mono. The play state stays the same, so the position can be set
    // before calling Play without restart.
    return track->SeekTo(bytes / (uint64_t(track->source->Channels()) * 2));
}

bool MusicStreamPlayer::SetOrder(Handle handle, int order)
{
    std::lock_guard<std::mutex> guard(mLock);
    Track* track = Find(handle);
    if (!track || !track->isModule)
        return false;
    if (!track->source->SetOrder(order))
        return false;
    // The staged and interpolated frames still belong to the old position and would be heard
    // before the new one.
    track->Reset();
    return true;
}

uint64_t MusicStreamPlayer::Position(Handle handle) const
{
    std::lock_guard<std::mutex> guard(mLock);
    Track* track = Find(handle);
    if (!track || track->isModule)
        return 0;
    // Frames fetched but not yet played: the staged ones and the two being
    // interpolated.
    uint64_t buffered = (track->stagingFrames - track->stagingAt) + (track->haveNext ? 1 : 0) +
                        (track->haveCurrent ? 1 : 0);
    return track->nextFrame >= buffered ? track->nextFrame - buffered : 0;
}

void MusicStreamPlayer::SetGlobalVolume(double volume)
{
    std::lock_guard<std::mutex> guard(mLock);
    mGlobalVolume = std::isnan(volume) ? 0.0 : std::clamp(volume, 0.0, 1.0);
}

double MusicStreamPlayer::GlobalVolume() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mGlobalVolume;
}

void MusicStreamPlayer::MixInto(float* stereo, size_t frames)
{
    // Held for the whole block, including any decoding it triggers. A control call waits until the
    // block is done, and no track can be freed while it is being mixed.
    std::lock_guard<std::mutex> guard(mLock);
    for (auto& [handle, track] : mTracks) {
        if (track->state != MusicChannelState::kPlaying)
            continue;
        // The three factors multiply: a volume of 0.5, an amplification of 2 and a global volume
        // of 0.8 give a gain of 0.8. Changes made by control calls take effect from the next
        // block.
        float gain = float(track->volume * track->amplification * mGlobalVolume);
        track->Mix(stereo, frames, gain);
    }
}

}  // namespace Orvo
