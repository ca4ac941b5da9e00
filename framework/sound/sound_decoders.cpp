/*
 * Lets the Ogg Vorbis and MP3 decoding libraries take their input from a SoundFile. OpenOggVorbis
 * and Mp3Handle::Open pass the address of the caller's file to the library, which hands it back to
 * the read, seek and tell callbacks here. The file must therefore stay open and at the same
 * address until the decoder is closed, and closing the decoder leaves it open.
 */
#include "framework/sound/sound_decoders.hpp"

#include <mutex>

#include "framework/sound/sound_file.hpp"

namespace Orvo {

namespace {

size_t OggRead(void* ptr, size_t size, size_t count, void* source)
{
    return static_cast<SoundFile*>(source)->Read(ptr, size, count);
}

int OggSeek(void* source, ogg_int64_t offset, int origin)
{
    return static_cast<SoundFile*>(source)->Seek(offset, origin);
}

int OggClose(void*) { return 0; }

long OggTell(void* source) { return long(static_cast<SoundFile*>(source)->Tell()); }

mpg123_ssize_t Mp3Read(void* source, void* buffer, size_t size)
{
    return mpg123_ssize_t(static_cast<SoundFile*>(source)->Read(buffer, 1, size));
}

off_t Mp3Seek(void* source, off_t offset, int origin)
{
    auto* file = static_cast<SoundFile*>(source);
    // SoundFile::Seek answers 0 like fseek, while mpg123 expects the new offset, hence the extra
    // Tell.
    if (file->Seek(offset, origin) != 0)
        return -1;
    return off_t(file->Tell());
}

}  // namespace

ov_callbacks SoundFileOggCallbacks() { return ov_callbacks{&OggRead, &OggSeek, &OggClose, &OggTell}; }

int OpenOggVorbis(SoundFile& file, OggVorbis_File* vf)
{
    const int result = ov_open_callbacks(&file, vf, nullptr, 0, SoundFileOggCallbacks());
    if (result < 0)
        return result;
    if (ov_streams(vf) > 1 && ov_raw_seek(vf, 0) != 0) {
        // LoadOGG calls ov_clear only after a non-negative result, so an opened decoder is
        // released here before the error is returned.
        ov_clear(vf);
        return OV_EREAD;
    }
    return result;
}

Mp3Handle::Mp3Handle()
{
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    mHandle = mpg123_new(nullptr, nullptr);
    if (!mHandle)
        return;
    mpg123_param(mHandle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Drops the library's default output formats, so that only the 16-bit ones added below remain.
    mpg123_format_none(mHandle);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(mHandle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
}

Mp3Handle::~Mp3Handle()
{
    if (mHandle) {
        mpg123_close(mHandle);
        mpg123_delete(mHandle);
    }
}

bool Mp3Handle::Open(SoundFile& file)
{
    return mHandle && mpg123_replace_reader_handle(mHandle, &Mp3Read, &Mp3Seek, nullptr) == MPG123_OK &&
           mpg123_open_handle(mHandle, &file) == MPG123_OK;
}

}  // namespace Orvo
