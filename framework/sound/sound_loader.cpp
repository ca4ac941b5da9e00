/*
 * Turns a sound named without its extension into a sample buffer attached to an id of
 * DSoundManager. LoadSound tries the masked WAV cache, then a source WAV, then the decoding
 * readers, and stops at the first success. Each reader checks its header and limits the size
 * before it hands finished samples to SetSoundBuffer. A decoded sound is also written back as a
 * cache file whose "dep " chunk names the source and its time. LoadWAV compares that time before
 * it takes the samples, so SoundCacheHeader and the chunk handlers must change together.
 */
#include "framework/sound/sound_loader.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "framework/base/common.hpp"
#include "framework/sound/dsound_manager.hpp"
#include "framework/sound/sound_decoders.hpp"
#include "framework/sound/sound_file.hpp"
#include "platform/files/atomic_file.hpp"

namespace Orvo {

namespace {

constexpr uint16_t kWaveFormatPcm = 1;
// Limits both sides of the cache: WriteWAVCache refuses longer source paths, and CheckDepChunk
// reads no more than this many name bytes.
constexpr uint16_t kDepNameMax = 255;
// Decoders grow their output in steps of this size, so a file that claims
// far more samples than it holds never reserves memory for them.
constexpr size_t kDecodeChunk = 64 * 1024;

// A new buffer filled with the bytes, published and given to the id.
bool PublishSound(DSoundManager& manager, int id, const Platform::PcmFormat& format, const uint8_t* data,
                  size_t size)
{
    // A stream that decoded to no samples at all, such as an empty MP3, is turned down here.
    if (size == 0 || size > Platform::kBufferBytesMax)
        return false;
    auto buffer = Platform::SoundBuffer::Create(format, uint32_t(size));
    if (!buffer)
        return false;
    std::memcpy(buffer->Lock(), data, size);
    buffer->Unlock();
    return manager.SetSoundBuffer(id, std::move(buffer));
}

bool HasTag(const char tag[4], const char* expected) { return std::memcmp(tag, expected, 4) == 0; }

// ---------------------------------------------------------------------------
// WAV chunk handlers

struct WavState {
    Platform::PcmFormat format;  // 1 channel, 22050 Hz, 16 bits until "fmt "
    // Stays 0 for a file without an "xor " chunk, and XOR with 0 leaves the samples as they are.
    uint8_t xorMask = 0;
};

bool ReadFmtChunk(SoundFile& file, uint32_t chunkSize, WavState& state)
{
    uint16_t tag, channels, blockAlign, bits;
    uint32_t rate, bytesPerSecond;
    // These fields take exactly 16 bytes. A longer chunk is accepted, since LoadWAV seeks past the
    // rest. The byte rate and block size are read only to step over them.
    if (chunkSize < 16 || !file.ReadU16(tag) || !file.ReadU16(channels) || !file.ReadU32(rate) ||
        !file.ReadU32(bytesPerSecond) || !file.ReadU16(blockAlign) || !file.ReadU16(bits))
        return false;
    if (tag != kWaveFormatPcm)
        return false;
    // Whether the mixer can take this format is tested later, in ReadDataChunk.
    state.format = {channels, rate, bits};
    return true;
}

// A cache entry is valid only while its source still has the recorded time.
bool CheckDepChunk(SoundFile& file)
{
    uint16_t length;
    if (!file.ReadU16(length))
        return false;
    length = std::min(length, kDepNameMax);
    std::string name(length, '\0');
    uint32_t low, high;
    if (file.Read(name.data(), 1, length) != length || !file.ReadU32(low) || !file.ReadU32(high))
        return false;
    uint64_t stored = uint64_t(low) | (uint64_t(high) << 32);
    uint64_t current = 0;
    // The result can be ignored because a missing source leaves the time at 0, which does not
    // match a recorded non-zero time.
    GetFileLastWriteTime(name, current);
    return current == stored;
}

bool ReadDataChunk(DSoundManager& manager, int id, SoundFile& file, uint32_t size, const WavState& state)
{
    if (!Platform::IsSupportedFormat(state.format))
        return false;
    // If Length fails it gives -1, so left is negative and the size test below refuses the chunk.
    int64_t left = file.Length() - file.Tell();
    if (size == 0 || int64_t(size) > left || size > Platform::kBufferBytesMax)
        return false;  // a truncated file never gets a buffer of its claimed size
    auto buffer = Platform::SoundBuffer::Create(state.format, size);
    if (!buffer)
        return false;
    uint8_t* data = buffer->Lock();
    size_t got = file.Read(data, 1, size);
    file.Close();
    if (got != size)
        return false;
    // Undoes the mask that WriteWAVCache put on the samples; applying the same XOR twice restores
    // each byte.
    for (uint32_t i = 0; i < size; ++i)
        data[i] ^= state.xorMask;
    buffer->Unlock();
    return manager.SetSoundBuffer(id, std::move(buffer));
}

// ---------------------------------------------------------------------------
// MP3 through libmpg123, reading through the pak-aware file calls

// Decodes the whole stream as 16-bit samples.
bool DecodeMp3(SoundFile& file, Platform::PcmFormat& format, std::vector<uint8_t>& out)
{
    Mp3Handle decoder;
    if (!decoder.Open(file))
        return false;
    long rate = 0;
    int channels = 0, encoding = 0;
    // Asking for the format before decoding also keeps the first mpg123_read from returning
    // MPG123_NEW_FORMAT, which the loop below would treat as a failure.
    if (mpg123_getformat(decoder.Get(), &rate, &channels, &encoding) != MPG123_OK)
        return false;
    format = {uint16_t(channels), uint32_t(rate), 16};
    for (;;) {
        size_t start = out.size();
        out.resize(start + kDecodeChunk);
        size_t done = 0;
        int result = mpg123_read(decoder.Get(), out.data() + start, kDecodeChunk, &done);
        // The call that reports the end or an error may still have delivered bytes, so the output
        // is cut to the decoded length before the result is looked at.
        out.resize(start + done);
        // Testing the limit in every round keeps a long stream from growing the vector more than
        // one chunk past it.
        if (out.size() > Platform::kBufferBytesMax)
            return false;
        if (result == MPG123_DONE)
            return true;
        // A change of format in the middle of a stream is not one sound.
        if (result != MPG123_OK)
            return false;
    }
}

// ---------------------------------------------------------------------------
// AU mu-law: the 8-bit code's magnitude is rebuilt with its bias and scaled
// by 4 (so 0xFF and 0x7F are 0, and 0x80 and 0x00 the loudest).

int16_t MuLawToSample(uint8_t b)
{
    // Setting the top bit removes the sign, which is tested again at the end. For 0x00, u is 127,
    // the exponent 7 and the mantissa 15, so the magnitude is (62 << 7) - 32 = 7904 and the result
    // -31616, which still fits 16 bits.
    int u = 255 - (b | 0x80);
    int exponent = u >> 4;
    int mantissa = u & 15;
    int magnitude = ((2 * mantissa + 32) << exponent) - 32;
    int sample = 4 * magnitude;
    return int16_t((b & 0x80) ? sample : -sample);
}

// True when a whole path component is "..", with either slash as separator: "a/../b" matches,
// "a..b" does not. GetSoundCachePath uses it to keep cache files below the cache folder.
bool IsParentComponent(const std::string& name)
{
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return true;
        // After the last component this is size + 1, which ends the loop; a name ending in a
        // separator gets one more round with an empty component.
        start = end + 1;
    }
    return false;
}

void PutU16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

// ---------------------------------------------------------------------------

bool LoadWAV(DSoundManager& manager, int id, const std::string& path)
{
    SoundFile file;
    if (!file.Open(path))
        return false;
    char tag[4];
    uint32_t riffSize;
    if (file.Read(tag, 1, 4) != 4 || !HasTag(tag, "RIFF") || !file.ReadU32(riffSize) ||
        file.Read(tag, 1, 4) != 4 || !HasTag(tag, "WAVE"))
        return false;
    // A failed Length gives -1, and then the first chunk to be skipped ends the load, since its
    // end lies beyond that.
    const int64_t length = file.Length();
    WavState state;
    for (;;) {
        uint32_t size;
        if (file.Read(tag, 1, 4) != 4 || !file.ReadU32(size))
            return false;  // the end of the file before a "data" chunk
        const int64_t body = file.Tell();
        // Loading ends at the first "data" chunk, so format, mask and source time count only when
        // their chunks come before it.
        if (HasTag(tag, "data"))
            return ReadDataChunk(manager, id, file, size, state);
        if (HasTag(tag, "fmt ")) {
            if (!ReadFmtChunk(file, size, state))
                return false;
        } else if (HasTag(tag, "dep ")) {
            if (!CheckDepChunk(file))
                return false;
        } else if (HasTag(tag, "xor ")) {
            if (file.Read(&state.xorMask, 1, 1) != 1)
                return false;
        }
        // Handlers may stop anywhere inside their chunk, so the next position is worked out from
        // the body's start and not from the current position. It lies beyond this chunk's 8-byte
        // header even when size is 0, so the loop always moves forward.
        const int64_t next = NextRiffChunk(file, body, size);
        // The length is compared as well because a seek beyond the end of a file can succeed.
        if (next > length || file.Seek(next, SEEK_SET) != 0)
            return false;
    }
}

bool LoadMP3(DSoundManager& manager, int id, const std::string& path)
{
    SoundFile file;
    if (!file.Open(path))
        return false;
    Platform::PcmFormat format;
    std::vector<uint8_t> samples;
    if (!DecodeMp3(file, format, samples))
        return false;
    return PublishSound(manager, id, format, samples.data(), samples.size());
}

bool LoadOGG(DSoundManager& manager, int id, const std::string& path)
{
    SoundFile file;
    if (!file.Open(path))
        return false;
    OggVorbis_File vf;
    if (OpenOggVorbis(file, &vf) < 0)
        return false;
    // Clears the decoder on every return below. It is declared after file and so is destroyed
    // first, while the SoundFile behind the decoder still exists.
    struct Clear {
        OggVorbis_File* vf;
        ~Clear() { ov_clear(vf); }
    } clear{&vf};

    // Link -1 means the current one, which is the first because OpenOggVorbis goes back to the
    // start of a chained file.
    vorbis_info* info = ov_info(&vf, -1);
    if (!info || info->channels < 1 || info->channels > 2 || info->rate <= 0)
        return false;
    Platform::PcmFormat format{uint16_t(info->channels), uint32_t(info->rate), 16};
    if (!Platform::IsSupportedFormat(format))
        return false;
    ogg_int64_t total = ov_pcm_total(&vf, -1);
    // Dividing the limit, instead of multiplying the total, keeps a huge claimed length from
    // overflowing; the product below then stays within the limit.
    if (total <= 0 || total > ogg_int64_t(Platform::kBufferBytesMax / format.BlockAlign()))
        return false;
    const size_t wanted = size_t(total) * format.BlockAlign();

    // The total counts every link of a chained file. Decoding takes what the
    // links of the first link's format give, up to that total; a damaged
    // page ends the sound early rather than losing it.
    std::vector<uint8_t> samples;
    // ov_read stores here the link its data came from, so that link's format can be compared with
    // the first one's.
    int bitstream = 0;
    while (samples.size() < wanted) {
        size_t start = samples.size();
        size_t piece = std::min(wanted - start, kDecodeChunk);
        samples.resize(start + piece);
        long got = ov_read(&vf, reinterpret_cast<char*>(samples.data() + start), int(piece), &bitstream);
        // The end of the data, a decoding error and a link of another format all lead to the same
        // exit, which drops the piece just added and keeps what came before.
        vorbis_info* link = got > 0 ? ov_info(&vf, bitstream) : nullptr;
        if (link == nullptr || link->channels != info->channels || link->rate != info->rate) {
            samples.resize(start);
            break;
        }
        // ov_read usually gives fewer bytes than asked for, so the unused rest of the piece is cut
        // off before the next round.
        samples.resize(start + size_t(got));
    }
    samples.resize(samples.size() - samples.size() % format.BlockAlign());
    if (samples.empty())
        return false;
    return PublishSound(manager, id, format, samples.data(), samples.size());
}

bool LoadAU(DSoundManager& manager, int id, const std::string& path)
{
    SoundFile file;
    if (!file.Open(path))
        return false;
    char magic[4];
    uint32_t offset, size, encoding, rate, channels;
    if (file.Read(magic, 1, 4) != 4 || !HasTag(magic, ".snd") || !file.ReadU32BigEndian(offset) ||
        !file.ReadU32BigEndian(size) || !file.ReadU32BigEndian(encoding) || !file.ReadU32BigEndian(rate) ||
        !file.ReadU32BigEndian(channels))
        return false;
    const int64_t length = file.Length();
    // The six header fields just read take 24 bytes, so samples cannot begin earlier.
    if (offset < 24 || int64_t(offset) > length || file.Seek(offset, SEEK_SET) != 0)
        return false;
    const int64_t left = length - int64_t(offset);
    if (size == 0xFFFFFFFFu)
        size = uint32_t(std::min<int64_t>(left, 0xFFFFFFFEll));  // "unknown": to the end of the file
    if (int64_t(size) > left || size == 0)
        return false;
    uint16_t bits;
    // The depth of the finished buffer, not of the file: both encodings store one byte per sample.
    if (encoding == 1)
        bits = 16;  // 8-bit mu-law, expanded
    else if (encoding == 2)
        bits = 8;  // 8-bit linear
    else
        return false;
    if (channels > 2)
        return false;
    Platform::PcmFormat format{uint16_t(channels), rate, bits};
    // The size after decoding: 1000 bytes of mu-law become 2000, 1000 linear bytes stay 1000. The
    // 64-bit product cannot wrap for any 32-bit size.
    const uint64_t bytes = uint64_t(bits) * size / 8;
    if (!Platform::IsSupportedFormat(format) || bytes > Platform::kBufferBytesMax)
        return false;

    std::vector<uint8_t> raw(size);
    if (file.Read(raw.data(), 1, size) != size)
        return false;
    file.Close();
    // Flipping the top bit shifts the range by 128: -128 becomes 0, 0 becomes 128 and 127 becomes
    // 255.
    if (encoding == 2) {
        // AU linear samples are signed; our 8-bit buffers are unsigned.
        for (uint8_t& b : raw)
            b ^= 0x80;
        return PublishSound(manager, id, format, raw.data(), raw.size());
    }
    std::vector<uint8_t> pcm(static_cast<size_t>(bytes));
    for (size_t i = 0; i < raw.size(); ++i) {
        uint16_t s = uint16_t(MuLawToSample(raw[i]));
        // Low byte first, as 16-bit PCM buffers hold it: -31616 is 0x8480 and is stored as 80 84.
        pcm[2 * i] = uint8_t(s & 0xFF);
        pcm[2 * i + 1] = uint8_t(s >> 8);
    }
    return PublishSound(manager, id, format, pcm.data(), pcm.size());
}

// Builds everything that precedes the samples in a cache file. "data" has to come last, because
// LoadWAV stops reading chunks there. No pad byte follows a chunk of odd size; NextRiffChunk copes
// because the next tag follows directly.
std::vector<uint8_t> SoundCacheHeader(const Platform::PcmFormat& format, const std::string& source,
                                      uint32_t dataBytes)
{
    const uint32_t n = uint32_t(source.size());
    uint64_t sourceTime = 0;
    GetFileLastWriteTime(source, sourceTime);

    std::vector<uint8_t> head;
    head.reserve(size_t(n) + 64);
    PutTag(head, "RIFF");
    // The whole file less the 8 bytes of the RIFF tag and this field: 4 for "WAVE", 24 for "fmt ",
    // n + 18 for "dep ", 9 for "xor " and 8 for the "data" header make n + 63, plus the samples.
    PutU32(head, dataBytes + n + 63);
    PutTag(head, "WAVE");
    PutTag(head, "fmt ");
    PutU32(head, 16);
    PutU16(head, kWaveFormatPcm);
    PutU16(head, format.channels);
    PutU32(head, format.samplesPerSecond);
    PutU32(head, format.BytesPerSecond());
    PutU16(head, format.BlockAlign());
    PutU16(head, format.bitsPerSample);
    PutTag(head, "dep ");
    // Two bytes of name length, the n bytes of the name and eight of the time.
    PutU32(head, n + 10);
    PutU16(head, n);
    head.insert(head.end(), source.begin(), source.end());
    // The low half goes first, the order in which CheckDepChunk reads the two halves back.
    PutU32(head, uint32_t(sourceTime));
    PutU32(head, uint32_t(sourceTime >> 32));
    PutTag(head, "xor ");
    PutU32(head, 1);
    head.push_back(kSoundCacheXorMask);
    PutTag(head, "data");
    PutU32(head, dataBytes);
    return head;
}

bool WriteWAVCache(DSoundManager& manager, const std::string& cachePath, int id,
                   const std::string& sourcePath)
{
    // An empty path is GetSoundCachePath's way of saying that this sound is not cached. A name
    // over the limit would be cut when read back, and its time then looked for in the wrong place.
    if (cachePath.empty() || !IsValidSoundId(id) || sourcePath.size() > kDepNameMax)
        return false;
    auto buffer = manager.GetSoundBuffer(id);
    if (!buffer)
        return false;
    const Platform::PcmFormat& format = buffer->Format();
    const uint32_t d = buffer->Size();
    const std::vector<uint8_t> head = SoundCacheHeader(format, sourcePath, d);

    // The buffer may be playing, so the samples are masked in a copy, piece
    // by piece, never in place.
    Platform::AtomicFileWriter writer;
    if (!writer.Open(cachePath) || !writer.Write(head.data(), head.size()))
        return false;
    std::vector<uint8_t> piece;
    // A buffer of 150000 bytes is written as 65536, 65536 and 18928. The step is the size of the
    // last piece, which is never 0 while at is below d.
    for (uint32_t at = 0; at < d; at += uint32_t(piece.size())) {
        piece.assign(buffer->Data() + at, buffer->Data() + at + std::min<uint32_t>(d - at, kDecodeChunk));
        for (uint8_t& b : piece)
            b ^= kSoundCacheXorMask;
        if (!writer.Write(piece.data(), piece.size()))
            return false;
    }
    return writer.Commit();
}

std::string GetSoundCachePath(const std::string& name)
{
    // Only a relative name can be placed below the cache folder, so rooted paths and drive letters
    // give no cache. The length test comes first and makes reading name[1] valid.
    if (name.size() <= 2 || name[0] == '\\' || name[0] == '/' || name[1] == ':')
        return {};
    if (IsParentComponent(name))
        return {};
    // None of the user's data homes can be written: no cache, rather than
    // one in the working folder (an installed game's data folder).
    if (GetAppDataFolder().empty() && !GetAppDataFolderProblem().empty())
        return {};
    // For example, sounds\hit gives cached\sounds\hit.wav below the data folder. The source's
    // extension is not part of it, so MP3, Ogg and AU sources of one name share an entry.
    return GetAppDataFolder() + "cached\\" + name + ".wav";
}

// ---------------------------------------------------------------------------

bool DSoundManager::LoadSound(int id, const std::string& name)
{
    if (!IsValidSoundId(id))
        return false;
    // The old sound goes before the new one is looked for, so a failed load leaves the id
    // released.
    ReleaseSound(id);
    // Without a device the load counts as a success although nothing is read and no name is
    // recorded.
    if (!mDevice)
        return true;

    const std::string cachePath = GetSoundCachePath(name);
    bool loaded = false;
    if (!cachePath.empty()) {
        // The cache comes first, so an entry that is still valid wins over a source WAV of the
        // same name.
        loaded = LoadWAV(*this, id, cachePath);
        // Makes the folder now so that WriteWAVCache can create its file there if one of the
        // decoders succeeds.
        if (!loaded)
            MkDir(GetFileDir(cachePath));
    }
    // A WAV source is never cached; decoded sources are.
    if (!loaded)
        loaded = LoadWAV(*this, id, name + ".wav");
    // Tries one format unless an earlier step has already loaded the sound, so the order of the
    // calls below sets the priority.
    auto decoded = [&](bool (*reader)(DSoundManager&, int, const std::string&), const char* extension) {
        if (loaded)
            return;
        std::string source = name + extension;
        loaded = reader(*this, id, source);
        if (loaded)
            WriteWAVCache(*this, cachePath, id, source);  // its result never changes the answer
    };
    if (mUseFmod)
        decoded(&LoadMP3, ".mp3");
    decoded(&LoadOGG, ".ogg");
    decoded(&LoadAU, ".au");

    if (loaded) {
        // Guards just the name table; the reading and decoding above run without holding this lock
        // here.
        std::lock_guard<std::mutex> guard(mLock);
        mFileNames[id] = name;
    }
    return loaded;
}

}  // namespace Orvo
