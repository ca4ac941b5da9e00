// The compressed-audio decoders read their input through SoundFile, so a
// sound or a music track may lie in the mounted archive or on the disk.
// Shared by the sound loader (whole sounds) and the music streams.
#pragma once

#include <mpg123.h>
#include <tremor/ivorbisfile.h>

namespace Orvo {

class SoundFile;

// Ogg Vorbis callbacks over a SoundFile passed as the datasource. Closing the
// decoder leaves the file open: its owner closes it.
ov_callbacks SoundFileOggCallbacks();

// Opens the decoder on the file (ov_open_callbacks' result: negative on
// failure). Opening a chained file leaves the decoder in its last link while
// it measures the links: it is put back at the start of the first.
int OpenOggVorbis(SoundFile& file, OggVorbis_File* vf);

// An MP3 decoder handle reading from a SoundFile, set to give 16-bit signed
// samples at every rate it knows, mono or stereo, without printing.
class Mp3Handle {
public:
    Mp3Handle();
    ~Mp3Handle();
    Mp3Handle(const Mp3Handle&) = delete;
    Mp3Handle& operator=(const Mp3Handle&) = delete;

    // False when the decoder library gave no handle.
    bool Valid() const { return mHandle != nullptr; }
    // Starts reading the file (which must outlive the handle); false when the
    // decoder cannot take it.
    bool Open(SoundFile& file);
    mpg123_handle* Get() const { return mHandle; }

private:
    mpg123_handle* mHandle = nullptr;
};

}  // namespace Orvo
